// Output geometry: rectangle fitting, resize descriptions, crop clamping and
// what the processor hands out for them.
#include <gtest/gtest.h>

#include <vector>

#include "AVEffect.h"
#include "AudioCompare.h"
#include "FakeDecoders.h"
#include "TestFiles.h"
#include "VideoProcess.h"

// Found by argument lookup for the global record.
static bool operator==(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets failed rectangle checks print their corners.
static std::ostream& operator<<(std::ostream& o, const tagRECT& r) {
  return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {
// Turns the origin-and-size description into left, top, right, bottom corners.
tagRECT RectOf(const IMG_PARAM& p) { return tagRECT{p.x, p.y, p.x + p.cx, p.y + p.cy}; }

struct FitCase {
  const char* name;
  tagRECT rect;
  // cx:cy is the aspect to fit into the rectangle; method picks the layout.
  int cx, cy, method;
  tagRECT want;
};

TEST(ResizeGeometry, ResizeRectTable) {
  // In 720x576, 16:9 at full width is 405 rows, leaving 85-row bars above and below (85..491); in
  // 1280x720, 4:3 at full height is 960 wide, starting at 160. Method 2 keeps 432 = 576 × 3/4
  // rows, 72 each side. A zero aspect part leaves the rectangle alone, and an offset rectangle
  // carries its offset into the result.
  const std::vector<FitCase> cases = {
      {"stretch leaves it", {0, 0, 720, 576}, 16, 9, 0, {0, 0, 720, 576}},
      {"16:9 letter box in 720x576", {0, 0, 720, 576}, 16, 9, 1, {0, 85, 720, 491}},
      {"4:3 pillar box in 1280x720", {0, 0, 1280, 720}, 4, 3, 1, {160, 0, 1120, 720}},
      {"method 4 is fit", {0, 0, 720, 576}, 16, 9, 4, {0, 85, 720, 491}},
      {"unknown method is fit", {0, 0, 720, 576}, 16, 9, 9, {0, 85, 720, 491}},
      {"crop fill leaves it", {0, 0, 720, 576}, 16, 9, 5, {0, 0, 720, 576}},
      {"4:3 widened to 16:9 (integer sizes)", {0, 0, 720, 576}, 4, 3, 2, {0, 72, 720, 504}},
      {"16:9 widened to 4:3", {0, 0, 720, 576}, 16, 9, 3, {0, 18, 720, 558}},
      {"equal aspect unchanged", {0, 0, 400, 300}, 4, 3, 1, {0, 0, 400, 300}},
      {"empty size unchanged", {0, 0, 720, 576}, 0, 9, 1, {0, 0, 720, 576}},
      {"offset rectangle", {10, 20, 730, 596}, 16, 9, 1, {10, 105, 730, 511}},
  };
  for (const FitCase& c : cases) {
    tagRECT r = c.rect;
    ResizeRect(&r, c.cx, c.cy, c.method);
    EXPECT_EQ(r, c.want) << c.name;
  }
  ResizeRect(nullptr, 4, 3, 1);  // ignored
}

struct CalcCase {
  const char* name;
  // ax:ay is the source display aspect (0 for none), w and h the picture size, rect the crop,
  // where an empty one means the whole picture.
  int ax, ay, w, h;
  tagRECT rect;
  int outW, outH, method;
  tagRECT wantSrc, wantDst;
};

TEST(ResizeGeometry, CalcResizeParamTable) {
  // The 720x576 output counts as 1.25 wide per unit of height, narrower than 16:9, so fit keeps
  // 405 rows with 85-row bars and fill keeps 720 × 1.25 / (16/9) ≈ 506 source columns, cutting 107
  // from each side. The 360x576 crop fits as 180 columns from 86 with square pixels and 192 from
  // 80 at 4:3; 640x480 filling 320x120 keeps 240 rows from row 120.
  const std::vector<CalcCase> cases = {
      {"16:9 into 4:3 letter box", 16, 9, 720, 576, {0, 0, 0, 0}, 720, 576, 1, {0, 0, 720, 576}, {0, 85, 720, 491}},
      {"16:9 fill crop cuts the sides", 16, 9, 720, 576, {0, 0, 0, 0}, 720, 576, 5, {107, 0, 613, 576},
       {0, 0, 720, 576}},
      {"stretch", 16, 9, 720, 576, {0, 0, 720, 576}, 352, 288, 0, {0, 0, 720, 576}, {0, 0, 352, 288}},
      {"square crop fitted", 0, 0, 720, 576, {180, 0, 540, 576}, 352, 288, 1, {180, 0, 540, 576},
       {86, 0, 266, 288}},
      {"4:3 crop fitted by display shape", 4, 3, 720, 576, {180, 0, 540, 576}, 352, 288, 1, {180, 0, 540, 576},
       {80, 0, 272, 288}},
      {"fill crop without aspect", 0, 0, 640, 480, {0, 0, 640, 480}, 320, 120, 5, {0, 120, 640, 360},
       {0, 0, 320, 120}},
  };
  for (const CalcCase& c : cases) {
    IMG_PARAM s{}, d{};
    CalcResizeParam(s, d, c.ax, c.ay, c.w, c.h, &c.rect, c.outW, c.outH, c.method);
    EXPECT_EQ(RectOf(s), c.wantSrc) << c.name;
    EXPECT_EQ(RectOf(d), c.wantDst) << c.name;
    // The source description spans the full picture with pitch equal to its width, and the output
    // one the full 8-bit output.
    EXPECT_EQ(s.nWidth, c.w);
    EXPECT_EQ(s.nPitch, c.w);
    EXPECT_EQ(d.nWidth, c.outW);
    EXPECT_EQ(d.nHeight, c.outH);
    EXPECT_EQ(d.nBitCount, 8);
  }
  IMG_PARAM s{}, d{};
  s.x = 7;
  CalcResizeParam(s, d, 4, 3, 720, 576, nullptr, 352, 288, 1);
  EXPECT_EQ(s.x, 7) << "a null rectangle leaves the descriptions";
}

avtest::Painter Gradient() {
  // Luma depends on x, 2y and the picture index and stays within 16..215, so positions and
  // pictures differ and a wrong crop offset shows up in compared bytes.
  return [](MEDIA_FRAME* f, int i) {
    YUVImage& img = f->video.image;
    for (int y = 0; y < img.nHeight; ++y)
      for (int x = 0; x < img.nWidth; ++x) img.pY[y * img.nPitchY + x] = uint8_t(16 + (x + 2 * y + i) % 200);
    for (int y = 0; y < (img.nHeight + 1) / 2; ++y)
      for (int x = 0; x < (img.nWidth + 1) / 2; ++x) {
        img.pU[y * img.nPitchU + x] = uint8_t(60 + (x + y) % 100);
        img.pV[y * img.nPitchV + x] = uint8_t(160 - (x + y) % 100);
      }
  };
}

TEST(VideoProcessor, NoSettingsHandsOutTheSourcesFrame) {
  avtest::FakeVideo source(64, 48, 25, 5);
  // With no resize, rate or effect the processor hands out the source's own frame pointer.
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p->GetFrame(), source.GetFrame());
    p->Forward(1);
  }
  EXPECT_EQ(PCVideoInit(nullptr, nullptr, -1, false), nullptr);
  PCVideoRelease(p);
}

struct CropCase {
  const char* name;
  tagRECT crop;
  // True when the processor must hand out the source's frame unchanged.
  bool passThrough;  // counts as no crop
  int outW, outH;
};

TEST(VideoProcessor, CropClampingTable) {
  // A crop that clamps to the whole picture, or is empty after clamping (left or top outside,
  // right not past left, zero height), counts as none; otherwise it is clipped to the picture, so
  // (−8,−8,32,24) becomes 32x24 from the origin and (40,20,100,100) becomes 24x28.
  const std::vector<CropCase> cases = {
      {"whole picture", {0, 0, 64, 48}, true, 64, 48},
      {"larger than the picture from 0", {0, 0, 100, 100}, true, 64, 48},
      {"left beyond the width", {80, 10, 100, 30}, true, 64, 48},
      {"top beyond the height", {10, 60, 30, 90}, true, 64, 48},
      {"right left of left", {30, 10, 20, 30}, true, 64, 48},
      {"zero height", {10, 10, 40, 10}, true, 64, 48},
      {"negative corner clamped", {-8, -8, 32, 24}, false, 32, 24},
      {"inside", {8, 6, 40, 30}, false, 32, 24},
      {"past the right edge", {40, 20, 100, 100}, false, 24, 28},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    avtest::FakeVideo source(64, 48, 25, 3, {}, Gradient());
    VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
    // The call reports success even when the crop ends up as none.
    EXPECT_EQ(PCSetCropRect(p, &c.crop), 1);
    const xVideoInfo& out = p->GetStreamInfo()->videoInfo;
    EXPECT_EQ(out.nWidth, c.outW);
    EXPECT_EQ(out.nHeight, c.outH);
    const MEDIA_FRAME* f = p->GetFrame();
    ASSERT_NE(f, nullptr);
    if (c.passThrough) {
      EXPECT_EQ(f, source.GetFrame());
    } else {
      // Same-size resampling of the crop copies it exactly.
      ASSERT_EQ(f->video.image.nWidth, c.outW);
      // The source offset uses the clamped corner.
      const int left = std::max(c.crop.left, 0), top = std::max(c.crop.top, 0);
      const YUVImage& s = source.GetFrame()->video.image;
      for (int y = 0; y < c.outH; ++y)
        for (int x = 0; x < c.outW; ++x)
          ASSERT_EQ(f->video.image.pY[y * c.outW + x], s.pY[(y + top) * s.nPitchY + x + left]) << x << "," << y;
      // The first chroma sample comes from half the crop's corner coordinates.
      EXPECT_EQ(f->video.image.pU[0], s.pU[(top / 2) * s.nPitchU + left / 2]);
    }
    PCVideoRelease(p);
  }
  avtest::FakeVideo source(64, 48, 25, 3);
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  // A null rectangle or processor is refused with 0.
  EXPECT_EQ(PCSetCropRect(p, nullptr), 0);
  EXPECT_EQ(PCSetCropRect(nullptr, nullptr), 0);
  PCVideoRelease(p);
}

TEST(VideoProcessor, RowCopyCropMatchesFfmpegsCropFilter) {
  if (!mvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  constexpr int kW = 177, kH = 145;  // odd: the last chroma column and row are half covered
  const std::string dir = mvtest::MakeTempDir("crop");
  const std::string src = dir + "/src.yuv";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=352x288:d=1", "-frames:v", "1", "-vf", "scale=177:145",
                            "-pix_fmt", "yuv420p", "-f", "rawvideo", src}),
            0);
  const std::vector<uint8_t> raw = mvtest::ReadFile(src);
  const size_t cw = (kW + 1) / 2, ch = (kH + 1) / 2;
  ASSERT_EQ(raw.size(), size_t(kW) * kH + 2 * cw * ch);
  // Copies the raw file's planes row by row into the pitched frame, the same picture for every
  // index.
  avtest::FakeVideo source(kW, kH, 25, 2, {}, [&](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    const uint8_t* p = raw.data();
    size_t r = 0;
    for (; r < size_t(kH); ++r, p += kW) memcpy(img.pY + r * size_t(img.nPitchY), p, kW);
    for (r = 0; r < ch; ++r, p += cw) memcpy(img.pU + r * size_t(img.nPitchU), p, cw);
    for (r = 0; r < ch; ++r, p += cw) memcpy(img.pV + r * size_t(img.nPitchV), p, cw);
  });
  // Odd corners and sizes, a one-row strip, a one-column strip at the right edge and crops
  // reaching the bottom-right corner.
  const tagRECT cases[] = {{0, 0, 64, 48},    {8, 6, 40, 30},      {1, 1, 34, 28},   {3, 2, 20, 17},
                           {2, 5, 177, 145},  {100, 80, 177, 145}, {0, 0, 177, 1},   {176, 0, 177, 145},
                           {33, 71, 140, 72}, {5, 7, 150, 100}};
  // ffmpeg crops every rectangle in one run.
  std::vector<std::string> args = {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "177x145", "-i", src};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const tagRECT& r = cases[i];
    // exact=1 keeps ffmpeg from rounding odd offsets and sizes to the chroma grid; each filter,
    // format and file group makes one output.
    args.insert(args.end(), {"-vf",
                             "crop=" + std::to_string(r.right - r.left) + ":" + std::to_string(r.bottom - r.top) + ":" +
                                 std::to_string(r.left) + ":" + std::to_string(r.top) + ":exact=1",
                             "-f", "rawvideo", dir + "/ref" + std::to_string(i) + ".yuv"});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const tagRECT& r = cases[i];
    const int w = r.right - r.left, h = r.bottom - r.top;
    SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << r.left << "," << r.top);
    const std::string ref = dir + "/ref" + std::to_string(i) + ".yuv";
    auto* p = static_cast<VideoProcess*>(PCVideoInit(&source, nullptr, -1, false));
    ASSERT_EQ(PCSetCropRect(p, &r), 1);
    // Called directly to check the row copy alone; the result keeps the source PTS and must match
    // ffmpeg's bytes exactly.
    const MEDIA_FRAME* out = p->MakeCropImage();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->video.image.nWidth, w);
    EXPECT_EQ(out->video.image.nHeight, h);
    EXPECT_EQ(out->llPTS, source.GetFrame()->llPTS);
    EXPECT_TRUE(avtest::Planes(out) == mvtest::ReadFile(ref));
    PCVideoRelease(p);
  }
  // Without a crop rectangle there is nothing to copy.
  auto* p = static_cast<VideoProcess*>(PCVideoInit(&source, nullptr, -1, false));
  EXPECT_EQ(p->MakeCropImage(), nullptr);
  PCVideoRelease(p);
}

