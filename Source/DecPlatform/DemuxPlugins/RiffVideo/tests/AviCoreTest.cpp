// The AVI core over an in-memory reader: ffmpeg's files against ffprobe,
// the rebuilt index against the file's own, OpenDML files written here, and
// damaged copies that must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "AviDemux.h"
#include "AviFileInfo.h"
#include "AviReader.h"
#include "AviWriter.h"
#include "MediaInfo.h"
#include "MemoryStreamReader.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace {

using avitest::Bytes;
using mvtest::MemoryStreamReader;

// One delivered payload with its llPTS.
struct Block {
  Bytes data;
  int64_t pts;
};

// Every block of one stream, as the host asks for them.
std::vector<Block> Drain(CAVIDemux& demux, int type, uint32_t id, size_t limit = 100000) {
  // The buffer is sized by GetMaxBlockSize. Type, id and nDataEnd are set again on each pass
  // because GetBlock writes them. The loop ends at the first result other than 1 or after limit
  // blocks, and the payload is [nDataOffset, nDataEnd).
  std::vector<Block> out;
  Bytes buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  for (size_t i = 0; i < limit; ++i) {
    block.nType = type;
    block.dwStreamID = id;
    block.nDataEnd = int32_t(buffer.size());
    if (demux.GetBlock(&block, STREAM_GET_STREAM) != 1) break;
    EXPECT_LE(block.nDataEnd, int32_t(buffer.size()));
    out.push_back({Bytes(buffer.begin() + block.nDataOffset, buffer.begin() + block.nDataEnd),
                   block.llPTS});
  }
  return out;
}

// A fresh demuxer per call, so draining always starts at the file's beginning; it returns empty
// when opening fails.
std::vector<Block> DrainBytes(const Bytes& file, int type, uint32_t id) {
  MemoryStreamReader mem(file);
  CAVIDemux demux;
  if (!demux.Open(*mem.Reader())) return {};
  return Drain(demux, type, id);
}

struct Packet {
  int64_t size;
  int64_t pos;
};

// Runs ffprobe for one stream and keeps each CSV line that yields two numbers, size then position;
// any other line is dropped.
std::vector<Packet> ProbePackets(const std::string& path, const std::string& stream) {
  const std::string text =
      mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                             "packet=size,pos", "-of", "csv=p=0", path});
  std::vector<Packet> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Packet p{};
    if (sscanf(line.c_str(), "%lld,%lld", reinterpret_cast<long long*>(&p.size),
               reinterpret_cast<long long*>(&p.pos)) == 2)
      out.push_back(p);
  }
  return out;
}

// audioTag is the WAVE format tag ffprobe should report for the codec in the file name.
struct Fixture {
  const char* name;
  std::vector<std::string> args;
  uint16_t audioTag;
  bool audioPacketsMatch;  // ffmpeg hands out the audio chunks unchanged
};

// Every row is turned into a file by SetUpTestSuite; "-g 6" gives the video several key frames.
const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> list = {
      {"mpeg4_mp3.avi", {"-c:v", "mpeg4", "-g", "6", "-c:a", "libmp3lame", "-b:a", "64k"}, 0x55, false},
      {"mjpeg_pcm.avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}, 1, true},
      {"mpeg2_ac3.avi", {"-c:v", "mpeg2video", "-g", "6", "-c:a", "ac3"}, 0x2000, false},
      {"mpeg4_msadpcm.avi", {"-c:v", "mpeg4", "-g", "6", "-c:a", "adpcm_ms"}, 2, true},
      {"mpeg4_ima.avi", {"-c:v", "mpeg4", "-g", "6", "-c:a", "adpcm_ima_wav"}, 0x11, true},
  };
  return list;
}

