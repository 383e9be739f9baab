// The AC-3 decoding core against ffmpeg's decode of the same files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "AC3AudioDecoder.h"
#include "Ac3Fixtures.h"
#include "Ac3Parse.h"
#include "PortTypes.h"
#include "SyncFrameFeed.h"

using ac3test::Ac3Fixture;

namespace {

using Decoded = mvtest::DecodedFrames;

StreamInfo Ac3Stream(int rate = 48000, int channels = 2) {
  return mvtest::AudioStreamInfo("AC3 ", rate, channels);
}

// Feeds `bytes` in blocks that end at the given offsets, each stamped with
// stamp(i), asking for frames after each block.
template <typename Stamp>
Decoded FeedBlocks(const std::vector<uint8_t>& bytes, const std::vector<size_t>& ends,
                   Stamp stamp, const StreamInfo& stream = Ac3Stream()) {
  return mvtest::FeedFreshDecoder<AC3AudioDecoder>(stream, 0, bytes, ends, stamp);
}

std::vector<size_t> FrameEnds(const Ac3Fixture& f, size_t shift = 0) {
  return mvtest::FrameEndsOf(f.frames, f.bytes.size(), shift);
}

class Ac3Decoder : public ::testing::Test {};

}  // namespace

TEST(Ac3DecoderLayouts, MatchesFfmpegStereoDecodeFrameByFrame) {
  struct Case {
    const char* name;
    int coded;  // channels the stream information gives
    int32_t frameDuration;
  };
  const Case cases[] = {{"stereo_48000", 2, 320000},
                        {"s51_48000", 6, 320000},
                        {"mono_48000", 1, 320000},
                        {"stereo_44100", 2, 348299}};
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(ac3test::Ac3File(c.name).path);
  const auto refs = mvtest::FfmpegDecodeS16(paths, {"-ac", "2"});
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const Ac3Fixture& f = ac3test::Ac3File(c.name);
    ASSERT_GT(f.frames.size(), 10u);
    const std::vector<int16_t>& ref = refs[k];
    ASSERT_FALSE(ref.empty());
    const int64_t step = c.frameDuration;
    const int rate = std::string(c.name).find("44100") != std::string::npos ? 44100 : 48000;
    const Decoded d = FeedBlocks(f.bytes, FrameEnds(f), [&](size_t i) { return int64_t(i) * step; },
                                 Ac3Stream(rate, c.coded));
    ASSERT_EQ(d.sizes.size(), f.frames.size());
    EXPECT_EQ(d.samples.size(), ref.size());
    for (size_t i = 0; i < d.sizes.size(); ++i) {
      EXPECT_EQ(d.sizes[i], 6144) << "frame " << i;
      EXPECT_EQ(d.times[i], int64_t(i) * step) << "frame " << i;
      // The duration is that of the samples, whatever channel count the
      // stream information gives.
      EXPECT_EQ(d.durations[i], c.frameDuration) << "frame " << i;
    }
    // liba52 mixes down at level 1.0 without normalising, ffmpeg normalises:
    // the 5.1 comparison allows one overall gain.
    double gain = 1.0;
    const double snr = c.coded == 6 ? mvtest::SnrDbBestGain(ref, d.samples, &gain)
                                    : mvtest::SnrDb(ref, d.samples);
    EXPECT_GE(snr, 30.0) << "gain " << gain;
    RecordProperty(std::string("snr_") + c.name, std::to_string(snr));
  }
}

