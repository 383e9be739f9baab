// The raw AAC demuxer's core over an in-memory reader: ffmpeg's ADTS files
// against ffprobe, hand-made ADTS and ADIF streams for the edge cases, and
// every cut and bit-flipped copy of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AACDemuxer.h"
#include "AudioCompare.h"
#include "MediaInfo.h"
#include "MemoryStreamReader.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The type code passed to every Open in these tests.
const uint32_t kAac = FourCC("AAC ");

// One ADTS frame of `length` bytes (header included) with filler payload;
// a length below 7 is only written into the header.
Bytes AdtsFrame(int length, int sfIndex = 4, int channels = 2, bool crc = false, int profile = 1) {
  // At least 7 bytes, filled with 0x21. Byte 1 leaves id and layer at 0 and sets protection_absent
  // unless crc is asked for. The 13-bit length is spread over bytes 3 to 5; for example, 371 gives
  // 0x00, 0x2E, 0x7F. Byte 5's low bits and byte 6 set the buffer fullness to 0x7FF and the raw
  // block count to 0. With crc, the two CRC bytes are filler counted in the length.
  Bytes f(size_t(std::max(length, 7)), 0x21);
  f[0] = 0xFF;
  f[1] = uint8_t(0xF0 | (crc ? 0 : 1));
  f[2] = uint8_t((profile << 6) | (sfIndex << 2) | (channels >> 2));
  f[3] = uint8_t(((channels & 3) << 6) | ((length >> 11) & 3));
  f[4] = uint8_t(length >> 3);
  f[5] = uint8_t(((length & 7) << 5) | 0x1F);
  f[6] = 0xFC;
  return f;
}

// Appends count copies to out, so a caller can pass a prefix such as lead bytes or other frames.
Bytes Repeat(const Bytes& frame, int count, Bytes out = {}) {
  for (int i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

class BitWriter {
 public:
  // Writes most significant bit first. m_bit is the next free bit of the last byte, and a fresh
  // zero byte is appended whenever it wraps to 0. For example, Put(5, 3) on an empty writer gives
  // 0xA0.
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (m_bit == 0) m_bytes.push_back(0);
      m_bytes.back() |= uint8_t(((value >> i) & 1) << (7 - m_bit));
      m_bit = (m_bit + 1) & 7;
    }
  }
  // Only resets the bit position, so the next Put starts a new byte and the unused bits stay 0.
  void Align() { m_bit = 0; }
  Bytes Take() { return std::move(m_bytes); }

 private:
  Bytes m_bytes;
  int m_bit = 0;
};

// An ADIF header with one program config element of `pairs` channel pairs
// and `singles` single channels, followed by `payload` bytes.
Bytes AdifFile(int sfIndex, int pairs, int singles, size_t payload) {
  BitWriter w;
  w.Put(0x41444946, 32);  // "ADIF"
  w.Put(0, 1);            // copyright_id_present
  w.Put(0, 2);            // original_copy, home
  w.Put(0, 1);            // bitstream_type: constant rate
  w.Put(128000, 23);
  // A stored count of 0 means one program config element, because get_adif_header reads count plus
  // one.
  w.Put(0, 4);  // one program config element
  // Present because bitstream_type is 0.
  w.Put(0, 20);  // adif_buffer_fullness
  w.Put(0, 4);   // element_instance_tag
  w.Put(1, 2);   // object_type LC
  w.Put(uint32_t(sfIndex), 4);
  w.Put(uint32_t(pairs + singles), 4);  // front elements
  // The side, back, LFE, assoc data and cc counts are all 0.
  w.Put(0, 4);
  w.Put(0, 4);
  w.Put(0, 2);
  w.Put(0, 3);
  w.Put(0, 4);
  w.Put(0, 3);  // no mixdowns
  // The first `pairs` elements set the pair flag. ReadProgramConfig counts 2 for a pair and 1 for
  // a single, so (2, 1) gives 5 channels.
  for (int i = 0; i < pairs + singles; ++i) {
    w.Put(i < pairs ? 1 : 0, 1);
    w.Put(uint32_t(i), 4);
  }
  w.Align();
  // The comment's byte count comes after the byte alignment.
  w.Put(0, 8);  // no comment
  Bytes out = w.Take();
  out.resize(out.size() + payload, 0x21);
  return out;
}

