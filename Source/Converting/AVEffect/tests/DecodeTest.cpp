// Through the decode front, against ffmpeg's own filters on the same files:
// crop and bilinear scale, fitted bars, and re-timing of a real stream.
#include <cmath>
#include <memory>

#include "AVEffect.h"
#include "DecodeTestSupport.h"
#include "StreamClock.h"

namespace {

// Luma PSNR (dB) of a picture against plane data of the same size.
double LumaPsnr(const MEDIA_FRAME* f, const uint8_t* ref, int x0, int x1, int refPitch) {
  // Walks every row but only columns x0 to x1, matching them against reference columns 0 to x1 −
  // x0, so the reference may hold just the compared strip; the mean squared error over those
  // samples becomes 10·log10(255² / MSE), e.g. an MSE of 4 gives about 42.1 dB.
  const YUVImage& img = f->video.image;
  double sum = 0;
  size_t n = 0;
  for (int y = 0; y < img.nHeight; ++y)
    for (int x = x0; x < x1; ++x) {
      const double d = double(img.pY[y * img.nPitchY + x]) - ref[y * refPitch + x - x0];
      sum += d * d;
      ++n;
    }
  // Identical samples would make the ratio infinite, so they score 99 dB, the same value the tests
  // start their worst-case minimum from.
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Tests here need the program-stream splitter and the MPEG video decoder; each test body checks
// `missing` before it makes or opens any file.
class EffectsOnFiles : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // After a fatal failure in the base setup the fixture is not usable, so the component check is
    // skipped.
    if (HasFatalFailure()) return;
    Need({"Spliters/dmpProgramStream", "Decoders/avpVideoMpeg"});
  }
  std::string MakeBlurred() {
    // 0.6 s at 25 fps gives 15 MPEG-2 pictures of 720x576 flagged 4:3, with a key picture every
    // 12; the blur limits fine detail, so two bilinear scalers differ little in PSNR.
    const std::string path = dir + "/blur.vob";
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25,gblur=sigma=2", "-t", "0.6", "-c:v",
                              "mpeg2video", "-q:v", "2", "-g", "12", "-aspect", "4:3", "-f", "vob", path}),
              0);
    return path;
  }
  VideoDecoder* Open(const std::string& path) {
    const std::wstring w = mvtest::WidePath(path);
    return front.VDInit(w.c_str(), nullptr, nullptr, 0);
  }
};

#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

TEST_F(EffectsOnFiles, CropAndBilinearScaleMatchFfmpeg) {
  SKIP_UNLESS_READY();
  const std::string path = MakeBlurred();
  // ffmpeg's reference: the same 480x400 window at (100,60), bilinearly scaled to 352x288 and
  // written as raw yuv420p.
  const mvtest::RawVideo ref = [&] {
    mvtest::RawVideo r;
    r.width = 352;
    r.height = 288;
    const std::string out = path + ".crop.yuv";
    EXPECT_EQ(mvtest::Ffmpeg({"-i", path, "-vf", "crop=480:400:100:60,scale=352:288:flags=bilinear", "-f",
                              "rawvideo", "-pix_fmt", "yuv420p", out}),
              0);
    r.bytes = mvtest::ReadFile(out);
    return r;
  }();
  // 0.6 s × 25 fps = 15 pictures; any other count means the reference encode or decode went wrong.
  ASSERT_EQ(ref.Count(), 15u);
  VideoDecoder* dec = Open(path);
  ASSERT_NE(dec, nullptr);
  // Stretch maps the crop onto the whole output, as ffmpeg's scale does, so no bars appear.
  RESIZE_PARAM rp{352, 288, IMAGE_INTERPOLATION_DEFAULT, IMAGE_RESIZE_STRETCH};
  VideoDecoder* p = PCVideoInit(dec, &rp, -1, false);
  // The rectangle is left, top, right, bottom: 100 + 480 = 580 and 60 + 400 = 460 give ffmpeg's
  // window.
  const tagRECT crop{100, 60, 580, 460};
  PCSetCropRect(p, &crop);
  size_t i = 0;
  double worst = 99;
  for (; i < ref.Count(); ++i) {
    const MEDIA_FRAME* f = p->GetFrame();
    ASSERT_NE(f, nullptr) << i;
    ASSERT_EQ(f->video.image.nWidth, 352);
    ASSERT_EQ(f->video.image.nHeight, 288);
    const double psnr = LumaPsnr(f, ref.Frame(i), 0, 352, 352);
    worst = std::min(worst, psnr);
    EXPECT_GE(psnr, 35.0) << "frame " << i;
    if (p->Forward(1) < 1) break;
  }
  // Checking all 15 pictures ends with i at 14 (Forward failing after the last) or 15; anything
  // less means the stream stopped early.
  EXPECT_GE(i, ref.Count() - 1);
  printf("crop + bilinear scale against ffmpeg: worst luma PSNR %.1f dB\n", worst);
  PCVideoRelease(p);
  front.VDRelease(dec);
}

