// MP4 and QuickTime files end to end: the hosts find this plug-in, MPEG-2
// video in MP4 decodes through the decode front to ffmpeg's pictures, and
// AC-3 sound decodes to ffmpeg's samples.
#include "DecodeTestSupport.h"
#include "PortTypes.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;

class Mp4Decode : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (HasFatalFailure()) return;
    if (!Need({"Spliters/dmpIsoMedia", "Decoders/avpVideoMpeg", "Decoders/avpAudioAc3"})) return;
    path = dir + "/clip.mp4";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg2video",
                              "-g", "12", "-b:v", "800k", "-c:a", "ac3", "-b:a", "128k", "-ac", "2", path}),
              0);
    wpath = mvtest::WidePath(path);
  }

  std::string path;
  std::wstring wpath;
};

#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

TEST_F(Mp4Decode, MediaInfoNamesThisPlugin) {
  SKIP_UNLESS_READY();
  MEDIA_FILE_INFO* info = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->nProgramCount, 1);
  const ProgramInfo& p = info->pPrograms[0];
  ASSERT_EQ(p.nVideoCount, 1);
  ASSERT_EQ(p.nAudioCount, 1);
  EXPECT_EQ(p.pVideoStreams[0].dwFourCC, FourCC("MP2V"));
  EXPECT_EQ(p.pVideoStreams[0].videoInfo.nWidth, kWidth);
  EXPECT_EQ(p.pAudioStreams[0].dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(p.pAudioStreams[0].audioInfo.nSampleRate, 48000);
  front.ReleaseMediaInfo(info);
}

TEST_F(Mp4Decode, EveryPictureMatchesFfmpegsDecode) {
  SKIP_UNLESS_READY();
  const mvtest::RawVideo reference = mvtest::FfmpegDecodeVideo(path, kWidth, kHeight);
  ASSERT_GT(reference.Count(), 0u);
  EXPECT_EQ(mvtest::ExpectEveryPictureMatches(front, wpath, reference), reference.Count());
}

TEST_F(Mp4Decode, Ac3SoundMatchesFfmpegsDecode) {
  SKIP_UNLESS_READY();
  mvtest::Hosts hosts;
  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
  ASSERT_TRUE(d.opened);
  // Edit lists are not applied: the reference keeps the encoder's priming too.
  const std::string out = path + ".ref.s16";
  ASSERT_EQ(mvtest::Ffmpeg({"-ignore_editlist", "1", "-i", path, "-ac", "2", "-f", "s16le", out}), 0);
  const std::vector<int16_t> ref = mvtest::BytesToS16(mvtest::ReadFile(out));
  ASSERT_FALSE(ref.empty());
  EXPECT_GE(mvtest::SnrDb(ref, d.samples), 30.0);
}

}  // namespace

namespace {

// QuickTime sound through the hosts and the PCM plug-in.
TEST(Mp4DecodeSound, QuickTimeSoundMatchesFfmpegsDecode) {
  if (!mvtest::HavePlugin("Spliters/dmpIsoMedia") || !mvtest::HavePlugin("Decoders/avpAudioPcm"))
    GTEST_SKIP() << "the plug-ins are not in the application folder";
  mvtest::Hosts hosts;
  const std::string dir = mvtest::MakeTempDir("movs");
  for (const char* codec : {"pcm_s16be", "pcm_u8", "adpcm_ima_qt"}) {
    SCOPED_TRACE(codec);
    const std::string path = dir + "/" + codec + ".mov";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2",
                              "-c:a", codec, path}),
              0);
    const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
    ASSERT_TRUE(d.opened);
    const std::string out = path + ".ref.s16";
    ASSERT_EQ(mvtest::Ffmpeg({"-ignore_editlist", "1", "-i", path, "-ac", "2", "-f", "s16le", out}), 0);
    const std::vector<int16_t> ref = mvtest::BytesToS16(mvtest::ReadFile(out));
    EXPECT_NEAR(double(d.samples.size()), double(ref.size()), ref.size() * 0.01);
    EXPECT_GE(mvtest::SnrDb(ref, d.samples), 30.0);
  }
}

}  // namespace