class AviCore : public testing::Test {
 protected:
  // Each file is 0.8 s of a 96x64, 25 fps test pattern and a 22050 Hz mono sine, encoded with the
  // row's arguments. s_dir lives on the heap until TearDownTestSuite.
  static void SetUpTestSuite() {
    s_dir = new std::string(mvtest::MakeTempDir("avi"));
    for (const Fixture& f : Fixtures()) {
      std::vector<std::string> argv = {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25",
                                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050",
                                       "-t", "0.8", "-ac", "1"};
      argv.insert(argv.end(), f.args.begin(), f.args.end());
      argv.push_back(Path(f.name));
      ASSERT_EQ(mvtest::Ffmpeg(argv), 0) << f.name;
    }
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static std::string Path(const std::string& name) { return *s_dir + "/" + name; }
  static std::string* s_dir;
};
std::string* AviCore::s_dir = nullptr;

// Checks that stream ids are 0 for video and 1 for audio, that video fields match ffprobe, and
// that the file bitrate is the sum of the two stream bitrates.
TEST_F(AviCore, StreamsMatchFfprobe) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const Bytes file = mvtest::ReadFile(Path(f.name));
    MemoryStreamReader mem(file);
    MEDIA_FILE_INFO* info = AviFileInfo(*mem.Reader());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFourCC, FourCC("AVI "));
    ASSERT_EQ(info->nProgramCount, 1);
    const ProgramInfo& program = info->pPrograms[0];
    ASSERT_EQ(program.nVideoCount, 1);
    ASSERT_EQ(program.nAudioCount, 1);
    const StreamInfo& v = program.pVideoStreams[0];
    const StreamInfo& a = program.pAudioStreams[0];
    auto pv = mvtest::ProbeFields(Path(f.name), "v:0", "stream=width,height,nb_frames,codec_tag_string");
    auto pa = mvtest::ProbeFields(Path(f.name), "a:0", "stream=sample_rate,channels,codec_tag,bit_rate");
    EXPECT_EQ(v.videoInfo.nWidth, std::stoi(pv["width"]));
    EXPECT_EQ(v.videoInfo.nHeight, std::stoi(pv["height"]));
    EXPECT_NEAR(v.videoInfo.dFrameRate, 25.0, 1e-6);
    EXPECT_NEAR(v.dDuration, std::stod(pv["nb_frames"]) / 25.0, 1e-6);
    EXPECT_EQ(v.dwStreamID, 0u);
    EXPECT_EQ(a.dwStreamID, 1u);
    EXPECT_EQ(a.audioInfo.nSampleRate, std::stoi(pa["sample_rate"]));
    // The AC-3 row expects 2 channels from the reader whatever ffprobe reports.
    EXPECT_EQ(a.audioInfo.nChannels, f.audioTag == 0x2000 ? 2 : std::stoi(pa["channels"]));
    EXPECT_EQ(std::stoul(pa["codec_tag"], nullptr, 16), f.audioTag);
    if (f.audioTag == 2 || f.audioTag == 0x11) {
      // ADPCM: its blocks and the samples of each, within a block.
      EXPECT_NEAR(a.dDuration, 0.8, 0.05);
    } else {
      // Other codecs get a wider duration tolerance than ADPCM.
      EXPECT_NEAR(a.dDuration, 0.8, 0.15);
    }
    EXPECT_GT(a.nBitrate, 0);
    EXPECT_GT(v.nBitrate, 0);
    EXPECT_EQ(info->nBitrate, v.nBitrate + a.nBitrate);
    AVInfoRelease(info);
  }
}