TEST_F(EffectsOnFiles, FittedBarsAreBlackWhereTheGeometryPutsThem) {
  SKIP_UNLESS_READY();
  const std::string path = MakeBlurred();
  VideoDecoder* dec = Open(path);
  ASSERT_NE(dec, nullptr);
  const xVideoInfo& v = dec->GetStreamInfo()->videoInfo;
  // The crop's display shape decides the picture's columns.
  int left = 86, right = 266;
  // Square pixels: the 360x576 crop fitted into 288 rows is 180 wide, starting at (352 − 180) / 2
  // = 86. At 4:3 over 720x576 each pixel is 16/15 wide, so the crop shows as 384x576, fits as
  // 192x288 and starts at 80.
  if (v.nAspectX == 4 && v.nAspectY == 3) {
    left = 80;
    right = 272;
  } else {
    // Only an unknown aspect (a zero part) may use the square-pixel columns; any other stated
    // aspect fails here.
    ASSERT_EQ(v.nAspectX * v.nAspectY, 0) << "unexpected aspect " << v.nAspectX << ":" << v.nAspectY;
  }
  RESIZE_PARAM rp{352, 288, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_FIT};
  VideoDecoder* p = PCVideoInit(dec, &rp, -1, false);
  const tagRECT crop{180, 0, 540, 576};
  PCSetCropRect(p, &crop);
  mvtest::RawVideo ref;
  // The reference holds only the picture between the bars, scaled by ffmpeg to the same width.
  ref.width = right - left;
  ref.height = 288;
  const std::string out = path + ".fit.yuv";
  ASSERT_EQ(mvtest::Ffmpeg({"-i", path, "-vf",
                            "crop=360:576:180:0,scale=" + std::to_string(ref.width) + ":288:flags=bilinear", "-f",
                            "rawvideo", "-pix_fmt", "yuv420p", out}),
            0);
  ref.bytes = mvtest::ReadFile(out);
  ASSERT_GE(ref.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const MEDIA_FRAME* f = p->GetFrame();
    ASSERT_NE(f, nullptr);
    const YUVImage& img = f->video.image;
    for (int y = 0; y < 288; ++y)
      for (int x = 0; x < 352; ++x)
        if (x < left || x >= right) {
          // Every luma sample outside the picture columns must be video black.
          ASSERT_EQ(img.pY[y * img.nPitchY + x], 16) << x << "," << y;
        }
    // Chroma is half size both ways, so the bar columns halve too (40 and 136 at 4:3).
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 176; ++x)
        if (x < left / 2 || x >= right / 2) {
          ASSERT_EQ(img.pU[y * img.nPitchU + x], 128) << x << "," << y;
          ASSERT_EQ(img.pV[y * img.nPitchV + x], 128) << x << "," << y;
        }
    EXPECT_GE(LumaPsnr(f, ref.Frame(i), left, right, ref.width), 35.0) << "frame " << i;
    p->Forward(1);
  }
  PCVideoRelease(p);
  front.VDRelease(dec);
}

