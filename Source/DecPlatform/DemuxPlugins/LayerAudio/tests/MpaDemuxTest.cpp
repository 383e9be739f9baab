// The MPEG audio demuxer on files made by ffmpeg, against ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "AudioCompare.h"
#include "FileStreamReader.h"
#include "CMPGAudioDemux.h"
#include "MpaFrameSearch.h"
#include "PortTypes.h"
#include "StreamReader.h"

namespace {

using Reader = mvtest::FileStreamReader;

// A packet's presentation time in seconds and its byte position in the file, as ffprobe reports
// them.
struct Packet {
  double time;
  int64_t pos;
};

// One ffprobe run: the first audio stream's fields, the format's duration
// and every packet's time and position.
struct ProbeResult {
  std::map<std::string, std::string> fields;
  std::vector<Packet> packets;
};
ProbeResult Probe(const std::string& path) {
  // Compact output puts each section on one line, its kind first, then key=value items separated
  // by '|'.
  const std::string text = mvtest::RunAndCapture(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "stream=sample_rate,channels,bit_rate:format=duration:packet=pts_time,pos", "-of",
       "compact", path});
  ProbeResult out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, std::string> kv;
    std::istringstream parts(line);
    std::string kind, item;
    std::getline(parts, kind, '|');
    while (std::getline(parts, item, '|')) {
      const size_t eq = item.find('=');
      if (eq != std::string::npos) kv[item.substr(0, eq)] = item.substr(eq + 1);
    }
    if (kind == "packet") {
      // stod and stoll throw on a missing or non-numeric value, which fails the test.
      out.packets.push_back({std::stod(kv["pts_time"]), std::stoll(kv["pos"])});
    } else {
      // Stream and format lines share one map, so duration comes from the format and the other
      // fields from the stream.
      for (auto& [k, v] : kv) out.fields[k] = v;
    }
  }
  return out;
}

// The file position ffprobe gives the packet playing at time t.
int64_t PosAt(const std::vector<Packet>& packets, double t) {
  // Takes the last packet starting at or before t, with 1e-6 slack for rounded times; a t before
  // every packet gives the first packet, and an empty list gives -1.
  int64_t pos = packets.empty() ? -1 : packets.front().pos;
  for (const Packet& p : packets)
    if (p.time <= t + 1e-6) pos = p.pos;
  return pos;
}

struct FileCase {
  const char* name;
  std::vector<std::string> encode;  // ffmpeg output options
  const char* fourcc;
  const wchar_t* format;
  bool xing;
  bool id3;
};

class MpaFiles : public ::testing::TestWithParam<FileCase> {
 protected:
  std::string dir_ = mvtest::MakeTempDir("mpa");
};

}  // namespace