TEST(VideoProcessor, CropWithDisplayAspectWidensToSquarePixels) {
  avtest::FakeVideo source(720, 576, 25, 2);
  source.SetAspect(4, 3);
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  const tagRECT crop{0, 0, 360, 288};
  PCSetCropRect(p, &crop);
  // 4:3 over 720x576 makes each pixel 16/15 wide, so the 360-column crop becomes 360 × 16/15 = 384
  // square-pixel columns.
  EXPECT_EQ(p->GetStreamInfo()->videoInfo.nWidth, 384);
  EXPECT_EQ(p->GetStreamInfo()->videoInfo.nHeight, 288);
  const MEDIA_FRAME* f = p->GetFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->video.image.nWidth, 384);
  PCVideoRelease(p);
}

TEST(VideoProcessor, ConstructionGeometry) {
  struct Case {
    const char* name;
    int w, h, ax, ay;
    RESIZE_PARAM rp;
    int outW, outH;
  };
  // A zero target size with method 1 takes the display size: 576 rows at 16:9 are 1024 wide, at
  // 4:3 768, and with no aspect stay 720; the output reports no aspect in each case.
  const std::vector<Case> cases = {
      {"target size", 720, 576, 4, 3, {352, 288, 0, 0}, 352, 288},
      {"display size of 16:9", 720, 576, 16, 9, {0, 0, 0, 1}, 1024, 576},
      {"display size of 4:3", 720, 576, 4, 3, {0, 0, 0, 1}, 768, 576},
      {"no aspect keeps the size", 720, 576, 0, 0, {0, 0, 0, 1}, 720, 576},
  };
  for (const Case& c : cases) {
    avtest::FakeVideo source(c.w, c.h, 25, 2);
    source.SetAspect(c.ax, c.ay);
    VideoDecoder* p = PCVideoInit(&source, &c.rp, -1, false);
    const xVideoInfo& v = p->GetStreamInfo()->videoInfo;
    EXPECT_EQ(v.nWidth, c.outW) << c.name;
    EXPECT_EQ(v.nHeight, c.outH) << c.name;
    EXPECT_EQ(v.nAspectX, 0) << c.name;
    EXPECT_EQ(p->GetFrame()->video.image.nWidth, c.outW) << c.name;
    PCVideoRelease(p);
  }
}

