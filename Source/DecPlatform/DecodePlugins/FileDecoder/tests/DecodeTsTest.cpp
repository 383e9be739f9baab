// An MPEG-2 transport stream made by ffmpeg, through the decode front: every
// picture of the video decoder object against ffmpeg's own decode.
#include "DecodeTestSupport.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;

// Builds a two-second MPEG-2 and AC-3 transport stream once per test, which the test decodes and
// compares with ffmpeg's decode of the same file.
class TransportStreamDecode : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // A fatal failure in the base SetUp, such as the front not loading, leaves nothing to set up.
    if (HasFatalFailure()) return;
    // Need records the missing plug-in in `missing` and no media is made; the test body then skips
    // on that name.
    if (!Need({"Spliters/dmpTransportStream", "Decoders/avpVideoMpeg"})) return;
    path = dir + "/recording.ts";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg2video",
                              "-g", "12", "-bf", "2", "-b:v", "800k", "-c:a", "ac3", "-b:a", "128k", "-ac",
                              "2", "-f", "mpegts", path}),
              0);
    wpath = mvtest::WidePath(path);
  }
  std::string path;
  std::wstring wpath;
};

}  // namespace

TEST_F(TransportStreamDecode, EveryPictureMatchesFfmpegsDecodeUpToTheLast) {
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  const mvtest::RawVideo reference = mvtest::FfmpegDecodeVideo(path, kWidth, kHeight);
  ASSERT_GT(reference.Count(), 0u);
  VideoDecoder* d = front.VDInit(wpath.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  size_t count = 0;
  // Forward(1) answers 1 when it moved on one picture; any other answer ends the walk.
  for (MEDIA_FRAME* f = d->GetFrame(); f; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr) {
    ASSERT_LT(count, reference.Count()) << "more pictures than ffmpeg decodes";
    EXPECT_GE(mvtest::PicturePsnr(f, reference, count), 40.0) << "picture " << count;
    ++count;
  }
  // An equal count shows that no picture is dropped before the last one.
  EXPECT_EQ(count, reference.Count());
  front.VDRelease(d);
}