// The reader's non-empty video index entries must match ffprobe's packets in size and position.
// Audio is compared only where ffmpeg keeps its chunks unchanged.
TEST_F(AviCore, PacketsMatchFfprobe) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const Bytes file = mvtest::ReadFile(Path(f.name));
    MemoryStreamReader mem(file);
    CAVIReader reader;
    ASSERT_TRUE(reader.Open(*mem.Reader()));
    const std::vector<Packet> video = ProbePackets(Path(f.name), "v:0");
    ASSERT_NE(reader.VideoIndex(), nullptr);
    // ffmpeg leaves out the empty chunks of dropped frames.
    std::vector<SingleIndex> filled;
    for (size_t i = 0; i < reader.VideoIndex()->Count(); ++i)
      if ((*reader.VideoIndex())[i].dwSize) filled.push_back((*reader.VideoIndex())[i]);
    ASSERT_EQ(filled.size(), video.size());
    for (size_t i = 0; i < video.size(); ++i) {
      EXPECT_EQ(int64_t(filled[i].dwSize), video[i].size) << i;
      EXPECT_EQ(filled[i].llPos, video[i].pos) << i;
    }
    const std::vector<Packet> audio = ProbePackets(Path(f.name), "a:0");
    if (f.audioPacketsMatch) {
      ASSERT_EQ(reader.AudioIndex()->Count(), audio.size());
      for (size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(int64_t((*reader.AudioIndex())[i].dwSize), audio[i].size) << i;
        EXPECT_EQ((*reader.AudioIndex())[i].llPos, audio[i].pos) << i;
      }
    }
    // The delivered blocks are the indexed chunks, in order.
    const std::vector<Block> blocks = DrainBytes(file, MEDIA_BLOCK_VIDEO, 0);
    ASSERT_EQ(blocks.size(), video.size());
    size_t frame = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(int64_t(blocks[i].data.size()), video[i].size);
      while (!(*reader.VideoIndex())[frame].dwSize) ++frame;  // the gap shows in the time
      // Times are in 100 ns units: one frame at 25 fps is 1/25 s, which is 400000 units.
      EXPECT_EQ(blocks[i].pts, int64_t(frame++) * 400000);
    }
  }
}

// Cutting the file just before idx1 forces the reader to rebuild its index by scanning. The blocks
// must match those of the whole file, and the times must match too, except for MP3 audio.
TEST_F(AviCore, RebuiltIndexGivesTheSameBlocks) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const Bytes file = mvtest::ReadFile(Path(f.name));
    // Cut just before idx1.
    size_t cut = 0;
    // The search runs from the end and stops above byte 12, the RIFF header, so the last "idx1"
    // found is the index chunk.
    for (size_t i = file.size() - 4; i > 12; --i)
      if (memcmp(&file[i], "idx1", 4) == 0) {
        cut = i;
        break;
      }
    ASSERT_GT(cut, 0u);
    const Bytes cutFile(file.begin(), file.begin() + long(cut));
    for (int type : {MEDIA_BLOCK_VIDEO, MEDIA_BLOCK_AUDIO}) {
      const uint32_t id = type == MEDIA_BLOCK_VIDEO ? 0 : 1;
      const std::vector<Block> whole = DrainBytes(file, type, id);
      const std::vector<Block> rebuilt = DrainBytes(cutFile, type, id);
      ASSERT_FALSE(whole.empty());
      ASSERT_EQ(whole.size(), rebuilt.size());
      // MP3 times differ by design: idx1 marks the stream of variable
      // rate (short chunks), the scan finds one bit rate.
      const bool sameTimes = type == MEDIA_BLOCK_VIDEO || f.audioTag != 0x55;
      for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].data, rebuilt[i].data);
        if (sameTimes) {
          EXPECT_EQ(whole[i].pts, rebuilt[i].pts);
        }
      }
    }
    // Every rebuilt video frame is a key frame.
    MemoryStreamReader mem(cutFile);
    CAVIReader reader;
    ASSERT_TRUE(reader.Open(*mem.Reader()));
    EXPECT_EQ(reader.VideoIndex()->Keys().size(), reader.VideoIndex()->Count());
  }
}

// Each seek aims a quarter frame past a frame's start (frame × 400000 + 100000). It must report
// the time of the last key at or before that frame, and the next block must be that key's sample.
TEST_F(AviCore, SeekLandsOnTheKeyFrameBefore) {
  const Bytes file = mvtest::ReadFile(Path("mpeg4_mp3.avi"));
  MemoryStreamReader mem(file);
  CAVIDemux demux;
  ASSERT_TRUE(demux.Open(*mem.Reader()));
  // Before the first block nothing moves.
  EXPECT_EQ(demux.Seek(3200000, 0, 0), 3200000);
  ASSERT_FALSE(Drain(demux, MEDIA_BLOCK_VIDEO, 0, 1).empty());
  CAVIReader reader;
  ASSERT_TRUE(reader.Open(*mem.Reader()));
  const CIndexList& index = *reader.VideoIndex();
  ASSERT_GT(index.Keys().size(), 2u);
  for (uint32_t frame = 0; frame < index.Count(); ++frame) {
    uint32_t key = 0;
    for (uint32_t k : index.Keys())
      if (k <= frame) key = k;
    EXPECT_EQ(demux.Seek(int64_t(frame) * 400000 + 100000, 0, 0), int64_t(key) * 400000) << frame;
    const std::vector<Block> next = Drain(demux, MEDIA_BLOCK_VIDEO, 0, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].pts, int64_t(key) * 400000);
    EXPECT_EQ(next[0].data.size(), index[key].dwSize);
  }
}