// Luma of the bar rows and the chroma under them, for frames 0..4.
void ExpectBars(VideoDecoder* p, int barRows, int wantY, const char* what) {
  // For five pictures in turn, checks barRows rows at the top and bottom across the full width,
  // and the first chroma column of half as many rows.
  for (int i = 0; i < 5; ++i) {
    const MEDIA_FRAME* f = p->GetFrame();
    ASSERT_NE(f, nullptr);
    const YUVImage& img = f->video.image;
    for (int y = 0; y < barRows; ++y)
      for (int x = 0; x < img.nWidth; ++x) {
        ASSERT_EQ(img.pY[y * img.nPitchY + x], wantY) << what << " frame " << i << " at " << x << "," << y;
        ASSERT_EQ(img.pY[(img.nHeight - 1 - y) * img.nPitchY + x], wantY) << what << " frame " << i;
      }
    for (int y = 0; y < barRows / 2; ++y) ASSERT_EQ(img.pU[y * img.nPitchU], 128) << what;
    p->Forward(1);
  }
}

TEST(VideoProcessor, BarsStayBlackWithBrightness) {
  // 16:9 letter boxed into 720x480 leaves 37 rows above and below (38 with
  // the crop).
  for (const bool crop : {false, true}) {
    for (const int brightness : {-30, 40}) {
      avtest::FakeVideo source(720, 576, 25, 10, {}, Gradient());
      source.SetAspect(16, 9);
      RESIZE_PARAM rp{720, 480, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_FIT};
      VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
      if (crop) {
        const tagRECT r{0, 0, 720, 574};  // the crop path does not clear by itself
        PCSetCropRect(p, &r);
      }
      PCSetVideoBrightness(p, brightness);
      // Brightness may lift the bars along with the picture but must not push them below 16.
      const int want = std::max(16, 16 + brightness);
      ExpectBars(p, 37, want, crop ? "crop" : "resize");
      PCVideoRelease(p);
    }
  }
}