TEST_P(MpaFiles, DescribedDeliveredAndSeekedAsFfprobeSeesThem) {
  const FileCase& c = GetParam();
  const std::string path = dir_ + "/" + c.name;
  std::vector<std::string> args = {
      "-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*300*t):s=44100:d=3"};
  args.insert(args.end(), c.encode.begin(), c.encode.end());
  args.push_back(path);
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  const ProbeResult probed = Probe(path);
  auto probe = probed.fields;
  const std::vector<Packet>& packets = probed.packets;
  ASSERT_FALSE(packets.empty());

  int64_t tagEnd = 0;
  if (c.id3) {
    ASSERT_EQ(0, memcmp(bytes.data(), "ID3", 3));
    // The tag size leaves out its 10-byte header, which is added here to reach the first frame.
    tagEnd = 10 + ComputeID3HeaderSize(bytes.data(), int(bytes.size()));
  }

  Reader reader(path);
  ASSERT_NE(reader.r, nullptr);
  MEDIA_FILE_INFO* info = MpaFileInfo(*reader.r);
  ASSERT_NE(info, nullptr);
  // MpaFileInfo leaves the reader on the first frame, so its position must equal the tag's end.
  const int64_t first = reader.r->GetPos(reader.r->hStream);
  EXPECT_EQ(first, tagEnd);
  const uint32_t fourcc = MakeFourCC(c.fourcc[0], c.fourcc[1], c.fourcc[2], c.fourcc[3]);
  EXPECT_EQ(info->dwFourCC, fourcc);
  EXPECT_STREQ(info->szFormatName, c.format);
  ASSERT_EQ(info->nProgramCount, 1);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  const StreamInfo s = info->pPrograms[0].pAudioStreams[0];
  const double duration = info->dDuration;
  AVInfoRelease(info);
  EXPECT_EQ(s.dwFourCC, fourcc);
  EXPECT_STREQ(s.szCodecName, c.format);
  EXPECT_EQ(s.audioInfo.nSampleRate, std::stoi(probe["sample_rate"]));
  EXPECT_EQ(s.audioInfo.nChannels, std::stoi(probe["channels"]));
  EXPECT_EQ(s.audioInfo.nBitsPerSample, 16);
  const double probedDuration = std::stod(probe["duration"]);
  if (c.xing) {
    EXPECT_NEAR(duration, probedDuration, 0.02 * probedDuration);  // 26 ms a frame
  } else {
    EXPECT_EQ(s.nBitrate, std::stoi(probe["bit_rate"]));
    // The expected value repeats MpaFileInfo's whole-second division over the entire file, tag
    // included, so it can fall short of ffprobe's figure, hence the one-second tolerance below.
    EXPECT_EQ(duration, double(int64_t(bytes.size()) * 8 / s.nBitrate));
    EXPECT_NEAR(duration, probedDuration, 1.0);
  }
  EXPECT_EQ(s.audioInfo.dDuration, duration);
  EXPECT_EQ(s.dDuration, duration);

  // Raw chunks from the first frame on; only the first is stamped.
  CMPGAudioDemux demux;
  // Open rewinds the reader itself, so it can follow MpaFileInfo on the same reader.
  ASSERT_TRUE(demux.Open(*reader.r));
  EXPECT_EQ(demux.DataStart(), tagEnd);
  EXPECT_EQ(demux.HasXing(), c.xing);
  std::vector<uint8_t> buf(demux.GetMaxBlockSize()), joined;
  MEDIA_BLOCK block{};
  block.pBuffer = buf.data();
  for (int n = 0; demux.GetBlockData(&block); ++n) {
    EXPECT_EQ(block.llDTS, n == 0 ? 0 : -1);
    joined.insert(joined.end(), buf.begin(), buf.begin() + block.nDataEnd);
  }
  // The joined chunks must equal the file from the first frame to the end, with nothing skipped or
  // repeated.
  EXPECT_TRUE(joined == std::vector<uint8_t>(bytes.begin() + tagEnd, bytes.end()));

  // A seek lands near where ffprobe finds the packet of that time: by whole
  // seconds of the average rate, or through the Xing table.
  for (double t : {1.0, 1.7, 2.5}) {
    SCOPED_TRACE(t);
    const int64_t target = int64_t(t * 1e7);
    EXPECT_EQ(demux.Seek(target, 1), target);
    const int64_t at = reader.r->GetPos(reader.r->hStream);
    ASSERT_EQ(demux.GetBlockData(&block), 1);
    EXPECT_EQ(block.llDTS, target);
    // Without Xing, the seek drops the fraction of a second, so 1.7 s is compared with the packet
    // at 1 s.
    const double expectedTime = c.xing ? t : std::floor(t);
    // The Xing table has 1% steps, hence 3% of the file; 1300 bytes is about three 417-byte frames
    // at 128 kbit/s.
    EXPECT_NEAR(double(at), double(PosAt(packets, expectedTime)), c.xing ? bytes.size() * 0.03 : 1300)
        << "at " << at;
    if (!c.xing) {
      // For 1.7 s at 128,000 bit/s this is tagEnd + 16,000.
      EXPECT_EQ(at, tagEnd + int64_t(s.nBitrate * std::floor(t) / 8));
    }
    if (demux.GetBlockData(&block)) {
      EXPECT_EQ(block.llDTS, -1);
    }
  }
  // Targets outside the file stay within the data.
  for (int64_t t : {int64_t(-50000000), int64_t(10000) * 10000000}) {
    demux.Seek(t, 1);
    const int64_t at = reader.r->GetPos(reader.r->hStream);
    EXPECT_GE(at, tagEnd);
    EXPECT_LE(at, int64_t(bytes.size()));
  }
}