// For PCM, 2000000 units is 0.2 s, or 8820 bytes at 44100 bytes per second. That is an even byte,
// so the next block must start there with pts 8820 × 10^7 / 44100 = 2000000. For MS ADPCM, the
// next block after a seek must be one of the chunks drained earlier, with the same data and pts.
TEST_F(AviCore, PcmSeeksToAnEvenByteAndAdpcmToItsChunk) {
  {
    const Bytes file = mvtest::ReadFile(Path("mjpeg_pcm.avi"));
    MemoryStreamReader mem(file);
    CAVIDemux demux;
    ASSERT_TRUE(demux.Open(*mem.Reader()));
    const std::vector<Block> first = Drain(demux, MEDIA_BLOCK_AUDIO, 1, 1);
    ASSERT_EQ(first.size(), 1u);
    // 22050 Hz mono 16 bits: 44100 bytes a second.
    EXPECT_EQ(demux.Seek(2000000, 0, 1), 2000000);
    const std::vector<Block> next = Drain(demux, MEDIA_BLOCK_AUDIO, 1, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].pts, 8820LL * 10000000 / 44100);
  }
  {
    const Bytes file = mvtest::ReadFile(Path("mpeg4_msadpcm.avi"));
    MemoryStreamReader mem(file);
    CAVIDemux demux;
    ASSERT_TRUE(demux.Open(*mem.Reader()));
    const std::vector<Block> all = Drain(demux, MEDIA_BLOCK_AUDIO, 1);
    ASSERT_GT(all.size(), 3u);
    demux.Seek(3000000, 0, 1);
    const std::vector<Block> next = Drain(demux, MEDIA_BLOCK_AUDIO, 1, 1);
    ASSERT_EQ(next.size(), 1u);
    bool isChunk = false;
    for (const Block& b : all) isChunk = isChunk || (b.data == next[0].data && b.pts == next[0].pts);
    EXPECT_TRUE(isChunk);
  }
}

// MP3 of variable rate is sought by chunk: a time far past the end (or
// before the start) lands on the last (or first) chunk, with its time.
TEST_F(AviCore, FarMp3SeeksStayOnTheChunks) {
  // "-q:a 0" makes ffmpeg write variable-rate MP3, which aud_bMP3VBR must detect before the seeks
  // below.
  const std::string path = Path("mp3_vbr.avi");
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:v", "mpeg4", "-c:a",
                            "libmp3lame", "-q:a", "0", path}),
            0);
  const Bytes file = mvtest::ReadFile(path);
  MemoryStreamReader mem(file);
  {
    CAVIReader reader;
    ASSERT_TRUE(reader.Open(*mem.Reader()));
    ASSERT_TRUE(reader.aud_bMP3VBR());
  }
  CAVIDemux demux;
  ASSERT_TRUE(demux.Open(*mem.Reader()));
  const std::vector<Block> all = Drain(demux, MEDIA_BLOCK_AUDIO, 1);
  ASSERT_GT(all.size(), 10u);
  struct Case {
    const char* name;
    int64_t time;
    size_t chunk;
  };
  // INT64_MAX and INT64_MAX / 2 check that the time-to-chunk arithmetic cannot overflow; a
  // negative time must land on the first chunk.
  const Case cases[] = {
      {"far past the end", INT64_MAX / 2, all.size() - 1},
      {"the largest time", INT64_MAX, all.size() - 1},
      {"just past the end", all.back().pts + 10000000, all.size() - 1},
      {"before the start", -5000000, 0},
      {"the start", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t reached = demux.Seek(c.time, 0, 1);
    const std::vector<Block> next = Drain(demux, MEDIA_BLOCK_AUDIO, 1, 2);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].data, all[c.chunk].data);
    EXPECT_EQ(next[0].pts, all[c.chunk].pts);
    // The reported time is checked only for the last-chunk cases.
    if (c.chunk == all.size() - 1) {
      EXPECT_EQ(reached, all[c.chunk].pts);
    }
  }
}