struct Block {
  Bytes bytes;
  int offset;
  int64_t time;
};

// The buffer holds the largest block. nDataEnd is reset to the buffer size before every call
// because GetBlock overwrites it. The loop stops at `limit` or at any return other than 1, and
// each block is copied from byte 0, header included.
std::vector<Block> ReadAll(AACDemuxer& demux, size_t limit = 100000) {
  std::vector<Block> out;
  Bytes buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  while (out.size() < limit) {
    block.nDataEnd = int32_t(buffer.size());
    if (demux.GetBlock(&block, STREAM_GET_NEXT) != 1) break;
    EXPECT_GE(block.nDataOffset, 0);
    EXPECT_LE(block.nDataOffset, block.nDataEnd);
    EXPECT_LE(block.nDataEnd, demux.GetMaxBlockSize());
    EXPECT_EQ(block.nPayloadSize, block.nDataEnd - block.nDataOffset);
    out.push_back({Bytes(buffer.begin(), buffer.begin() + block.nDataEnd), block.nDataOffset,
                   block.llPTS});
  }
  return out;
}

// A demuxer opened on bytes under a file name.
struct Opened {
  explicit Opened(Bytes bytes, const std::wstring& name = L"test.aac")
      : reader(std::move(bytes), -1, name) {
    // Opens with the AAC type code and style 0, and keeps the result for the tests to check.
    ok = demux.Open(reader.Reader(), kAac, 0);
  }
  mvtest::MemoryStreamReader reader;
  AACDemuxer demux;
  bool ok = false;
};

struct Packet {
  int64_t pts;
  int64_t pos;
  int64_t size;
  int64_t duration;
};

struct Probed {
  std::map<std::string, std::string> stream;
  std::vector<Packet> packets;
  int64_t timeBaseDen = 0;
};

Probed Probe(const std::string& path) {
  Probed out;
  out.stream = mvtest::ProbeFields(path, "a:0", "stream=sample_rate,channels,profile,time_base");
  const std::string& tb = out.stream["time_base"];
  // The time base is "num/den". Only the part after the slash is kept; for example, "1/44100"
  // gives 44100.
  out.timeBaseDen = std::stoll(tb.substr(tb.find('/') + 1));
  std::istringstream in(mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                               "-show_entries", "packet=pts,pos,size,duration",
                                               "-of", "csv=p=0", path}));
  for (std::string line; std::getline(in, line);) {
    Packet p{};
    // The fields are scanned in the order pts, duration, size, pos, not in the order they are
    // requested. A line without four numbers is dropped.
    if (sscanf(line.c_str(), "%ld,%ld,%ld,%ld", &p.pts, &p.duration, &p.size, &p.pos) == 4)
      out.packets.push_back(p);
  }
  return out;
}

struct FileCase {
  const char* name;
  int rate;
  int channels;
  int sfIndex;
};

// Each index is the one AacSampleRate maps to the file's rate: 4 is 44100, 7 is 22050 and 3 is
// 48000.
const FileCase kFiles[] = {
    {"stereo44.aac", 44100, 2, 4},
    {"mono22.aac", 22050, 1, 7},
    {"surround48.aac", 48000, 6, 3},
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class AdtsFiles : public testing::TestWithParam<FileCase> {
 protected:
  static void SetUpTestSuite() {
    s_dir = new std::string(mvtest::MakeTempDir("adts"));
    std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    // A single ffmpeg run writes all three files. Each output has its own map, 0.4 s length, rate
    // and channel count.
    for (const FileCase& c : kFiles)
      args.insert(args.end(), {"-map", "0", "-t", "0.4", "-ar", std::to_string(c.rate), "-ac",
                               std::to_string(c.channels), "-c:a", "aac", "-b:a", "48k", "-f",
                               "adts", *s_dir + "/" + c.name});
    ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  }
  static std::string* s_dir;
};
std::string* AdtsFiles::s_dir = nullptr;

}  // namespace

