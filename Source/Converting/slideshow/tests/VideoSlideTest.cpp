// The video slideshow over MPEG-2 sources made by ffmpeg: which clip frame
// each output index shows, black before the first clip, rate conversion,
// adding after the start, and a watermark whose header gives no image size.
#include <cstring>

#include "SlideTestSupport.h"

namespace {

using slidetest::SlideFixture;

// Sources are made at this size, so no resize takes place.
constexpr int kW = 160, kH = 128;

VideoSlideParam Show(double rate) {
  VideoSlideParam p{};
  p.nWidth = kW;
  p.nHeight = kH;
  p.dFrameRate = rate;
  p.dwFourCC = FourCC("YV12");
  p.nBitCount = 12;
  return p;
}

VideoProcessParam Clip(double start, double end, double begin, double srcEnd) {
  VideoProcessParam p{};
  p.dStart = start;
  p.dEnd = end;
  p.dSourceBegin = begin;
  p.dSourceEnd = srcEnd;
  return p;
}

bool IsBlack(const MEDIA_FRAME* f) {
  const YUVImage& img = f->video.image;
  for (int y = 0; y < img.nHeight; ++y)
    for (int x = 0; x < img.nWidth; ++x)
      if (img.pY[y * img.nPitchY + x] != 16) return false;
  return true;
}

bool SameLuma(const MEDIA_FRAME* a, const std::vector<uint8_t>& b) {
  const YUVImage& img = a->video.image;
  for (int y = 0; y < img.nHeight; ++y)
    if (memcmp(img.pY + y * img.nPitchY, b.data() + size_t(y) * img.nWidth, size_t(img.nWidth)) != 0) return false;
  return true;
}

std::vector<uint8_t> Luma(const MEDIA_FRAME* f) {
  const YUVImage& img = f->video.image;
  std::vector<uint8_t> out(size_t(img.nWidth) * img.nHeight);
  for (int y = 0; y < img.nHeight; ++y) memcpy(out.data() + size_t(y) * img.nWidth, img.pY + y * img.nPitchY, size_t(img.nWidth));
  return out;
}

class VideoSlideTest : public SlideFixture {};

TEST_F(VideoSlideTest, TwoClipsHoldTheLastFrameBetweenThem) {
  const std::string a = MakeVob("a.vob", "testsrc=s=160x128:r=25:d=5");
  const std::string b = MakeVob("b.vob", "testsrc2=s=160x128:r=25:d=5");
  const mvtest::RawVideo ra = mvtest::FfmpegDecodeVideo(a, kW, kH), rb = mvtest::FfmpegDecodeVideo(b, kW, kH);
  // 5 s at 25 fps gives 125 frames.
  ASSERT_EQ(ra.Count(), 125u);
  const VideoSlideParam show = Show(25);
  VideoDecoder* s = sd.VideoCreate(&show);
  ASSERT_NE(s, nullptr);
  VideoProcessParam pa = Clip(0, 5, 0, 5), pb = Clip(10, 15, 0, 5);
  // Added out of order: the list is kept by clip start.
  ASSERT_EQ(sd.AddVideo(s, mvtest::Wide(b).c_str(), &pb), 1);
  ASSERT_EQ(sd.AddVideo(s, mvtest::Wide(a).c_str(), &pa), 1);
  // The show ends at b's end, 15 s.
  EXPECT_DOUBLE_EQ(s->GetStreamInfo()->videoInfo.dDuration, 15.0);

  struct Expect {
    int index;
    bool second;
    int frame;
  };
  // Index 251 is the second clip's second frame (its first is skipped).
  const Expect table[] = {{0, false, 0},    {1, false, 1},    {60, false, 60}, {124, false, 124},
                          {125, false, 124}, {250, false, 124}, {251, true, 1}, {300, true, 50},
                          {374, true, 124}};
  int index = 0;
  for (const Expect& e : table) {
    while (index < e.index) {
      ASSERT_EQ(s->Forward(1), 1) << index;
      ++index;
    }
    const MEDIA_FRAME* f = s->GetFrame();
    ASSERT_NE(f, nullptr) << e.index;
    const auto best = mvtest::BestMatch(f, e.second ? rb : ra);
    EXPECT_EQ(best.first, e.frame) << "index " << e.index;
    EXPECT_GT(best.second, 30) << "index " << e.index;
    // 25 fps gives 400,000 units per frame.
    EXPECT_EQ(f->llPTS, int64_t(e.index) * 400000) << e.index;
    EXPECT_EQ(f->nDuration, 400000);
  }
  EXPECT_EQ(s->Forward(1), 1);
  EXPECT_EQ(s->GetFrameOffset(), 375);
  // Index 375 is the end index, 15 s × 25.
  EXPECT_EQ(s->Forward(1), 0) << "Next fails at the end index";
  sd.VideoDestroy(s);
}

TEST_F(VideoSlideTest, BlackBeforeALateFirstClipAndNoAddingAfterStart) {
  const std::string a = MakeVob("a.vob", "testsrc=s=160x128:r=25:d=3");
  const VideoSlideParam show = Show(25);
  VideoDecoder* s = sd.VideoCreate(&show);
  ASSERT_NE(s, nullptr);
  VideoProcessParam pa = Clip(2, 0, 0, 0);
  ASSERT_EQ(sd.AddVideo(s, mvtest::Wide(a).c_str(), &pa), 1);
  // An unset end becomes 2 s plus the settled source length.
  EXPECT_NEAR(pa.dEnd, 2 + pa.dSourceEnd, 1e-9);
  // A start of 2 s at 25 fps gives switch index 51, so indices 0 to 50 are black.
  for (int i = 0; i <= 50; ++i) {
    const MEDIA_FRAME* f = s->GetFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(IsBlack(f)) << i;
    if (i == 0) {
      // The first GetFrame already started the show, so this add is refused.
      VideoProcessParam late = Clip(0, 1, 0, 1);
      EXPECT_EQ(sd.AddVideo(s, mvtest::Wide(a).c_str(), &late), 0);
    }
    ASSERT_EQ(s->Forward(1), 1);
  }
  EXPECT_FALSE(IsBlack(s->GetFrame())) << "index 51 shows the clip";
  sd.VideoDestroy(s);
}

TEST_F(VideoSlideTest, SlowerClipRepeatsFramesInAFasterShow) {
  const std::string a = MakeVob("a.vob", "testsrc=s=160x128:r=25:d=3");
  // A 29.97 fps show over a 25 fps source forces rate conversion.
  const VideoSlideParam show = Show(29.97);
  VideoDecoder* s = sd.VideoCreate(&show);
  ASSERT_NE(s, nullptr);
  VideoProcessParam pa = Clip(0, 3, 0, 3);
  ASSERT_EQ(sd.AddVideo(s, mvtest::Wide(a).c_str(), &pa), 1);
  std::vector<uint8_t> last = Luma(s->GetFrame());
  int steps = 0, changes = 0;
  while (s->Forward(1) == 1) {
    const MEDIA_FRAME* f = s->GetFrame();
    ASSERT_NE(f, nullptr);
    if (!SameLuma(f, last)) {
      ++changes;
      last = Luma(f);
    }
    ++steps;
  }
  // round(29.97 x 3) steps show the 75 source frames, each once or twice.
  EXPECT_EQ(steps, 90);
  EXPECT_GE(changes, 72);
  EXPECT_LE(changes, 75);
  sd.VideoDestroy(s);
}

TEST_F(VideoSlideTest, WatermarkWithoutImageSizeIsCopiedWhole) {
  const std::string a = MakeVob("a.vob", "color=c=black:s=160x128:r=25:d=1");
  VideoSlideParam show = Show(25);
  const int w = 16, h = 16;
  auto* bmi = new tagBITMAPINFO{};
  bmi->bmiHeader.biSize = 40;
  bmi->bmiHeader.biWidth = w;
  bmi->bmiHeader.biHeight = h;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = 32;
  // With no image size given, the copy is sized from the dimensions: 16 × 16 × 4 = 1024 bytes.
  bmi->bmiHeader.biSizeImage = 0;  // BI_RGB: left 0
  auto* bits = new uint8_t[size_t(w) * h * 4];
  memset(bits, 0xFF, size_t(w) * h * 4);  // white, opaque
  show.watermark.pbmi = bmi;
  show.watermark.pBits = bits;
  show.watermark.rtPlace = tagRECT{0, 0, w, h};
  show.watermark.nOpacity = 100;
  VideoDecoder* s = sd.VideoCreate(&show);
  ASSERT_NE(s, nullptr);
  VideoProcessParam pa = Clip(0, 1, 0, 1);
  ASSERT_EQ(sd.AddVideo(s, mvtest::Wide(a).c_str(), &pa), 1);
  // The clip keeps its own copy.
  delete[] bits;
  delete bmi;
  const MEDIA_FRAME* f = s->GetFrame();
  ASSERT_NE(f, nullptr);
  const YUVImage& img = f->video.image;
  // Pixel (4,4) is inside the white 16×16 watermark and must be bright; (80,64) shows the black
  // clip.
  EXPECT_GT(img.pY[4 * img.nPitchY + 4], 200);
  EXPECT_LT(img.pY[64 * img.nPitchY + 80], 40);
  sd.VideoDestroy(s);
}

}  // namespace