// The concatenated audio blocks must equal ffmpeg's raw copy of the stream, byte for byte.
TEST_F(AviCore, PcmBlocksAreTheSourceSamples) {
  const std::string path = Path("mjpeg_pcm.avi");
  const Bytes raw = [&] {
    const std::string out = path + ".s16";
    EXPECT_EQ(mvtest::Ffmpeg({"-i", path, "-map", "0:a", "-c", "copy", "-f", "s16le", out}), 0);
    return mvtest::ReadFile(out);
  }();
  Bytes delivered;
  for (const Block& b : DrainBytes(mvtest::ReadFile(path), MEDIA_BLOCK_AUDIO, 1))
    delivered.insert(delivered.end(), b.data.begin(), b.data.end());
  EXPECT_EQ(delivered, raw);
}

// Only the video stream (id 0) has extra data; the audio stream (id 1) gives null.
TEST_F(AviCore, ExtraDataOnlyForVideo) {
  const Bytes file = mvtest::ReadFile(Path("mpeg4_mp3.avi"));
  MemoryStreamReader mem(file);
  CAVIDemux demux;
  ASSERT_TRUE(demux.Open(*mem.Reader()));
  EXPECT_EQ(demux.GetExtraData(1), nullptr);
  EXTRA_DATA* extra = demux.GetExtraData(0);
  ASSERT_NE(extra, nullptr);
  EXPECT_GE(extra->nSize[0], 0);
  AVReleaseExtraData(extra);
}

// Hand-made files.

std::vector<avitest::Stream> TwoStreams() {
  avitest::Stream v;
  v.type = "vids";
  v.handler = FourCC("MPG2");
  v.format = avitest::BitmapFormat(32, 16, FourCC("MPG2"), 24);
  avitest::Stream a;
  a.type = "auds";
  a.scale = 1;
  a.rate = 8000;
  a.format = avitest::WaveFormat(1, 1, 8000, 16000, 2, 16);
  return {v, a};
}

// Builds 30 video and 30 audio samples, interleaved. Video sample i has 50 + 3i bytes and is a key
// when i is a multiple of 5, which gives 6 keys, 5 frames apart. Audio sizes cycle through 40, 42
// and 44. The part number is i × parts / 30; with parts 3 that is 0 for samples 0–9, 1 for 10–19
// and 2 for 20–29.
std::vector<avitest::Sample> Samples(int parts) {
  std::vector<avitest::Sample> out;
  for (int i = 0; i < 30; ++i) {
    const int part = i * parts / 30;
    avitest::Sample v{0, Bytes(size_t(50 + i * 3), uint8_t(i)), i % 5 == 0, part};
    avitest::Sample a{1, Bytes(size_t(40 + (i % 3) * 2), uint8_t(0x80 + i)), true, part};
    out.push_back(v);
    out.push_back(a);
  }
  return out;
}