TEST_P(AdtsFiles, FramesTimesAndRecordAsFfprobeSeesThem) {
  const FileCase& c = GetParam();
  const std::string path = *s_dir + "/" + c.name;
  const Probed probe = Probe(path);
  ASSERT_FALSE(probe.packets.empty());
  const Bytes bytes = mvtest::ReadFile(path);

  Opened o(bytes);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.demux.Kind(), AACDemuxer::kAdts);
  EXPECT_EQ(o.demux.GetMaxBlockSize(), 131072);
  const auto& frames = o.demux.Frames();
  // Each frame the demuxer indexes must match ffprobe's packets one for one, in position and size.
  ASSERT_EQ(frames.size(), probe.packets.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].position, probe.packets[i].pos) << i;
    EXPECT_EQ(frames[i].frameSize, probe.packets[i].size) << i;
    EXPECT_EQ(frames[i].headerSize, 7) << i;
  }

  const MEDIA_FILE_INFO* info = o.demux.GetFileInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwFourCC, kAac);
  EXPECT_STREQ(info->szFormatName, L"AAC File");
  ASSERT_EQ(info->nProgramCount, 1);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  const StreamInfo& s = info->pPrograms[0].pAudioStreams[0];
  EXPECT_EQ(s.dwFourCC, kAac);
  EXPECT_EQ(s.dwStreamID, 0u);
  EXPECT_STREQ(s.szCodecName, L"AAC Audio");
  EXPECT_EQ(s.audioInfo.nSampleRate, std::stoi(probe.stream.at("sample_rate")));
  EXPECT_EQ(s.audioInfo.nChannels, std::stoi(probe.stream.at("channels")));
  EXPECT_EQ(s.audioInfo.nBitsPerSample, 16);
  int64_t probedEnd = probe.packets.back().pts + probe.packets.back().duration;
  const double probedSeconds = double(probedEnd) / double(probe.timeBaseDen);
  EXPECT_NEAR(info->dDuration, probedSeconds, 1e-6);
  EXPECT_NEAR(s.dDuration, probedSeconds, 1e-6);
  // The expected bit rate is the whole file's bits over the duration, rounded. For example, 20000
  // bytes over 0.4 s gives 400000.
  EXPECT_EQ(s.nBitrate, int(double(bytes.size()) * 8 / s.dDuration + 0.5));
  EXPECT_EQ(s.audioInfo.nBytesPerSecond, s.nBitrate / 8);

  // LC, the rate's index and the channel configuration.
  EXPECT_EQ(probe.stream.at("profile"), "LC");
  const uint8_t* asc = o.demux.AudioSpecificConfig();
  EXPECT_EQ(asc[0], uint8_t((2 << 3) | (c.sfIndex >> 1)));
  EXPECT_EQ(asc[1], uint8_t(((c.sfIndex & 1) << 7) | (c.channels << 3)));
  EXPECT_EQ(o.demux.SampleRate(), c.rate);
  // Duration is in 100 ns units: frames × 1024 samples × 10^7 / rate, truncated.
  EXPECT_EQ(o.demux.Duration(), frames.size() * 1024 * 10000000LL / c.rate);

  const std::vector<Block> blocks = ReadAll(o.demux);
  ASSERT_EQ(blocks.size(), probe.packets.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Packet& p = probe.packets[i];
    // ffprobe's pts is converted from its time base to 100 ns, truncated the way the demuxer is
    // expected to compute it.
    EXPECT_EQ(blocks[i].time, p.pts * 10000000 / probe.timeBaseDen) << i;
    EXPECT_EQ(blocks[i].offset, 7);
    EXPECT_EQ(blocks[i].bytes, Bytes(bytes.begin() + p.pos, bytes.begin() + p.pos + p.size)) << i;
  }

  // Half way: the frame of that proportion, at ffprobe's time for it.
  const int64_t half = o.demux.Duration() / 2;
  EXPECT_EQ(o.demux.Seek(half, 0, 0), half);
  // The expected frame is the same proportion of the frame count as half is of the duration.
  const size_t at = size_t(int64_t(frames.size()) * half / o.demux.Duration());
  const std::vector<Block> rest = ReadAll(o.demux, 1);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].time, probe.packets[at].pts * 10000000 / probe.timeBaseDen);

  EXTRA_DATA* extra = o.demux.GetExtraData(7);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->nSize[0], 2);
  EXPECT_EQ(extra->pData[0][0], asc[0]);
  EXPECT_EQ(extra->pData[0][1], asc[1]);
  AVReleaseExtraData(extra);
}

