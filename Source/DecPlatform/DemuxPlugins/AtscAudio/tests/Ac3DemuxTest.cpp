// The raw AC-3 demuxer on files made by ffmpeg, against ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include "AC3DecDemux.h"
#include "AudioCompare.h"
#include "FileStreamReader.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "StreamReader.h"

namespace {

using Reader = mvtest::FileStreamReader;

std::string Tones(int channels) {
  std::string expr;
  for (int c = 0; c < channels; ++c)
    expr += std::string(c ? "|" : "") + "0.2*sin(2*PI*" + std::to_string(300 + 110 * c) + "*t)";
  return expr;
}

std::string MakeAc3File(const std::string& dir, const std::string& layout, int rate,
                        const std::string& bitrate, const std::string& seconds = "1") {
  const int channels = layout == "mono" ? 1 : layout == "stereo" ? 2 : 6;
  const std::string path = dir + "/" + layout + std::to_string(rate) + bitrate + ".ac3";
  const std::string src = "aevalsrc=" + Tones(channels) + ":s=" + std::to_string(rate) + ":c=" + layout +
                          ":d=" + seconds;
  EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", src, "-c:a", "ac3", "-b:a", bitrate, path}), 0);
  return path;
}

// "key=value" lines of ffprobe for the file's first audio stream and format.
std::map<std::string, std::string> Probe(const std::string& path) {
  return mvtest::ProbeFields(path, "a:0", "stream=sample_rate,channels,bit_rate:format=duration");
}

int FirstFrameLength(const std::vector<uint8_t>& bytes) {
  int flags, sr, br;
  std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 7);
  return a52_syncinfo(head.data(), &flags, &sr, &br);
}

// One file's description, blocks and times. `probe` holds ffprobe's
// sample_rate, channels, bit_rate and duration, or what the file was made
// with (ffmpeg starts slowly: only some files are probed).
void CheckFile(const std::string& path, std::map<std::string, std::string> probe) {
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  Reader reader(path);
  ASSERT_NE(reader.r, nullptr);

  MEDIA_FILE_INFO* info = Ac3FileInfo(*reader.r);
  ASSERT_NE(info, nullptr) << "not recognised";
  EXPECT_EQ(info->dwFourCC, FourCC("AC3 "));
  EXPECT_STREQ(info->szFormatName, L"AC-3");
  ASSERT_EQ(info->nProgramCount, 1);
  const ProgramInfo& p = info->pPrograms[0];
  EXPECT_EQ(p.dwProgramID, 128u);
  EXPECT_EQ(p.dwAudioID, 128u);
  ASSERT_EQ(p.nAudioCount, 1);
  const StreamInfo s = p.pAudioStreams[0];
  EXPECT_EQ(s.dwStreamID, 128u);
  EXPECT_EQ(s.dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(s.audioInfo.nSampleRate, std::stoi(probe["sample_rate"]));
  EXPECT_EQ(s.audioInfo.nChannels, std::stoi(probe["channels"]));
  EXPECT_EQ(s.audioInfo.nBitsPerSample, 16);
  EXPECT_EQ(s.audioInfo.nBytesPerSecond, s.audioInfo.nChannels * s.audioInfo.nSampleRate * 2);
  EXPECT_EQ(s.nBitrate, std::stoi(probe["bit_rate"]));
  EXPECT_EQ(p.nBitrate, s.nBitrate);
  const double whole = double(int64_t(bytes.size()) * 8 / s.nBitrate);
  EXPECT_EQ(s.dDuration, whole);
  EXPECT_EQ(info->dDuration, whole);
  EXPECT_NEAR(s.audioInfo.dDuration, std::stod(probe["duration"]), 1.0);
  AVInfoRelease(info);
  EXPECT_EQ(reader.r->GetPos(reader.r->hStream), 0);

  // Blocks of the first frame's length, stamped index x frame duration; a
  // short last piece is not delivered.
  AC3DecDemux demux;
  ASSERT_TRUE(demux.Open(*reader.r, FourCC("AC3 "), 0));
  const int blockSize = FirstFrameLength(bytes);
  EXPECT_EQ(demux.GetMaxBlockSize(), blockSize);
  const int64_t d = int64_t(double(int64_t(blockSize) * 80000) / s.nBitrate * 1000);
  EXPECT_EQ(demux.FrameDuration(), d);
  std::vector<uint8_t> buf(blockSize), joined;
  MEDIA_BLOCK block{};
  block.pBuffer = buf.data();
  int64_t index = 0;
  while (demux.GetBlockData(&block)) {
    EXPECT_EQ(block.llDTS, index * d);
    EXPECT_EQ(block.llPTS, index * d);
    EXPECT_EQ(block.dwStreamID, 128u);
    joined.insert(joined.end(), buf.begin(), buf.begin() + block.nDataEnd);
    ++index;
  }
  EXPECT_EQ(joined.size(), bytes.size() / blockSize * blockSize);
  EXPECT_TRUE(std::equal(joined.begin(), joined.end(), bytes.begin()));
}

}  // namespace