// The OpenDML index must give each video frame the position the writer recorded and the same key
// flag.
TEST(AviWritten, OpenDmlIndexesAndAvixParts) {
  const auto streams = TwoStreams();
  const auto samples = Samples(3);
  const avitest::Layout odml = avitest::WriteAvi(streams, samples, avitest::Index::OpenDml);
  MemoryStreamReader mem(odml.file);
  CAVIReader reader;
  ASSERT_TRUE(reader.Open(*mem.Reader()));
  ASSERT_NE(reader.VideoIndex(), nullptr);
  ASSERT_EQ(reader.VideoIndex()->Count(), 30u);
  ASSERT_EQ(reader.AudioIndex()->Count(), 30u);
  EXPECT_EQ(reader.VideoIndex()->Keys().size(), 6u);
  EXPECT_EQ(reader.vid_GetMaxKeyDistance(), 5u);
  size_t v = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].stream != 0) continue;
    EXPECT_EQ((*reader.VideoIndex())[v].llPos, odml.dataPos[i]);
    EXPECT_EQ(reader.IsKeyFrame(uint32_t(v)), samples[i].key);
    ++v;
  }
  // The same blocks from idx1 and from a scan of the data (AVIX included).
  const avitest::Layout noIndex = avitest::WriteAvi(streams, samples, avitest::Index::None);
  const avitest::Layout idx1 = avitest::WriteAvi(streams, Samples(1), avitest::Index::Idx1);
  // Renaming every "indx" to "JUNK" hides the super indexes, so the reader must scan the data,
  // AVIX parts included. All four layouts must then give identical blocks and times.
  Bytes odmlNoIndex = odml.file;
  for (size_t i = 0; i + 4 <= odmlNoIndex.size(); ++i)
    if (memcmp(&odmlNoIndex[i], "indx", 4) == 0) memcpy(&odmlNoIndex[i], "JUNK", 4);
  for (int type : {MEDIA_BLOCK_VIDEO, MEDIA_BLOCK_AUDIO}) {
    const uint32_t id = type == MEDIA_BLOCK_VIDEO ? 0 : 1;
    const std::vector<Block> a = DrainBytes(odml.file, type, id);
    ASSERT_EQ(a.size(), 30u);
    for (const Bytes& other : {noIndex.file, idx1.file, odmlNoIndex}) {
      const std::vector<Block> b = DrainBytes(other, type, id);
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].data, b[i].data);
        EXPECT_EQ(a[i].pts, b[i].pts);
      }
    }
  }
}

// Five bytes after the bitmap header must come back as the video stream's extra data, unchanged.
TEST(AviWritten, ExtraDataAndPalette) {
  auto streams = TwoStreams();
  streams[0].format = avitest::BitmapFormat(32, 16, FourCC("XVID"), 24, Bytes{1, 2, 3, 4, 5});
  const avitest::Layout file = avitest::WriteAvi(streams, Samples(1), avitest::Index::Idx1);
  MemoryStreamReader mem(file.file);
  CAVIDemux demux;
  ASSERT_TRUE(demux.Open(*mem.Reader()));
  EXTRA_DATA* extra = demux.GetExtraData(0);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->nSize[0], 5);
  EXPECT_EQ(Bytes(extra->pData[0], extra->pData[0] + 5), (Bytes{1, 2, 3, 4, 5}));
  AVReleaseExtraData(extra);
}

// Stream 1 is a second video stream, and its 5000-byte sample exceeds the 100-byte maximum block
// size the demuxer reports. That sample is refused rather than cut, so only the three 80-byte
// blocks arrive.
TEST(AviWritten, LargerSampleAfterAStreamSwitchIsRefused) {
  auto streams = TwoStreams();
  streams[1] = streams[0];  // a second video stream
  std::vector<avitest::Sample> samples;
  for (int i = 0; i < 4; ++i) {
    samples.push_back({0, Bytes(100, 1), true, 0});
    samples.push_back({1, Bytes(i == 2 ? 5000 : 80, 2), true, 0});
  }
  const avitest::Layout file = avitest::WriteAvi(streams, samples, avitest::Index::Idx1);
  MemoryStreamReader mem(file.file);
  CAVIDemux demux;
  ASSERT_TRUE(demux.Open(*mem.Reader()));
  EXPECT_EQ(demux.GetMaxBlockSize(), 100);
  const std::vector<Block> blocks = Drain(demux, MEDIA_BLOCK_VIDEO, 1);
  ASSERT_EQ(blocks.size(), 3u);  // the 5000-byte sample is not delivered
  for (const Block& b : blocks) EXPECT_EQ(b.data.size(), 80u);
}