TEST_F(Ac3Decoder, BlockSplitAFewBytesIntoAFrameLosesNothing) {
  const Ac3Fixture& f = ac3test::Ac3File("stereo_448k");
  ASSERT_GT(f.frames.size(), 10u);
  const Decoded aligned = FeedBlocks(f.bytes, FrameEnds(f), [](size_t i) { return int64_t(i) * 1000; });
  for (size_t shift : {1u, 3u, 4u, 6u, 7u, 9u}) {
    SCOPED_TRACE(shift);
    // Each block ends `shift` bytes into the next frame; block i holds the
    // first byte of frame i + 1.
    const Decoded split = FeedBlocks(f.bytes, FrameEnds(f, shift), [](size_t i) {
      return int64_t(i) * 1000;
    });
    ASSERT_EQ(split.sizes.size(), aligned.sizes.size());
    EXPECT_EQ(split.samples, aligned.samples);
    EXPECT_EQ(split.untracked, 0);
    // Frame 0 takes block 0's stamp; frame 1 also begins in block 0 and is
    // timed on from frame 0; frame i begins in block i - 1.
    ASSERT_GE(split.times.size(), 3u);
    EXPECT_EQ(split.times[0], 0);
    EXPECT_EQ(split.times[1], 320000);
    for (size_t i = 2; i < split.times.size(); ++i)
      EXPECT_EQ(split.times[i], int64_t(i - 1) * 1000) << "frame " << i;
  }
}

TEST_F(Ac3Decoder, SeekLandingInsideAFrameKeepsTheNextFrameAndItsStamp) {
  const Ac3Fixture& f = ac3test::Ac3File("stereo_48000");
  ASSERT_GT(f.frames.size(), 4u);
  const size_t len = f.frames[0].size();
  // A block that starts mid-frame (no sync in it) and ends 3 bytes into the
  // next frame, as raw file blocks do after a seek.
  std::vector<uint8_t> bytes(f.bytes.begin() + len / 2, f.bytes.end());
  const size_t next = len - len / 2;
  const Decoded d = FeedBlocks(bytes, {next + 3, bytes.size()},
                               [](size_t i) { return int64_t(7000 + i); });
  ASSERT_EQ(d.sizes.size(), f.frames.size() - 1);
  EXPECT_EQ(d.untracked, 0);
  // Frame 1 begins in the first block, frame 2 in the second.
  ASSERT_GE(d.times.size(), 3u);
  EXPECT_EQ(d.times[0], 7000);
  EXPECT_EQ(d.times[1], 7001);
  EXPECT_EQ(d.times[2], 7001 + 320000);
}

TEST_F(Ac3Decoder, TwoFramesInOneBlockAndLeadingGarbage) {
  const Ac3Fixture& f = ac3test::Ac3File("stereo_48000");
  ASSERT_GT(f.frames.size(), 3u);
  std::vector<uint8_t> bytes(37, 0x55);  // garbage
  bytes.insert(bytes.end(), f.frames[0].begin(), f.frames[0].end());
  bytes.insert(bytes.end(), f.frames[1].begin(), f.frames[1].end());
  const size_t firstBlock = bytes.size();
  bytes.insert(bytes.end(), f.frames[2].begin(), f.frames[2].end());
  const Decoded d = FeedBlocks(bytes, {firstBlock, bytes.size()},
                               [](size_t i) { return int64_t(i == 0 ? 5000000 : 9000000); });
  ASSERT_EQ(d.times.size(), 3u);
  EXPECT_EQ(d.times[0], 5000000);
  EXPECT_EQ(d.times[1], 5000000 + 320000);  // the block's stamp was used
  EXPECT_EQ(d.times[2], 9000000);
}

TEST_F(Ac3Decoder, FrameAfterAWholeBlockOfGarbageTakesItsOwnBlocksStamp) {
  const Ac3Fixture& f = ac3test::Ac3File("stereo_48000");
  ASSERT_GT(f.frames.size(), 2u);
  const StreamInfo s = Ac3Stream();
  AC3AudioDecoder dec;
  ASSERT_EQ(dec.Open(&s), 0);
  const std::vector<uint8_t> garbage(100, 0x42);
  ASSERT_EQ(dec.PutData(garbage.data(), 100, 1000), 0);
  ASSERT_EQ(dec.PutData(f.frames[0].data(), int(f.frames[0].size()), 2000), 0);
  MEDIA_FRAME* fr = dec.GetNextSamples();
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->llPTS, 2000);
}