// A constant-rate Layer III file with a title tag, a variable-rate Layer III file with a Xing
// header, and a raw Layer II file without a tag.
INSTANTIATE_TEST_SUITE_P(
    Files, MpaFiles,
    ::testing::Values(
        FileCase{"cbr_id3.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-metadata", "title=Tone"},
                 "MP3 ", L"MPEG Lay III Audio", false, true},
        FileCase{"vbr_xing.mp3", {"-c:a", "libmp3lame", "-q:a", "5"}, "MP3 ",
                 L"MPEG Lay III Audio", true, true},
        FileCase{"layer2.mpa", {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}, "MP2A",
                 L"MPEG Lay II Audio", false, false}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names allow only letters, digits and underscores, so the file name's dot becomes '_'.
      for (auto& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(MpaHeader, FieldsSpansAndTags) {
  strAudioInfo h{};
  const uint8_t l3[] = {0xFF, 0xFB, 0x90, 0x00};  // MPEG-1 III 128k 44100 stereo
  ASSERT_EQ(FetchInfo(l3, 4, h), 1);
  EXPECT_EQ(h.dwFourCC, FourCC("MP3 "));
  EXPECT_EQ(h.nBitRate, 128000);
  EXPECT_EQ(h.nSampleRate, 44100);
  EXPECT_EQ(h.nChannels, 2);
  EXPECT_EQ(h.nVersion, 1);
  EXPECT_EQ(ComputFrameSize(h), 417);

  // F5 gives version field 2 (MPEG-2) and layer field 2 (layer II); rate index 8 in the MPEG-2 row
  // is 64 kbit/s, and mode 3 in the last byte means one channel.
  const uint8_t mono2[] = {0xFF, 0xF5, 0x80, 0xC0};  // MPEG-2 II 64k 22050 mono
  h = {};
  ASSERT_EQ(FetchInfo(mono2, 4, h), 1);
  EXPECT_EQ(h.dwFourCC, FourCC("MP2A"));
  EXPECT_EQ(h.nBitRate, 64000);
  EXPECT_EQ(h.nSampleRate, 22050);
  EXPECT_EQ(h.nChannels, 1);

  struct Bad {
    uint8_t b1, b2;
  };
  for (Bad b : {Bad{0xE3, 0x90},   // MPEG-2.5
                Bad{0xEB, 0x90},   // reserved version
                Bad{0xF9, 0x90},   // layer 0
                Bad{0xFB, 0x00},   // free format
                Bad{0xFB, 0xF0},   // bit-rate index 15
                Bad{0xFB, 0x9C}}) {  // sample-rate index 3
    const uint8_t bytes[] = {0xFF, b.b1, b.b2, 0x00};
    strAudioInfo x{};
    EXPECT_EQ(FetchInfo(bytes, 4, x), 0) << int(b.b1) << " " << int(b.b2);
  }
  EXPECT_EQ(FetchInfo(l3, 3, h), 0);

  const uint8_t tag[] = {'I', 'D', '3', 4, 0, 0, 0x00, 0x00, 0x07, 0x76, 0};
  EXPECT_EQ(ComputeID3HeaderSize(tag, 11), 1014);
  // More than 10 bytes are required, so the same tag in 10 bytes gives 0.
  EXPECT_EQ(ComputeID3HeaderSize(tag, 10), 0);
  const uint8_t pairs[] = {0x00, 0xFF, 0xFF, 0xE2, 0x00};
  // FF FF at index 1 is no pair because the second byte is FF; FF E2 at index 2 is.
  EXPECT_EQ(FindSynBitPos(pairs, 5), 2);
  EXPECT_EQ(FindSynBitPos(pairs, 1), -1);
}

TEST(MpaDemux, RefusesOtherFilesAndSurvivesDamage) {
  const std::string dir = mvtest::MakeTempDir("mpar");
  const std::string path = dir + "/src.mp3";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=2",
                            "-c:a", "libmp3lame", "-q:a", "5", path}),
            0);
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  // Open must agree with MpaFileInfo on each content; accepted files must then seek to each target
  // and read up to 1000 blocks without failing.
  auto check = [&](const std::vector<uint8_t>& content) {
    const std::string p = dir + "/case.mp3";
    mvtest::WriteFile(p, content);
    Reader reader(p);
    if (!reader.r) return false;
    MEDIA_FILE_INFO* info = MpaFileInfo(*reader.r);
    const bool ok = info != nullptr;
    AVInfoRelease(info);
    CMPGAudioDemux demux;
    EXPECT_EQ(demux.Open(*reader.r), ok);
    if (ok) {
      std::vector<uint8_t> buf(demux.GetMaxBlockSize());
      MEDIA_BLOCK block{};
      block.pBuffer = buf.data();
      for (int64_t t : {int64_t(0), int64_t(5000000), int64_t(-1), INT64_MAX / 2}) {
        demux.Seek(t, 1);
        for (int n = 0; n < 1000 && demux.GetBlockData(&block); ++n) {
        }
      }
    }
    return ok;
  };
  EXPECT_TRUE(check(bytes));
  std::vector<uint8_t> riff(bytes);
  // The file then starts with neither "ID3" nor a sync pair.
  memcpy(riff.data(), "RIFF", 4);
  EXPECT_FALSE(check(riff));
  // A sync pair in front of noise: no chain of frames.
  std::vector<uint8_t> noise(30000);
  std::mt19937 rng(3);
  // Masking to 7 bits leaves no other FF byte, so the planted header has no next frame.
  for (auto& b : noise) b = uint8_t(rng() & 0x7F);
  noise[0] = 0xFF;
  noise[1] = 0xFB;
  noise[2] = 0x90;
  EXPECT_FALSE(check(noise));
  // A tag that claims more than the file holds.
  std::vector<uint8_t> longTag(bytes.begin(), bytes.begin() + 200);
  // This raises the tag's top seven-bit size group, so a leading ID3 tag claims at least 127 << 21
  // = 266,338,304 bytes.
  longTag[6] = 0x7F;
  EXPECT_FALSE(check(longTag));
  for (int round = 0; round < 30; ++round) {
    std::vector<uint8_t> damaged = bytes;
    // Ten XORs by 1 to 255 flip bits in the first 3000 bytes, then the file is cut by less than
    // its size, so at least one byte remains; only the agreement inside check is tested.
    for (int k = 0; k < 10; ++k) damaged[rng() % 3000] ^= uint8_t(1 + rng() % 255);
    damaged.resize(damaged.size() - rng() % damaged.size());
    check(damaged);
  }
}