// Each instance is named by its index in kFiles.
INSTANTIATE_TEST_SUITE_P(Ffmpeg, AdtsFiles, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(AacCore, TwoFramesIndexedAndTimed) {
  Opened o(Repeat(AdtsFrame(371), 2));
  ASSERT_TRUE(o.ok);
  const auto& f = o.demux.Frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].position, 0);
  EXPECT_EQ(f[0].headerSize, 7);
  EXPECT_EQ(f[0].frameSize, 371);
  EXPECT_EQ(f[1].position, 371);
  EXPECT_EQ(f[1].frameSize, 371);
  const std::vector<Block> blocks = ReadAll(o.demux);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].time, 0);
  // 1024 × 10^7 / 44100 is 232199.5, which truncates to 232199.
  EXPECT_EQ(blocks[1].time, 232199);
  // Profile 1, rate index 4 and 2 channels give the object type 2, which is profile plus one, so
  // the bytes are 0x12, 0x10.
  EXPECT_EQ(o.demux.AudioSpecificConfig()[0], 0x12);
  EXPECT_EQ(o.demux.AudioSpecificConfig()[1], 0x10);
}

TEST(AacCore, ThousandFramesSeekByProportion) {
  // 1,000 frames of 48 kHz, over many scan buffers and across their seams.
  Opened o(Repeat(AdtsFrame(101, 3), 1000));
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.demux.Frames().size(), 1000u);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(o.demux.Frames()[i].position, int64_t(i) * 101);
  // 1000 × 1024 × 10^7 / 48000 is 213333333.3, which truncates to 213333333.
  EXPECT_EQ(o.demux.Duration(), 213333333);
  EXPECT_EQ(o.demux.Seek(100000000, 0, 0), 100000000);
  // 1000 × 100000000 / 213333333 is 468.75, so frame 468.
  EXPECT_EQ(o.demux.CurrentFrame(), 468);
  // A target past the end returns the duration and leaves nothing to read.
  EXPECT_EQ(o.demux.Seek(600000000, 0, 0), 213333333);
  EXPECT_TRUE(ReadAll(o.demux).empty());
  // A negative time is taken as the start.
  EXPECT_EQ(o.demux.Seek(-5000000, 0, 0), 0);
  EXPECT_EQ(o.demux.CurrentFrame(), 0);
}

TEST(AacCore, SeekPausesTheReadAhead) {
  Opened o(Repeat(AdtsFrame(101, 3), 20));
  ASSERT_TRUE(o.ok);
  // With read-ahead set to 1 before the seek, the test expects it to be 1 again once Seek returns.
  o.reader.SetReadAhead(1);
  o.demux.Seek(1000, 0, 0);
  EXPECT_EQ(o.reader.ReadAhead(), 1);
}

TEST(AacCore, FramesAcrossScanBuffersAndTheLastOneAtTheEnd) {
  // Frame sizes that put headers and syncs on every side of the 16 KiB
  // seams, and frames up to the largest ADTS length.
  for (int length : {8191, 4099, 1000, 64, 9}) {
    SCOPED_TRACE(length);
    const int count = 50;
    Opened o(Repeat(AdtsFrame(length), count));
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.demux.Frames().size(), size_t(count));
    EXPECT_EQ(o.demux.Frames().back().position, int64_t(count - 1) * length);
    EXPECT_EQ(ReadAll(o.demux).size(), size_t(count));
  }
}