TEST(VideoProcessor, FillCropUsesTheWholeOutput) {
  avtest::FakeVideo source(720, 576, 25, 2, {}, [](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    // Luma is 200 everywhere, so any bar sample shows up as a different value.
    memset(img.pY, 200, size_t(img.nPitchY) * img.nHeight);
    memset(img.pV, 100, size_t(img.nPitchU) * ((img.nHeight + 1) / 2) * 2);
  });
  source.SetAspect(16, 9);
  RESIZE_PARAM rp{720, 480, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_CROP_FILL};
  VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
  const MEDIA_FRAME* f = p->GetFrame();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->video.image.nHeight, 480);
  // Corners and centre of the 720x480 output must all show picture luma; the index takes the pitch
  // to be the width.
  for (int y : {0, 240, 479})
    for (int x : {0, 360, 719}) EXPECT_EQ(f->video.image.pY[y * 720 + x], 200) << "no bars at " << x << "," << y;
  PCVideoRelease(p);
}

TEST(VideoProcessor, PictureSizeChangeMidStream) {
  for (const bool crop : {false, true}) {
    avtest::FakeVideo source(96, 64, 25, 10, {}, Gradient());
    // From picture 3 the source shrinks to 48x32, yet the output must stay 96x64, with
    // deinterlacing on and with or without a crop.
    source.ChangeSizeAt(3, 48, 32);
    RESIZE_PARAM rp{96, 64, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_STRETCH};
    VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
    PCSetVideoDeintelace(p, DEINTERLACE_BLEND_ODD);
    if (crop) {
      const tagRECT r{40, 20, 90, 60};
      PCSetCropRect(p, &r);
    }
    for (int i = 0; i < 8; ++i) {
      const MEDIA_FRAME* f = p->GetFrame();
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->video.image.nWidth, 96);
      EXPECT_EQ(f->video.image.nHeight, 64);
      p->Forward(1);
    }
    PCVideoRelease(p);
  }
}

