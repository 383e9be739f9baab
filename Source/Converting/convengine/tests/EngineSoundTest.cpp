// Sound of several kinds beside a PAL picture, converted into DVD titles:
// 44.1 kHz and 5.1 AC-3, WAV files beside a picture-only file, sound that
// ends before the picture or starts after it.
#include "EngineTestSupport.h"

using namespace convtest;

namespace {

class Sounds : public EngineFixture, public testing::WithParamInterface<SourceCase> {};

TEST_P(Sounds, BecomeDvdTitles) {
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  ConvertToTitle(GetParam());
}

// A picture-only file whose clock starts at 0, like the WAV beside it.
const std::vector<std::string> kPictureOnly =
    Plus(Lavfi("testsrc2=s=720x576:r=25:d=10", ""),
         {"-loglevel", "fatal", "-c:v", "mpeg2video", "-b:v", "2M", "-bf", "0", "-preload", "0", "-f", "vob"});

INSTANTIATE_TEST_SUITE_P(
    Engine, Sounds,
    testing::Values(
        SourceCase{"Ac3At44100", true, false,
                   Plus(Lavfi("testsrc2=s=720x576:r=25:d=10", "sine=f=440:r=44100:d=10"), kVobArgs), {}},
        SourceCase{"Ac3FivePointOne", true, false,
                   Plus(Lavfi("testsrc2=s=720x576:r=25:d=10",
                              "sine=f=440:r=48000:d=10,aformat=channel_layouts=5.1"),
                        kVobArgs),
                   {}},
        SourceCase{"MonoWavBesideVideo", true, false, kPictureOnly,
                   Plus(Lavfi("sine=f=440:r=48000:d=10", ""), {"-ac", "1", "-c:a", "pcm_s16le"})},
        SourceCase{"SoundEndsEarly", true, false,
                   Plus(Lavfi("testsrc2=s=720x576:r=25:d=10", "sine=f=440:r=48000:d=7"), kVobArgs), {}},
        // Compressed WAV sound: the byte rate comes from the PCM frames.
        SourceCase{"ImaAdpcmWavBesideVideo", true, false, kPictureOnly,
                   Plus(Lavfi("sine=f=440:r=48000:d=10", ""), {"-ac", "2", "-c:a", "adpcm_ima_wav"})}),
    [](const testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

// Sound that starts 0.5 s after the picture: a tone at its own 1.5 s and a
// white picture at 2.0 s stay together.
TEST_F(EngineFixture, LateSoundKeepsItsPlace) {
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  Job job;
  job.video = MakeSource(
      "late.vob", {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25:d=10,drawbox=c=white:t=fill:enable='eq(n,50)'",
                   "-itsoffset", "0.5", "-f", "lavfi", "-i",
                   "aevalsrc='if(gte(t,1.5),0.5*sin(2*PI*1000*t),0)':s=48000:d=9.5", "-c:v", "mpeg2video", "-b:v",
                   "2M", "-c:a", "ac3", "-b:a", "192k", "-f", "vob"});
  job.audio = job.video;
  job.output = dir + "/late.mpg";
  job.param = enctest::DvdParam(true, false);
  const JobResult r = Run(job);
  ASSERT_EQ(r.result, 0);
  ExpectDvdTitle(job.output, true, false, 10.0);
  const StreamFacts v = Facts(job.output, "v:0"), a = Facts(job.output, "a:0");
  const int white = enctest::FirstBrightFrame(job.output, 720, 576);
  const int64_t tone = enctest::FirstLoudSample(job.output);
  ASSERT_EQ(white, 50);
  ASSERT_GT(tone, 0);
  EXPECT_NEAR(v.start + white / 25.0, a.start + double(tone) / 48000.0, 1 / 25.0);
}

}  // namespace