TEST(Ac3Files, DescribedAndDeliveredAsFfprobeSeesThem) {
  struct Case {
    const char* layout;
    int rate;
    const char* bitrate;
  };
  // DVD rates (384, 448 kbit/s) and the largest frames (640 kbit/s at
  // 32 kHz: 3840 bytes) among them.
  const Case cases[] = {{"stereo", 48000, "192k"}, {"5.1", 48000, "384k"},
                        {"5.1", 48000, "448k"},    {"5.1", 32000, "640k"},
                        {"stereo", 44100, "256k"}, {"mono", 48000, "64k"}};
  const std::string dir = mvtest::MakeTempDir("ac3d");
  std::vector<std::string> args, paths;
  for (const Case& c : cases) {
    const int channels = std::string(c.layout) == "mono" ? 1 : c.layout[0] == 's' ? 2 : 6;
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "aevalsrc=" + Tones(channels) + ":s=" + std::to_string(c.rate) +
                                 ":c=" + c.layout + ":d=1"});
  }
  for (size_t k = 0; k < std::size(cases); ++k) {
    paths.push_back(dir + "/f" + std::to_string(k) + ".ac3");
    args.insert(args.end(),
                {"-map", std::to_string(k), "-c:a", "ac3", "-b:a", cases[k].bitrate, paths[k]});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.layout) + " " + c.bitrate);
    std::map<std::string, std::string> expected;
    if (k == 0 || k == 3) {
      expected = Probe(paths[k]);
    } else {
      const int channels = std::string(c.layout) == "mono" ? 1 : c.layout[0] == 's' ? 2 : 6;
      expected = {{"sample_rate", std::to_string(c.rate)},
                  {"channels", std::to_string(channels)},
                  {"bit_rate", std::to_string(std::stoi(c.bitrate) * 1000)},
                  {"duration", "1"}};
    }
    CheckFile(paths[k], expected);
  }
}

TEST(Ac3Demux, SeekLandsOnTheBlockAtOrAfterTheTarget) {
  const std::string dir = mvtest::MakeTempDir("ac3s");
  const std::string path = MakeAc3File(dir, "stereo", 48000, "192k", "2");
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  Reader reader(path);
  AC3DecDemux demux;
  ASSERT_TRUE(demux.Open(*reader.r, 0, 0));
  ASSERT_EQ(demux.GetMaxBlockSize(), 768);
  std::vector<uint8_t> buf(768);
  MEDIA_BLOCK block{};
  block.pBuffer = buf.data();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(demux.GetBlockData(&block), 1);
  EXPECT_EQ(block.llDTS, 9 * 320000);

  struct Case {
    int64_t target, reached, byte;
  };
  const Case cases[] = {
      {0, 0, 0},                          // the rewind lands on the first frame
      {10000000, 10240000, 32 * 768},     // inside block 31: the next one
      {320000, 320000, 768},              // exactly on a block
      {320001, 640000, 2 * 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(demux.Seek(c.target, 4), c.reached);
    ASSERT_EQ(demux.GetBlockData(&block), 1);
    EXPECT_EQ(block.llDTS, c.reached);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin() + c.byte));
  }
  EXPECT_EQ(demux.Seek(-1, 0), -1);
  EXPECT_EQ(demux.Seek(100000000, 0), 100160000);  // past the end: no block
  EXPECT_EQ(demux.GetBlockData(&block), 0);
  // The farthest time there is: no overflow, still no block.
  EXPECT_GT(demux.Seek(INT64_MAX, 0), 100160000);
  EXPECT_EQ(demux.GetBlockData(&block), 0);
}

TEST(Ac3Demux, RefusesWhatIsNotARawAc3FileAndSurvivesDamage) {
  const std::string dir = mvtest::MakeTempDir("ac3r");
  const std::string path = MakeAc3File(dir, "5.1", 48000, "448k");
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  const int frame = FirstFrameLength(bytes);
  auto recognised = [&](const std::vector<uint8_t>& content) {
    const std::string p = dir + "/case.ac3";
    mvtest::WriteFile(p, content);
    Reader reader(p);
    if (!reader.r) return false;
    MEDIA_FILE_INFO* info = Ac3FileInfo(*reader.r);
    const bool ok = info != nullptr;
    AVInfoRelease(info);
    AC3DecDemux demux;
    EXPECT_EQ(demux.Open(*reader.r, 0, 0), ok);
    if (ok) {
      std::vector<uint8_t> buf(demux.GetMaxBlockSize());
      MEDIA_BLOCK block{};
      block.pBuffer = buf.data();
      int blocks = 0;
      while (demux.GetBlockData(&block) && blocks < 100000) ++blocks;
    }
    return ok;
  };
  EXPECT_TRUE(recognised(bytes));
  std::vector<uint8_t> shifted(bytes.size() + 2, 0);  // two zero bytes in front
  std::copy(bytes.begin(), bytes.end(), shifted.begin() + 2);
  EXPECT_FALSE(recognised(shifted));
  EXPECT_FALSE(recognised(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3 * frame + 100)));
  EXPECT_TRUE(recognised(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4 * frame)));
  EXPECT_FALSE(recognised(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5)));
  EXPECT_FALSE(recognised(std::vector<uint8_t>(20000, 0x0B)));

  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    std::vector<uint8_t> damaged = bytes;
    for (int k = 0; k < 8; ++k) damaged[rng() % (5 * frame)] ^= uint8_t(1 + rng() % 255);
    damaged.resize(damaged.size() - rng() % damaged.size());
    recognised(damaged);
  }
}