TEST_F(Ac3Decoder, ShortInputWaitsAndResetForgetsEverything) {
  const Ac3Fixture& f = ac3test::Ac3File("stereo_48000");
  ASSERT_GT(f.frames.size(), 3u);
  const StreamInfo s = Ac3Stream();
  AC3AudioDecoder dec;
  ASSERT_EQ(dec.Open(&s), 0);
  // A few bytes of a frame are kept until the rest arrives.
  ASSERT_EQ(dec.PutData(f.frames[0].data(), 5, 100), 0);
  EXPECT_EQ(dec.GetNextSamples(), nullptr);
  EXPECT_EQ(dec.StagedBytes(), 5);
  ASSERT_EQ(dec.PutData(f.frames[0].data() + 5, int(f.frames[0].size() - 5), 200), 0);
  MEDIA_FRAME* fr = dec.GetNextSamples();
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->llPTS, 100);

  // Half a frame, then a reset: the next frame comes from new data only and
  // its stamp is not carried on from before.
  ASSERT_EQ(dec.PutData(f.frames[1].data(), int(f.frames[1].size() / 2), 300), 0);
  EXPECT_EQ(dec.GetNextSamples(), nullptr);
  dec.clear_buffer();
  EXPECT_EQ(dec.StagedBytes(), 0);
  ASSERT_EQ(dec.PutData(f.frames[2].data(), int(f.frames[2].size()), -1), 0);
  fr = dec.GetNextSamples();
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->llPTS, -1);
  EXPECT_EQ(dec.GetNextSamples(), nullptr);
}

TEST_F(Ac3Decoder, NotOpenRefusesData) {
  AC3AudioDecoder dec;
  const uint8_t b[8] = {};
  EXPECT_EQ(dec.PutData(b, 8, 0), -1);
  EXPECT_EQ(dec.GetNextSamples(), nullptr);
}

TEST_F(Ac3Decoder, DamagedStreamsDecodeWithoutOverrun) {
  const Ac3Fixture& f = ac3test::Ac3File("s51_48000");
  ASSERT_GT(f.frames.size(), 10u);
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    // Flip bytes everywhere but in the sync words, so frames are found and
    // their damaged contents reach liba52; and a truncated end.
    const std::vector<uint8_t> bytes = mvtest::DamagedCopy(
        f.bytes, rng, 200, 2000, [](uint8_t b) { return b == 0x0B || b == 0x77; });
    const Decoded d = FeedBlocks(bytes, mvtest::EndsEvery(bytes.size(), 2048),
                                 [](size_t i) { return int64_t(i) * 100; });
    for (int size : d.sizes) EXPECT_EQ(size, 6144);
  }
}

TEST(Ac3Parse, FillsTheCodedLayoutFromTheFirstHeader) {
  const Ac3Fixture& f = ac3test::Ac3File("s51_48000");
  ASSERT_FALSE(f.frames.empty());
  std::vector<uint8_t> block(11, 0);
  block.insert(block.end(), f.frames[0].begin(), f.frames[0].end());
  xAudioInfo info{};
  int bitrate = 0;
  parse_ac3(block.data(), int(block.size()), &info, &bitrate);
  EXPECT_EQ(info.nSampleRate, 48000);
  EXPECT_EQ(info.nChannels, 6);
  EXPECT_EQ(info.nBitsPerSample, 16);
  EXPECT_EQ(info.nBytesPerSecond, 576000);
  EXPECT_EQ(bitrate, 448000);

  // A sync word in the last 6 bytes tells nothing.
  std::vector<uint8_t> tail(40, 0);
  tail.insert(tail.end(), f.frames[0].begin(), f.frames[0].begin() + 6);
  xAudioInfo none{};
  bitrate = 0;
  parse_ac3(tail.data(), int(tail.size()), &none, &bitrate);
  EXPECT_EQ(none.nSampleRate, 0);
  EXPECT_EQ(bitrate, 0);
}