TEST(AacCore, PayloadAfterTheCrcWord) {
  // The 9-byte header is kept in the block. The payload starts after the CRC word, and the block
  // is the full 200 bytes.
  Opened o(Repeat(AdtsFrame(200, 4, 2, true), 3));
  ASSERT_TRUE(o.ok);
  const std::vector<Block> blocks = ReadAll(o.demux);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(o.demux.Frames()[0].headerSize, 9);
  EXPECT_EQ(blocks[0].offset, 9);
  EXPECT_EQ(blocks[0].bytes.size(), 200u);
}

TEST(AacCore, FullScanOnlyForAacNames) {
  // With 300 zero bytes in front, the first sync is not at offset 0. Only names ending in .aac, in
  // any case, open, and "clip.aac.bin" does not.
  Bytes lead(300, 0x00);
  const Bytes bytes = Repeat(AdtsFrame(371), 4, lead);
  struct Case {
    const wchar_t* name;
    bool opens;
  };
  for (const Case& c : {Case{L"/x/Clip.AAC", true}, Case{L"clip.aac", true},
                        Case{L"clip.bin", false}, Case{L"clip.aac.bin", false}}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    Opened o(bytes, c.name);
    EXPECT_EQ(o.ok, c.opens);
    if (c.opens) {
      ASSERT_EQ(o.demux.Frames().size(), 4u);
      EXPECT_EQ(o.demux.Frames()[0].position, 300);
    }
  }
  // At offset 0 any name will do.
  EXPECT_TRUE(Opened(Repeat(AdtsFrame(371), 4), L"clip.bin").ok);
}

TEST(AacCore, RefusedStreams) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes layer1 = Repeat(AdtsFrame(100), 3);
  // Bit 1 of byte 1 is the low layer bit. Here it is set in the first two frames, at bytes 1 and
  // 101.
  layer1[1] |= 0x02;
  layer1[101] |= 0x02;
  // AacSampleRate gives 0 for index 12.
  Bytes badRate = Repeat(AdtsFrame(100, 12), 3);
  Bytes unchained = AdtsFrame(100);
  // One frame of 100 bytes, followed by filler where the next sync would be.
  unchained.resize(300, 0x21);
  const Case cases[] = {{"empty", {}},
                        {"zeros", Bytes(4000, 0)},
                        {"layer not 0", layer1},
                        {"rate index 12", badRate},
                        {"no second sync", unchained},
                        // A length below the header is no frame.
                        {"length 5", Repeat(AdtsFrame(5), 10)},
                        {"ADIF with rate index 13", AdifFile(13, 1, 0, 100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Opened(c.bytes).ok);
  }
  mvtest::MemoryStreamReader reader(Repeat(AdtsFrame(100), 3));
  AACDemuxer demux;
  // A wrong type code and a null reader are both refused. The same object then opens, so a failed
  // Open leaves it reusable.
  EXPECT_FALSE(demux.Open(reader.Reader(), FourCC("MP3 "), 0));
  EXPECT_FALSE(demux.Open(nullptr, kAac, 0));
  EXPECT_TRUE(demux.Open(reader.Reader(), kAac, 0));
}

TEST(AacCore, ShortLengthsInsideAStreamAreSkipped) {
  // A frame whose length field is below its header between good ones.
  Bytes bytes = Repeat(AdtsFrame(100), 3);
  // Seven bytes whose header claims 3. It sits between three good frames on each side.
  const Bytes bad = AdtsFrame(3);
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  bytes = Repeat(AdtsFrame(100), 3, bytes);
  Opened o(bytes);
  ASSERT_TRUE(o.ok);
  // No block may end inside its own header.
  for (const Block& b : ReadAll(o.demux)) EXPECT_GE(b.bytes.size(), size_t(b.offset));
}

