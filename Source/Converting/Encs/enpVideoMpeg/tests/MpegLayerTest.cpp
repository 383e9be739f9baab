/*
 * Unit tests for the MPEG helper layer. They cover how presets and VBV sizes are chosen from the
 * picture size and container, sample aspect ratios, the layer II bitrate and sample-rate tables,
 * the fifo's ordering of bytes and records, TempOutput's rename on commit, AC-3 padding of the
 * last frame, and how the video layer reports each coded picture. Each test builds and frees its
 * own objects, so they share no state and may run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "AvAudioEncoder.h"
#include "MpegFifo.h"
#include "MpegPlugin.h"
#include "MpegVideoOut.h"
#include "PortTypes.h"
#include "TempOutput.h"
#include "TestFiles.h"

namespace {

// Sets only the size, 25 fps and a container FourCC taken from the first four characters, so
// container must have at least four characters.
EncodeParam Sized(int w, int h, const char* container) {
  EncodeParam p{};
  p.video.nWidth = w;
  p.video.nHeight = h;
  p.video.dFrameRate = 25.0;
  p.dwFileFormat = MakeFourCC(container[0], container[1], container[2], container[3]);
  return p;
}

// Expected results for one size: VideoPreset, MuxPreset with the two-pass flag set and then
// cleared, and VideoVbvBits.
struct PresetCase {
  int w, h;
  const char* container;
  int video, twoPass, realTime, vbv;
};

class Presets : public testing::TestWithParam<PresetCase> {};

TEST_P(Presets, FromThePictureSize) {
  const PresetCase c = GetParam();
  const EncodeParam p = Sized(c.w, c.h, c.container);
  EXPECT_EQ(VideoPreset(p), c.video);
  EXPECT_EQ(MuxPreset(p, true), c.twoPass);
  EXPECT_EQ(MuxPreset(p, false), c.realTime);
  EXPECT_EQ(VideoVbvBits(p), c.vbv);
}

// Case matters: lowercase mpg1 at 352×288 gives preset 0 and the smaller VBV, where MPG1 gives 2.
// Only 1920×1080 differs between the two mux presets (4130 against 4112), and 720×240 alone gives
// 4097.
INSTANTIATE_TEST_SUITE_P(Sizes, Presets,
                         testing::Values(PresetCase{720, 576, "MPG2", 4, 4112, 4112, 1835008},
                                         PresetCase{720, 480, "MPG2", 4, 4112, 4112, 1835008},
                                         PresetCase{720, 240, "MPG2", 2, 4097, 4097, 1835008},
                                         PresetCase{352, 288, "MPG2", 2, 4112, 4112, 1835008},
                                         PresetCase{352, 288, "MPG1", 2, 4112, 4112, 1835008},
                                         PresetCase{352, 288, "mpg1", 0, 4096, 4096, 327680},
                                         PresetCase{1920, 1080, "MPG2", 25, 4130, 4112, 9781248},
                                         PresetCase{320, 240, "MPG2", 2, 4112, 4112, 1835008},
                                         PresetCase{176, 144, "MPG2", 0, 4112, 4112, 327680}));

// An aspect of 0:0 gives the size's default, for example 16:15 for 720×576. Otherwise the sample
// aspect is the display aspect times height over width: for 16:9 at 720×576, (16 × 576) : (9 ×
// 720) reduces to 64:45.
TEST(MpegRules, SampleAspectFromDisplayAspect) {
  struct {
    int w, h, ax, ay, num, den;
  } cases[] = {{720, 576, 0, 0, 16, 15}, {720, 576, 16, 9, 64, 45}, {720, 480, 4, 3, 8, 9}, {720, 480, 16, 9, 32, 27}};
  for (const auto& c : cases) {
    EncodeParam p = Sized(c.w, c.h, "MPG2");
    p.video.nAspectX = c.ax;
    p.video.nAspectY = c.ay;
    int num = 0, den = 0;
    SampleAspect(p, &num, &den);
    EXPECT_EQ(num, c.num) << c.w << "x" << c.h << " " << c.ax << ":" << c.ay;
    EXPECT_EQ(den, c.den);
  }
}

// FindBitrate picks the nearest layer II rate with ties going up (40 gives 48) and clamps to
// 32..384. BitrateIndex instead gives the first rate not below the request, clamped to 1..14, so
// 33 maps to 32 but to index 2.
TEST(MpegRules, LayerTwoRatesAndIndexes) {
  struct {
    int kbps, nearest, index;
  } cases[] = {{0, 32, 1},     {32, 32, 1},   {33, 32, 2},    {40, 48, 2},    {52, 56, 3},
               {72, 80, 5},    {88, 96, 6},   {144, 160, 9},  {176, 192, 10}, {288, 320, 13},
               {320, 320, 13}, {321, 320, 14}, {352, 384, 14}, {1000, 384, 14}, {-5, 32, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindBitrate(c.kbps), c.nearest) << c.kbps;
    EXPECT_EQ(BitrateIndex(c.kbps), c.index) << c.kbps;
  }
  // Only exact matches pass: 44099 is rejected while 44100 and 48000 return 1.
  for (int rate : {8000, 22050, 32000, 44099, 96000, 0}) EXPECT_EQ(FindSamplerate(rate), 0) << rate;
  EXPECT_EQ(FindSamplerate(44100), 1);
  EXPECT_EQ(FindSamplerate(48000), 1);
  AudioParam a{};
  a.nBitrate = 40000;
  a.nSampleRate = 12345;
  // The revise call accepts any values without changing them, and returns 1 even for null.
  EXPECT_EQ(MPVReviseAudioParam(&a), 1);
  EXPECT_EQ(a.nBitrate, 40000);  // accepted as it is
  EXPECT_EQ(a.nSampleRate, 12345);
  EXPECT_EQ(MPVReviseAudioParam(nullptr), 1);
}

// Because units is complete straight after the writing loop, the consumer runs inside each AuxInfo
// call and can read that unit's bytes at once.
TEST(MpegFifo, BytesAndRecordsInOrder) {
  MpegFifo* fifo = new_fifo_buf(16, MPEG_FIFO_FLAGS);
  ASSERT_NE(fifo, nullptr);
  std::vector<std::vector<uint8_t>> units;
  fifo->SetConsumer([&](uint32_t code, const void* record, uint32_t size) {
    ASSERT_EQ(code, uint32_t(MPEG_AU_AUDIO));
    ASSERT_EQ(size, sizeof(MpegAudioAU));
    MpegAudioAU au;
    memcpy(&au, record, sizeof(au));
    const uint8_t* data = fifo->ReadRequest(au.nBytes);
    ASSERT_NE(data, nullptr);
    units.emplace_back(data, data + au.nBytes);
    fifo->ReadConfirm(au.nBytes);
  });
  for (uint32_t n : {3u, 40u, 1u}) {  // beyond the first capacity too
    uint8_t* room = fifo->Request(n);
    ASSERT_NE(room, nullptr);
    // Each unit is filled with its own length, so unit 1 is forty bytes of 40.
    memset(room, int(n), n);
    fifo->Confirm(n);
    MpegAudioAU au{n, 0};
    fifo->AuxInfo(MPEG_AU_AUDIO, &au, sizeof(au));
  }
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[1], std::vector<uint8_t>(40, 40));
  // Every byte has been confirmed as read, so the fifo is empty and a read request for a single
  // byte fails.
  EXPECT_EQ(fifo->Usable(), 0u);
  EXPECT_EQ(fifo->ReadRequest(1), nullptr);
  free_fifo_buf(fifo);
}

// Checks that data reaches the final name only on Commit, that an output dropped without Commit
// leaves no file (not even a temporary one, as the listing shows), and that Commit fails when a
// directory already holds the target name.
TEST(TempOutput, RenamedOnlyWhenComplete) {
  const std::string dir = mvtest::MakeTempDir("tmpout");
  {
    TempOutput out;
    ASSERT_TRUE(out.Open(dir + "/a.bin"));
    EXPECT_TRUE(out.Write("abc", 3));
    EXPECT_TRUE(mvtest::ReadFile(dir + "/a.bin").empty());  // not there yet
    EXPECT_TRUE(out.Commit());
  }
  EXPECT_EQ(mvtest::ReadFile(dir + "/a.bin"), (std::vector<uint8_t>{'a', 'b', 'c'}));
  {
    TempOutput out;
    ASSERT_TRUE(out.Open(dir + "/b.bin"));
    out.Write("x", 1);
  }  // abandoned: nothing stays
  ASSERT_EQ(mkdir((dir + "/c.bin").c_str(), 0755), 0);
  TempOutput out;
  ASSERT_TRUE(out.Open(dir + "/c.bin"));
  out.Write("x", 1);
  EXPECT_FALSE(out.Commit());  // a folder is in the way
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // c.bin in this listing is the directory created above, not written output.
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "c.bin"}));
}

// AC-3 at 48 kHz codes 1536 samples per frame, so 1000 and 1537 samples show that a short last
// frame is padded rather than dropped. The firstSample values must also run on without gaps.
TEST(AvAudioEncoder, LastFramePaddedWithSilence) {
  struct {
    int samples, frames;
  } cases[] = {{1000, 1}, {1536, 1}, {1537, 2}, {3072, 2}};
  for (const auto& c : cases) {
    AvAudioEncoder coder;
    ASSERT_TRUE(coder.Open("ac3", 48000, 2, 192000));
    std::vector<int16_t> pcm(size_t(c.samples) * 2, 1000);
    // In odd pieces, split inside a sample.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    // Pieces of 777 bytes are not a multiple of the 4-byte stereo sample, so sample boundaries
    // fall inside pieces.
    const size_t total = pcm.size() * 2;
    for (size_t at = 0; at < total; at += 777) ASSERT_TRUE(coder.Put(bytes + at, std::min<size_t>(777, total - at)));
    ASSERT_TRUE(coder.Finish());
    int frames = 0;
    int64_t next = 0;
    AvAudioEncoder::Packet p;
    while (coder.Take(p)) {
      EXPECT_EQ(p.firstSample, next);
      next += p.samples;
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.samples;
  }
}

// Twenty pictures, each changed at one byte, must give exactly twenty records after flushing. The
// dts values must step by one 25 fps period of the 27 MHz clock, 1,080,000 ticks, and the first
// picture must be a key frame.
TEST(MpegVideoOut, EveryPictureComesOutWithItsRecord) {
  MpegVideoSettings s;
  mpegOutVideoDefaults(&s, 2, 1);
  s.nWidth = 64;
  s.nHeight = 48;
  s.nRateNum = 25;
  s.nRateDen = 1;
  s.nBitrate = 500000;
  MpegVideoEncoder* coder = mpegOutVideoNew(&s);
  ASSERT_NE(coder, nullptr);
  MpegFifo* fifo = new_fifo_buf(1 << 16, MPEG_FIFO_FLAGS);
  std::vector<MpegVideoAU> units;
  fifo->SetConsumer([&](uint32_t, const void* record, uint32_t) {
    MpegVideoAU au;
    memcpy(&au, record, sizeof(au));
    units.push_back(au);
  });
  ASSERT_EQ(mpegOutVideoInit(coder, fifo), 0);
  std::vector<uint8_t> picture(64 * 48 * 3 / 2, 128);
  for (int i = 0; i < 20; ++i) {
    picture[size_t(i)] = uint8_t(i * 10);
    ASSERT_EQ(mpegOutVideoPutFrame(coder, picture.data(), 64, 64, 48, FourCC("YV12")), 0);
  }
  while (mpegOutVideoFlush(coder) > 0) {
  }
  ASSERT_EQ(units.size(), 20u);
  uint32_t bytes = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    bytes += units[i].nBytes;
    EXPECT_LE(units[i].llDts, units[i].llPts);
    if (i) {
      EXPECT_EQ(units[i].llDts - units[i - 1].llDts, 27000000 / 25);
    }
  }
  EXPECT_EQ(units[0].nFlags & 1, 1);
  // The consumer never reads bytes, so the fifo must still hold exactly the sum of the byte counts
  // in the records.
  EXPECT_EQ(fifo->Usable(), bytes);
  mpegOutVideoDone(coder, 0);
  mpegOutVideoFree(coder);
  free_fifo_buf(fifo);
}

}  // namespace