TEST(VideoProcessor, KeepLastFrameRepeatsWithEffects) {
  avtest::FakeVideo source(16, 16, 25, 3);
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, true);
  PCSetExFilterFlag(p, FILTER_OLD_PHOTO);
  p->Forward(1);
  p->Forward(1);
  const int last = avtest::PaintedIndex(p->GetFrame());
  EXPECT_EQ(last, 2);
  // The source has 3 pictures, so this Forward fails and the source then returns no frame.
  EXPECT_LT(p->Forward(1), 1);
  ASSERT_EQ(source.GetFrame(), nullptr);
  const MEDIA_FRAME* f = p->GetFrame();
  ASSERT_NE(f, nullptr);
  // The processor still returns picture 2, and the filter still moves its chroma off the painted
  // 128.
  EXPECT_EQ(avtest::PaintedIndex(f), 2);
  EXPECT_EQ(f->video.image.pU[0], 116);
  PCVideoRelease(p);
}

}  // namespace

namespace {

TEST(VideoProcessor, ClearingAWidePictureStaysInsideItsPlanes) {
  // Chroma rows of more than 512 bytes: a clear by (height + 1) x pitch / 2
  // would run past the last plane and the frame's spare bytes.
  avtest::FakeVideo source(2400, 6, 25, 2);
  RESIZE_PARAM rp{2400, 10, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_STRETCH};
  VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
  const MEDIA_FRAME* f = p->GetFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->video.image.nHeight, 10);
  // The last byte of the 5-row, 1200-byte-wide chroma plane of the 2400x10 output must be neutral.
  EXPECT_EQ(f->video.image.pU[5 * 1200 - 1], 128);
  PCVideoRelease(p);
}

}  // namespace

namespace {

TEST(VideoProcessor, HostileAspectValuesStayInRange) {
  // Huge and negative aspect parts with each fitting method must still give the 32-wide target
  // size.
  for (const auto& [ax, ay] : {std::pair{INT32_MAX, 1}, std::pair{1, INT32_MAX}, std::pair{-7, 3}}) {
    for (const int method : {1, 2, 3, 5}) {
      avtest::FakeVideo source(64, 48, 25, 2);
      source.SetAspect(ax, ay);
      RESIZE_PARAM rp{32, 24, IMAGE_INTERPOLATION_BILINEAR, method};
      VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
      const tagRECT crop{8, 8, 40, 40};
      PCSetCropRect(p, &crop);
      const MEDIA_FRAME* f = p->GetFrame();
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->video.image.nWidth, 32);
      PCVideoRelease(p);
      // Without a target size the output follows the aspect, within limits.
      VideoDecoder* q = PCVideoInit(&source, nullptr, -1, false);
      PCSetCropRect(q, &crop);
      q->GetFrame();
      PCVideoRelease(q);
    }
  }
}

}  // namespace