class RetimedFile : public EffectsOnFiles {
 protected:
  void SetUp() override {
    EffectsOnFiles::SetUp();
    // With components missing the test body skips, so no file is made.
    if (HasFatalFailure() || !missing.empty()) return;
    path = dir + "/ten.vob";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=96x64:r=25:d=10", "-c:v", "mpeg2video", "-q:v", "3",
                              "-g", "12", "-f", "vob", path}),
              0);
    ref = mvtest::FfmpegDecodeVideo(path, 96, 64);
    ASSERT_EQ(ref.Count(), 250u);
  }
  // Whether the picture is nearer reference k than its neighbours.
  bool Shows(const MEDIA_FRAME* f, int k) const {
    // A tie with a neighbour counts as not showing k; neighbours outside the reference range are
    // not compared.
    const double at = mvtest::PicturePsnr(f, ref, size_t(k));
    for (int j : {k - 1, k + 1})
      if (j >= 0 && j < int(ref.Count()) && mvtest::PicturePsnr(f, ref, size_t(j)) >= at) return false;
    return true;
  }
  // The first picture's place on the output clock (seconds): the stream's
  // start may lie a frame before it.
  static double FirstPictureTime(VideoDecoder* dec) {
    // Reads the decoder's current frame, so it must run before the stream is advanced; the PTS,
    // moved by the stream's clock shift, becomes seconds, and a missing frame or stamp counts as
    // 0.
    const MEDIA_FRAME* f = dec->GetFrame();
    if (!f || f->llPTS == kNoTime) return 0;
    const double t = double(f->llPTS + StreamClockShift(dec->GetStreamInfo())) / kUnitsPerSecond;
    EXPECT_LT(std::fabs(t), 0.1) << "the first picture starts the clock";
    return t;
  }
  // The first source picture at or after output time t (seconds), given the
  // first picture's place on the clock.
  static int FirstAtOrAfter(double t, double first) {
    // Source pictures are 1/25 s apart from first; the 1e-6 keeps a product such as 10 + 2e-15 at
    // 10 instead of 11, and times before the first picture give 0.
    return std::max(0, int(std::ceil((t - first) * 25 - 1e-6)));
  }

  std::string path;
  mvtest::RawVideo ref;
};

TEST_F(RetimedFile, To2997ShowsTheFirstFrameAtOrAfterEachStep) {
  SKIP_UNLESS_READY();
  VideoDecoder* dec = Open(path);
  ASSERT_NE(dec, nullptr);
  const double first = FirstPictureTime(dec);
  // 30000/1001 ≈ 29.97 output pictures per second over 10 s gives about 300.
  const double rate = 30000.0 / 1001;
  VideoDecoder* even = PEVideoCreate(dec, rate);
  ASSERT_NE(even, nullptr);
  int count = 0, misses = 0;
  for (;; ++count) {
    const MEDIA_FRAME* f = even->GetFrame();
    if (!f) break;
    // Output times past the last source time still show picture 249.
    const int k = std::min(FirstAtOrAfter(count / rate, first), 249);
    if (!Shows(f, k)) ++misses;
    // The failed Forward follows a picture that was already checked, so that picture still counts.
    if (even->Forward(1) < 1) {
      ++count;
      break;
    }
  }
  EXPECT_NEAR(count, 300, 1);
  EXPECT_LE(misses, 3) << "pictures not the first at or after their time";
  // A seek lands on the output grid near the time asked for (how near is the
  // file decoder's seek) and shows the picture of the time reached.
  const double reached = even->Seek(4.0, 1);
  // The reached time must be a whole number of output steps, e.g. step 120 is 120 × 1001 / 30000 =
  // 4.004 s.
  EXPECT_NEAR(reached * rate, std::round(reached * rate), 1e-4);
  EXPECT_NEAR(reached, 4.0, 0.6);
  const MEDIA_FRAME* f = even->GetFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llPTS, std::llround(reached * kUnitsPerSecond));
  const int k = mvtest::BestMatch(f, ref).first;
  EXPECT_NEAR(double(k) / 25 + first, reached, 0.5 / 25 + 1e-6) << "the picture of the time reached";
  PEVideoDestroy(even);
  front.VDRelease(dec);
}

TEST_F(RetimedFile, To125ThroughTheProcessorSkipsEverySecond) {
  SKIP_UNLESS_READY();
  VideoDecoder* dec = Open(path);
  ASSERT_NE(dec, nullptr);
  const double first = FirstPictureTime(dec);
  // No resize; 12.5 fps halves the 25 fps source, so output n at n / 12.5 s maps to source picture
  // 2n and 10 s gives 125 pictures.
  VideoDecoder* p = PCVideoInit(dec, nullptr, 12.5, false);
  int count = 0;
  // The 200 cap ends the loop even if the processor never stops.
  for (; count < 200; ++count) {
    const MEDIA_FRAME* f = p->GetFrame();
    if (!f) break;
    if (count < 20) {
      EXPECT_TRUE(Shows(f, FirstAtOrAfter(count / 12.5, first))) << count;
    }
    if (p->Forward(1) < 1) {
      ++count;
      break;
    }
  }
  EXPECT_NEAR(count, 125, 1);
  PCVideoRelease(p);
  front.VDRelease(dec);
}

}  // namespace