// Writers put empty audio chunks in (ffmpeg does with AC-3): the byte after
// a chunk is the first of the next chunk with data, not the end.
TEST(AviWritten, EmptyAudioChunksArePassedOver) {
  std::vector<avitest::Sample> samples;
  Bytes sound;
  for (int i = 0; i < 6; ++i) {
    samples.push_back({0, Bytes(60, uint8_t(i)), true, 0});
    const Bytes chunk = i % 2 ? Bytes() : Bytes(size_t(30 + i), uint8_t(0x40 + i));
    samples.push_back({1, chunk, true, 0});
    sound.insert(sound.end(), chunk.begin(), chunk.end());
  }
  for (avitest::Index kind : {avitest::Index::Idx1, avitest::Index::OpenDml}) {
    const avitest::Layout file = avitest::WriteAvi(TwoStreams(), samples, kind);
    Bytes delivered;
    for (const Block& b : DrainBytes(file.file, MEDIA_BLOCK_AUDIO, 1))
      delivered.insert(delivered.end(), b.data.begin(), b.data.end());
    EXPECT_EQ(delivered, sound);
  }
}

// Each case damages one header field. Durations must stay finite and bitrates non-negative, drains
// must stay within the 30 samples, and seeks must return. A separate demuxer drains the audio.
TEST(AviWritten, HostileRatesAndSizes) {
  struct Case {
    const char* name;
    void (*edit)(std::vector<avitest::Stream>&);
  };
  const Case cases[] = {
      {"frame rate 0", [](std::vector<avitest::Stream>& s) { s[0].rate = 0; }},
      {"scale 0", [](std::vector<avitest::Stream>& s) { s[0].scale = 0; }},
      {"no byte rate", [](std::vector<avitest::Stream>& s) {
         s[1].format = avitest::WaveFormat(2, 1, 8000, 0, 256, 4);
       }},
      {"huge length", [](std::vector<avitest::Stream>& s) { s[0].length = 0xFFFFFFF0u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto streams = TwoStreams();
    c.edit(streams);
    const avitest::Layout file = avitest::WriteAvi(streams, Samples(1), avitest::Index::Idx1);
    MemoryStreamReader mem(file.file);
    MEDIA_FILE_INFO* info = AviFileInfo(*mem.Reader());
    ASSERT_NE(info, nullptr);
    for (int i = 0; i < info->pPrograms[0].nVideoCount; ++i) {
      const StreamInfo& s = info->pPrograms[0].pVideoStreams[i];
      EXPECT_TRUE(std::isfinite(s.dDuration));
      EXPECT_GE(s.nBitrate, 0);
    }
    AVInfoRelease(info);
    CAVIDemux demux;
    ASSERT_TRUE(demux.Open(*mem.Reader()));
    EXPECT_LE(Drain(demux, MEDIA_BLOCK_VIDEO, 0).size(), 30u);
    demux.Seek(5000000, 0, 0);
    CAVIDemux audio;
    ASSERT_TRUE(audio.Open(*mem.Reader()));
    EXPECT_EQ(Drain(audio, MEDIA_BLOCK_AUDIO, 1).size(), 30u);
    audio.Seek(5000000, 0, 1);
  }
}

// Opening and draining must end, whatever the bytes.
void Exercise(const Bytes& bytes) {
  MemoryStreamReader mem(bytes);
  if (MEDIA_FILE_INFO* info = AviFileInfo(*mem.Reader())) AVInfoRelease(info);
  CAVIDemux demux;
  if (!demux.Open(*mem.Reader())) return;
  Drain(demux, MEDIA_BLOCK_VIDEO, 0, 2000);
  demux.Seek(2000000, 0, 0);
  Drain(demux, MEDIA_BLOCK_AUDIO, 1, 2000);
  if (EXTRA_DATA* e = demux.GetExtraData(0)) AVReleaseExtraData(e);
}

// First every prefix in 13-byte steps, then 80 copies with 6 flipped bits each. The linear
// congruential generator starts from seed 1, so every run flips the same bits: seed >> 8 picks the
// byte and (seed >> 4) % 8 picks the bit.
TEST(AviHostile, EveryCutAndFlipFailsCleanly) {
  for (avitest::Index kind : {avitest::Index::Idx1, avitest::Index::OpenDml}) {
    const avitest::Layout file = avitest::WriteAvi(TwoStreams(), Samples(2), kind);
    for (size_t cut = 0; cut < file.file.size(); cut += 13)
      Exercise(Bytes(file.file.begin(), file.file.begin() + long(cut)));
    uint32_t seed = 1;
    for (int round = 0; round < 80; ++round) {
      Bytes copy = file.file;
      for (int i = 0; i < 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        copy[(seed >> 8) % copy.size()] ^= uint8_t(1u << ((seed >> 4) % 8));
      }
      Exercise(copy);
    }
  }
}

// Returns std::string::npos when the tag is absent; from lets callers continue past the previous
// match.
size_t Find(const Bytes& b, const char* id, size_t from = 0) {
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if (memcmp(&b[i], id, 4) == 0) return i;
  return std::string::npos;
}

TEST(AviHostile, SelfPointingAndOversizedIndexes) {
  const avitest::Layout odml = avitest::WriteAvi(TwoStreams(), Samples(2), avitest::Index::OpenDml);
  {
    // Each super-index entry points at the super index itself.
    Bytes b = odml.file;
    const size_t indx = Find(b, "indx");
    ASSERT_NE(indx, std::string::npos);
    for (int e = 0; e < 2; ++e) {
      // Past the 8-byte chunk header and the 24-byte super-index header, each 16-byte entry starts
      // with a 64-bit offset. Writing indx into its low half and 0 into its high half points the
      // entry back at the super index itself.
      avitest::Set32(b, indx + 8 + 24 + size_t(e) * 16, uint32_t(indx));
      avitest::Set32(b, indx + 8 + 24 + size_t(e) * 16 + 4, 0);
    }
    Exercise(b);
  }
  {
    // nEntriesInUse far beyond the chunk.
    Bytes b = odml.file;
    for (size_t at = Find(b, "ix00"); at != std::string::npos; at = Find(b, "ix00", at + 4))
      avitest::Set32(b, at + 8 + 4, 0x7FFFFFFF);
    Exercise(b);
    MemoryStreamReader mem(b);
    CAVIReader reader;
    ASSERT_TRUE(reader.Open(*mem.Reader()));
    // The claimed entry count must not inflate the index beyond the 30 frames written.
    EXPECT_LE(reader.VideoIndex()->Count(), 30u);
  }
  {
    // Super-index entry sizes below the chunk header.
    Bytes b = odml.file;
    const size_t indx = Find(b, "indx");
    // The first entry's size field, 8 bytes into the entry, is set to 3.
    avitest::Set32(b, indx + 8 + 24 + 8, 3);
    Exercise(b);
  }
  const avitest::Layout idx1 = avitest::WriteAvi(TwoStreams(), Samples(1), avitest::Index::Idx1);
  {
    // idx1 and strf claiming far more than the file holds.
    Bytes b = idx1.file;
    // The idx1 chunk size.
    avitest::Set32(b, Find(b, "idx1") + 4, 0xFFFFFFF0u);
    Exercise(b);
    Bytes c = idx1.file;
    avitest::Set32(c, Find(c, "strf") + 4, 0x3FFFFFF0u);
    Exercise(c);
    Bytes d = idx1.file;
    // The search starts at byte 12 to skip the RIFF header. A size of 2 is smaller than the list's
    // own 4-byte type.
    avitest::Set32(d, Find(d, "LIST", 12) + 4, 2);  // a list below its own form
    Exercise(d);
    // An entry claiming 2 GB: no block size beyond the file.
    Bytes e = idx1.file;
    // idx1 data starts 8 bytes into the chunk, and the first entry's length lies 12 bytes into
    // that entry.
    avitest::Set32(e, Find(e, "idx1") + 8 + 12, 0x7FFFFFF0u);
    MemoryStreamReader mem(e);
    CAVIDemux demux;
    ASSERT_TRUE(demux.Open(*mem.Reader()));
    EXPECT_LE(size_t(demux.GetMaxBlockSize()), e.size());
  }
  {
    // More streams claimed than the header lists hold: the walk ends.
    Bytes b = idx1.file;
    // avih data starts 8 bytes into the chunk, and its stream count lies at offset 24.
    avitest::Set32(b, Find(b, "avih") + 8 + 24, 0xFFFFFFFFu);
    Exercise(b);
  }
}

}  // namespace
