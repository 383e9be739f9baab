// What the encoders make of the settings they are given.
#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "PortTypes.h"

using namespace enctest;

namespace {

// One table row: the codec as four characters, the sample rate, channels, bitrate and VBR flag
// handed to ReviseAudioParam, and the rate, channels and bitrate it must leave behind.
struct AudioCase {
  const char* codec;
  int rate, channels, bitrate, vbr;
  int wantRate, wantChannels, wantBitrate;
};

class AudioRevision : public testing::TestWithParam<AudioCase> {};

// Each row looks the encoder up by FourCC, requires a ReviseAudioParam hook, and checks that the
// hook returns 1 and rewrites the structure in place. Bits per sample must stay 16 for every codec
// in the table.
TEST_P(AudioRevision, Table) {
  const AudioCase c = GetParam();
  Host host;
  // The codec string is read as exactly four characters, so "AC3 " needs its trailing space.
  const uint32_t fourcc = MakeFourCC(c.codec[0], c.codec[1], c.codec[2], c.codec[3]);
  ENCODER_ITEM item{};
  ASSERT_EQ(EWGetEncoderInfo(fourcc, &item), 1);
  ASSERT_NE(item.ReviseAudioParam, nullptr);
  // The values follow AudioParam's field order: FourCC, rate, channels, 16 bits, VBR flag,
  // bitrate, then 0.
  AudioParam a{fourcc, c.rate, c.channels, 16, c.vbr, c.bitrate, 0};
  ASSERT_EQ(item.ReviseAudioParam(&a), 1);
  EXPECT_EQ(a.nSampleRate, c.wantRate);
  EXPECT_EQ(a.nChannels, c.wantChannels);
  EXPECT_EQ(a.nBitrate, c.wantBitrate);
  EXPECT_EQ(a.nBitsPerSample, 16);
  // Only AC3 rows check the VBR flag. The 22050 Hz mono row asks for VBR 1 and expects it cleared.
  if (fourcc == FourCC("AC3 ")) {
    EXPECT_EQ(a.bVBR, 0);
  }
}

// Among the MP2A rows, 40000 bps is raised to 48000 and 500000 is capped at 384000. Six channels
// come back as 2, 11025 Hz becomes 16000 and 44000 becomes 44100. Among the AC3 rows, 44100 Hz
// becomes 48000 and 100000 bps becomes 96000.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AudioRevision,
    testing::Values(AudioCase{"MP2A", 48000, 2, 192000, 0, 48000, 2, 192000},
                    AudioCase{"MP2A", 48000, 2, 40000, 0, 48000, 2, 48000},
                    AudioCase{"MP2A", 24000, 2, 192000, 0, 24000, 2, 160000},
                    AudioCase{"MP2A", 48000, 2, 500000, 0, 48000, 2, 384000},
                    AudioCase{"MP2A", 48000, 6, 192000, 0, 48000, 2, 192000},
                    AudioCase{"MP2A", 11025, 1, 64000, 0, 16000, 1, 64000},
                    AudioCase{"MP2A", 44000, 2, 128000, 0, 44100, 2, 128000},
                    AudioCase{"AC3 ", 44100, 2, 192000, 0, 48000, 2, 192000},
                    AudioCase{"AC3 ", 44100, 2, 100000, 0, 48000, 2, 96000},
                    AudioCase{"AC3 ", 48000, 2, 500000, 0, 48000, 2, 448000},
                    AudioCase{"AC3 ", 22050, 1, 36000, 1, 48000, 1, 40000},
                    AudioCase{"AC3 ", 48000, 6, 384000, 0, 48000, 2, 384000}));

// A video row: the container FourCC and the picture size, frame rate and bitrate before and after
// ReviseVideoParam on the MP2V encoder.
struct VideoCase {
  const char* container;
  int width, height;
  double fps;
  int bitrate;
  int wantWidth, wantHeight;
  double wantFps;
  int wantBitrate;
};

class VideoRevision : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoRevision, Table) {
  const VideoCase c = GetParam();
  Host host;
  ENCODER_ITEM item{};
  ASSERT_EQ(EWGetEncoderInfo(FourCC("MP2V"), &item), 1);
  ASSERT_NE(item.ReviseVideoParam, nullptr);
  // Rows start from the DVD settings and override only the container and the four video fields, so
  // every other field comes from DvdParam.
  EncodeParam p = DvdParam(true, false);
  // The container FourCC is case-sensitive here. The lowercase "mpg2" row is the only one whose
  // bitrate comes back changed.
  p.dwFileFormat = MakeFourCC(c.container[0], c.container[1], c.container[2], c.container[3]);
  p.video.nWidth = c.width;
  p.video.nHeight = c.height;
  p.video.dFrameRate = c.fps;
  p.video.nBitrate = c.bitrate;
  ASSERT_EQ(item.ReviseVideoParam(&p), 1);
  EXPECT_EQ(p.video.nWidth, c.wantWidth);
  EXPECT_EQ(p.video.nHeight, c.wantHeight);
  // Rates such as 30000/1001 are not exact in binary, so frame rates are compared with
  // EXPECT_DOUBLE_EQ rather than EXPECT_EQ.
  EXPECT_DOUBLE_EQ(p.video.dFrameRate, c.wantFps);
  EXPECT_EQ(p.video.nBitrate, c.wantBitrate);
}

// Rows include 29.97 at 720x576 becoming 25, 25 at 720x480 becoming 30000/1001, and 24.4 becoming
// 24. Odd sizes are trimmed: 641x481 becomes 640x480 and 353x289 becomes 352x288.
INSTANTIATE_TEST_SUITE_P(
    RatesAndSizes, VideoRevision,
    testing::Values(VideoCase{"MPG2", 720, 576, 29.97, 6000000, 720, 576, 25.0, 6000000},
                    VideoCase{"MPG2", 720, 480, 25.0, 6000000, 720, 480, 30000.0 / 1001, 6000000},
                    VideoCase{"MPG2", 352, 288, 24.4, 2000000, 352, 288, 24.0, 2000000},
                    VideoCase{"MPG1", 641, 481, 59.9, 3000000, 640, 480, 60000.0 / 1001, 3000000},
                    VideoCase{"MPG2", 1920, 1080, 23.976, 20000000, 1920, 1080, 24000.0 / 1001, 20000000},
                    VideoCase{"MPG2", 353, 289, 49.0, 2000000, 352, 288, 50.0, 2000000},
                    VideoCase{"MPV ", 720, 576, 25.0, 12000000, 720, 576, 25.0, 12000000},
                    VideoCase{"mpg2", 720, 576, 25.0, 12000000, 720, 576, 25.0, 9878400 - 192000}));

}  // namespace
