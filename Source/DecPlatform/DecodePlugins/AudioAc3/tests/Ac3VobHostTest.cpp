// AC-3 in DVD VOB files end to end: the program stream demuxer cuts the
// packs, this plug-in decodes, and the PCM matches ffmpeg's of the VOB.
#include <gtest/gtest.h>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "PortTypes.h"

namespace {

struct VobCase {
  const char* name;
  const char* layout;
  const char* bitrate;
};

class Ac3InVob : public ::testing::TestWithParam<VobCase> {
 protected:
  void SetUp() override {
    if (!mvtest::HavePlugin("Spliters/dmpProgramStream"))
      GTEST_SKIP() << "the program stream demuxer is not in the application folder";
    if (!mvtest::HavePlugin("Decoders/avpAudioAc3")) GTEST_SKIP() << "no AC-3 plug-in";
  }
  std::string dir_ = mvtest::MakeTempDir("ac3v");
  mvtest::Hosts hosts_;
};

}  // namespace

TEST_P(Ac3InVob, DecodesLikeFfmpeg) {
  const VobCase& c = GetParam();
  const int channels = std::string(c.layout) == "stereo" ? 2 : 6;
  std::string expr;
  for (int ch = 0; ch < channels; ++ch)
    expr += std::string(ch ? "|" : "") + (ch == 3 ? "0.05" : "0.2") + "*sin(2*PI*" +
            std::to_string(300 + 111 * ch) + "*t)";
  const std::string path = dir_ + "/" + c.name + ".vob";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi",
                            "-i", "aevalsrc=" + expr + ":s=48000:c=" + c.layout, "-t", "1.5",
                            "-c:v", "mpeg2video", "-c:a", "ac3", "-b:a", c.bitrate,
                            "-center_mixlev", "0.707", "-surround_mixlev", "0.707", "-f", "vob",
                            path}),
            0);
  const std::vector<int16_t> ref = mvtest::FfmpegDecodeS16(path, {"-map", "0:a", "-ac", "2"});
  ASSERT_FALSE(ref.empty());

  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
  ASSERT_TRUE(d.opened) << "no demuxer or decoder for the VOB's audio";
  EXPECT_EQ(d.channels, 2);
  ASSERT_FALSE(d.sizes.empty());
  for (int size : d.sizes) EXPECT_EQ(size, 6144);
  EXPECT_EQ(d.samples.size(), ref.size());
  // Frames follow each other 32 ms apart from the first stamped one.
  for (size_t i = 1; i < d.times.size(); ++i) {
    EXPECT_EQ(d.durations[i], 320000);
    EXPECT_NEAR(double(d.times[i] - d.times[i - 1]), 320000.0, 1000.0) << i;
  }
  const double snr = channels == 2 ? mvtest::SnrDb(ref, d.samples)
                                   : mvtest::SnrDbBestGain(ref, d.samples);
  EXPECT_GE(snr, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ac3InVob,
                         ::testing::Values(VobCase{"stereo", "stereo", "192k"},
                                           VobCase{"surround", "5.1", "448k"}),
                         [](const auto& info) { return std::string(info.param.name); });