TEST(AacCore, AdifFileIsOneFrameToItsEnd) {
  // Rate index 3 is 48000, and 2 pairs plus 1 single is 5 channels. This gives the configuration
  // bytes (2<<3)|1 and (1<<7)|(5<<3).
  const Bytes bytes = AdifFile(3, 2, 1, 5000);
  Opened o(bytes, L"clip.bin");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.demux.Kind(), AACDemuxer::kAdif);
  EXPECT_EQ(o.demux.SampleRate(), 48000);
  const StreamInfo& s = o.demux.GetFileInfo()->pPrograms[0].pAudioStreams[0];
  EXPECT_EQ(s.audioInfo.nChannels, 5);
  EXPECT_EQ(o.demux.AudioSpecificConfig()[0], uint8_t((2 << 3) | 1));
  EXPECT_EQ(o.demux.AudioSpecificConfig()[1], uint8_t((1 << 7) | (5 << 3)));
  ASSERT_EQ(o.demux.Frames().size(), 1u);
  const std::vector<Block> blocks = ReadAll(o.demux);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].bytes, bytes);
  EXPECT_EQ(blocks[0].offset, 0);
}

TEST(AacCore, AdifFrameLargerThanABlockIsLeftOut) {
  // A 200000-byte payload is larger than the 131072-byte block, so the frame is indexed but never
  // delivered.
  Opened o(AdifFile(4, 1, 0, 200000));
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.demux.Frames().size(), 1u);
  EXPECT_GT(o.demux.Frames()[0].frameSize, 131072);
  EXPECT_TRUE(ReadAll(o.demux).empty());
}

TEST(AacCore, MediaInformationNeedsANamedReader) {
  const Bytes bytes = Repeat(AdtsFrame(371), 4);
  mvtest::MemoryStreamReader named(bytes, -1, L"a.aac");
  MEDIA_FILE_INFO* info = AacFileInfo(*named.Reader());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->pPrograms[0].pAudioStreams[0].audioInfo.nSampleRate, 44100);
  AVInfoRelease(info);

  mvtest::MemoryStreamReader unnamed(bytes);
  STREAM_READER record = *unnamed.Reader();
  // Without GetFileName, AacFileInfo gives null, yet Open on the same record succeeds.
  record.GetFileName = nullptr;
  EXPECT_EQ(AacFileInfo(record), nullptr);
  AACDemuxer demux;
  EXPECT_TRUE(demux.Open(&record, kAac, 0));
}

// Cut at every length and bit-flipped: an open fails or delivers frames
// that stay inside the file and the block.
TEST(AacCore, CutAndDamagedCopies) {
  // Four 53-byte CRC frames followed by six 61-byte frames, 578 bytes in all.
  const Bytes adts = Repeat(AdtsFrame(61, 4, 2, false), 6, Repeat(AdtsFrame(53, 4, 2, true), 4));
  const Bytes adif = AdifFile(4, 1, 1, 300);
  for (const Bytes& whole : {adts, adif}) {
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      // Every prefix is tried, from 0 bytes to the whole file.
      Opened o(Bytes(whole.begin(), whole.begin() + long(cut)));
      if (o.ok) ReadAll(o.demux);
    }
    // The fixed seed makes the 300 damaged copies, each with 6 flipped bits, the same on every
    // run.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
      Bytes copy = whole;
      for (int i = 0; i < 6; ++i) copy[rng() % copy.size()] ^= uint8_t(1u << (rng() % 8));
      Opened o(copy);
      if (!o.ok) continue;
      for (const AACFrameIndex& f : o.demux.Frames()) {
        EXPECT_GE(f.frameSize, f.headerSize);
        EXPECT_LT(f.position, int64_t(copy.size()));
      }
      ReadAll(o.demux);
      // The seek target ranges from -1000000 to 8999999, so negative targets are included.
      o.demux.Seek(int64_t(rng() % 10000000) - 1000000, 0, 0);
      ReadAll(o.demux);
    }
  }
}
