/*
 * Creates a real OpenGL view inside a Qt parent widget through the exported EV functions, shows
 * synthetic YUV pictures, and reads the drawn pixels back from a screen grab. Tests cover stretch,
 * fit with a forced aspect, crop-fill, the empty-view background, drawing finished before the show
 * call returns, YV12 data after a header, the crop mask and the movable rectangle frame. Other
 * tests cover a view that was never created and, through the event library's log service, the
 * texture size chosen for each picture size.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <dlfcn.h>

#include <set>
#include <string>

#include "TestFiles.h"
#include "ViewTestSupport.h"

using namespace viewtest;
using mvgui::Near;

namespace {

// Red and blue come back one level short of full after the YUV round trip. kWhite and kGrey are
// the two checkerboard squares.
const QColor kShownRed(254, 0, 0), kShownBlue(0, 0, 254), kWhite(255, 255, 255), kGrey(0xC0, 0xC0, 0xC0);

// How many of the two colours appear in the area (x0..x1) x (y0..y1).
int ColoursSeen(const QImage& shot, int x0, int x1, int y0, int y1, QColor a, QColor b, int tolerance) {
  // A set rather than a counter, so the result is 0, 1 or 2 however many pixels match. The x range
  // stops before x1, but the y range includes y1.
  std::set<int> seen;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y <= y1; ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (Near(c, a, tolerance)) seen.insert(1);
      if (Near(c, b, tolerance)) seen.insert(2);
    }
  return int(seen.size());
}

class ViewDraw : public testing::Test {
 protected:
  void Open(int w, int h) {
    parent_ = MakeParent(w, h);
    const tagRECT r{0, 0, w, h};
    // The view covers the whole parent from its origin.
    view_ = EVCreate(parent_, &r);
    ASSERT_NE(view_, nullptr);
    // Waits for exposure so that later shots see drawn frames.
    WaitExposed(view_);
  }
  void TearDown() override {
    // The view is destroyed before the parent widget it lives in.
    EVDestroy(view_);
    delete parent_;
  }
  // The views draw through OpenGL, which the widget's own grab does not show.
  QImage Shot(const char* name) { return mvgui::Screenshot(parent_, name, false); }

  QWidget* parent_ = nullptr;
  IYv12View* view_ = nullptr;
};

TEST_F(ViewDraw, StretchFillsTheView) {
  Open(400, 300);
  Picture p = RedBlue(720, 576);
  view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
  ASSERT_EQ(EVShowYUVImage(view_, &p.image), 1);
  const QImage shot = Shot("stretch");
  ASSERT_EQ(shot.width(), 400);
  // Rows near the top, middle and bottom, and columns on both sides of the red/blue split.
  // Together they show the picture fills both axes with no border.
  for (int y : {1, 150, 298}) {
    EXPECT_TRUE(Near(shot.pixelColor(2, y), kShownRed)) << y;
    EXPECT_TRUE(Near(shot.pixelColor(190, y), kShownRed)) << y;
    EXPECT_TRUE(Near(shot.pixelColor(210, y), kShownBlue)) << y;
    EXPECT_TRUE(Near(shot.pixelColor(397, y), kShownBlue)) << y;
  }
}

TEST_F(ViewDraw, FitWithWideAspectGivesACentredBand) {
  Open(400, 300);
  Picture p = RedBlue(720, 576);
  // At 16:9 in a 400x300 view, the picture keeps full width 400 and height 400*9/16 = 225, leaving
  // 37.5 rows above and below.
  view_->SetSrcAspectRatio(16, 9);
  EXPECT_EQ(EVSetDisplayResizeMode(view_, IMAGE_RESIZE_FIT), 1);
  EVShowYUVImage(view_, &p.image);
  const QImage shot = Shot("fit-16-9");
  int first = -1, last = -1;
  for (int y = 0; y < shot.height(); ++y)
    if (Near(shot.pixelColor(100, y), kShownRed)) {
      if (first < 0) first = y;
      last = y;
    }
  // 225 rows centred (37.5 .. 262.5), full width.
  EXPECT_NEAR(first, 37, 1);
  EXPECT_NEAR(last, 262, 1);
  EXPECT_TRUE(Near(shot.pixelColor(1, 150), kShownRed));
  EXPECT_TRUE(Near(shot.pixelColor(398, 150), kShownBlue));
  // Outside the band: the checkerboard.
  const QColor above = shot.pixelColor(100, 10);
  EXPECT_TRUE(Near(above, kWhite) || Near(above, kGrey));
}

TEST_F(ViewDraw, CropFillShowsTheMiddleStripes) {
  Open(480, 270);
  // Eight grey stripes of 60 rows; a 4:3 picture in a 16:9 view keeps
  // rows 60..420, stripes 1 to 6.
  Picture p(640, 480);
  for (int i = 0; i < 8; ++i) p.Fill(0, 60 * i, 640, 60 * (i + 1), Yuv{uint8_t(30 + 25 * i), 128, 128});
  // Scaling 640 columns to 480 is a factor of 0.75, so 480 rows become 360. Of those, 270 are
  // shown: 45 view rows, or 60 picture rows, are cut at each end.
  view_->SetDisplayResizeMode(IMAGE_RESIZE_CROP_FILL);
  EVShowYUVImage(view_, &p.image);
  const QImage shot = Shot("crop-fill");
  // Converts video-range luma to full range. Stripe 1 has Y = 55, which gives (55 - 16) * 255 /
  // 219 = 45.
  auto level = [](int i) { return (30 + 25 * i - 16) * 255 / 219; };
  // Column 240 is the middle. Rows 2 and 267 fall inside the first and last visible stripes.
  const int top = shot.pixelColor(240, 2).red(), bottom = shot.pixelColor(240, 267).red();
  EXPECT_NEAR(top, level(1), 3);
  EXPECT_NEAR(bottom, level(6), 3);
  // Stripe 1 spans 60 picture rows = 45 view rows at the top.
  EXPECT_NEAR(shot.pixelColor(240, 40).red(), level(1), 3);
  // Row 50 lies past the 45 view rows of stripe 1, so stripe 2 shows there.
  EXPECT_NEAR(shot.pixelColor(240, 50).red(), level(2), 3);
}

TEST_F(ViewDraw, NoPictureShowsCheckerboardOrBlack) {
  Open(400, 300);
  Picture p = RedBlue(64, 48);
  EVShowYUVImage(view_, &p.image);
  // A null picture clears the view and still reports success.
  EXPECT_EQ(EVShowYUVImage(view_, nullptr), 1);
  QImage shot = Shot("checkerboard");
  // The squares are 8 pixels wide: (3,3) and (11,11) are white, and the two mixed corners are
  // grey.
  EXPECT_TRUE(Near(shot.pixelColor(3, 3), kWhite, 2));
  EXPECT_TRUE(Near(shot.pixelColor(11, 3), kGrey, 2));
  EXPECT_TRUE(Near(shot.pixelColor(11, 11), kWhite, 2));
  EXPECT_TRUE(Near(shot.pixelColor(3, 11), kGrey, 2));
  // Background mode 0 replaces the checkerboard with black.
  EVSetBkMode(view_, 0);
  EXPECT_EQ(EVShowImage(view_, nullptr, nullptr), 1);
  shot = Shot("black");
  EXPECT_TRUE(Near(shot.pixelColor(3, 3), QColor(0, 0, 0), 2));
  EXPECT_TRUE(Near(shot.pixelColor(11, 3), QColor(0, 0, 0), 2));
}

TEST_F(ViewDraw, EachPictureIsDrawnBeforeShowReturns) {
  Open(200, 150);
  Picture red(64, 48), blue(64, 48);
  red.Fill(0, 0, 64, 48, kRed);
  blue.Fill(0, 0, 64, 48, kBlue);
  view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
  EVShowYUVImage(view_, &red.image);
  // Each shot follows its show call directly, so a frame left from the previous call would fail
  // the check.
  EXPECT_TRUE(Near(Shot("first").pixelColor(100, 75), kShownRed));
  EVShowYUVImage(view_, &blue.image);
  EXPECT_TRUE(Near(Shot("second").pixelColor(100, 75), kShownBlue));
}

TEST_F(ViewDraw, YV12BitmapAfterTheHeader) {
  Open(200, 150);
  Picture p(64, 48);
  p.Fill(0, 0, 64, 48, kBlue);
  std::vector<uint8_t> buffer(40);
  tagBITMAPINFOHEADER h{};
  h.biSize = 40, h.biWidth = 64, h.biHeight = 48;
  // Only size and dimensions are set in the header. The planes follow right after the 40 bytes.
  memcpy(buffer.data(), &h, 40);
  buffer.insert(buffer.end(), p.y.begin(), p.y.end());
  buffer.insert(buffer.end(), p.v.begin(), p.v.end());  // V, then U
  buffer.insert(buffer.end(), p.u.begin(), p.u.end());
  view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
  EXPECT_EQ(EVShowImage(view_, reinterpret_cast<tagBITMAPINFO*>(buffer.data()), nullptr), 1);
  EXPECT_TRUE(Near(Shot("yv12").pixelColor(100, 75), kShownBlue));
}

TEST_F(ViewDraw, CropMaskAndDashedFrame) {
  Open(400, 300);
  Picture p = RedBlue(720, 576);
  view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
  EVShowYUVImage(view_, &p.image);
  const QColor full = Shot("before-crop").pixelColor(20, 150);
  // A 720x576 picture stretched to 400x300 scales by 5/9 across and 25/48 down. That gives 180 to
  // 100, 540 to 300, 144 to 75 and 432 to 225.
  tagRECT crop{180, 144, 540, 432};  // view 100..300 x 75..225
  view_->SetCropRect(&crop);
  view_->SetCropMode(1);
  const QImage shot = Shot("crop-mask");
  const QColor dark = shot.pixelColor(20, 150);
  // Outside the crop, the picture is darkened to 30 percent of its unmasked level.
  EXPECT_NEAR(dark.red(), full.red() * 3 / 10, 2);
  EXPECT_NEAR(dark.green(), 0, 2);
  EXPECT_TRUE(Near(shot.pixelColor(150, 150), kShownRed));
  EXPECT_TRUE(Near(shot.pixelColor(250, 150), kShownBlue));
  const QColor darkBlue = shot.pixelColor(380, 20);
  // The top-right corner lies in the blue half. Its blue is compared with the unmasked red, which
  // relies on red and blue being shown at the same level.
  EXPECT_NEAR(darkBlue.blue(), full.red() * 3 / 10, 2);
  // The top edge between the corner and middle handles: dashes of white
  // and black.
  EXPECT_EQ(ColoursSeen(shot, 112, 188, 73, 77, kWhite, QColor(0, 0, 0), 20), 2);
  tagRECT got{};
  view_->GetCropRect(&got);
  // The crop is read back in picture coordinates, not the view coordinates it is drawn in.
  EXPECT_EQ(got.left, 180);
  EXPECT_EQ(got.bottom, 432);
}

TEST_F(ViewDraw, MovableRectangleSwitchesCropModeAndHasItsOwnColours) {
  Open(400, 300);
  Picture p = RedBlue(400, 300);
  view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
  EVShowYUVImage(view_, &p.image);
  view_->SetCropMode(1);
  tagRECT m{40, 40, 160, 120};
  view_->SetMovableRect(&m);
  ASSERT_NE(view_->GetMovableRect(), nullptr);
  EXPECT_EQ(view_->GetMovableRect()->right, 160);
  const QImage shot = Shot("movable");
  // One picture pixel per view pixel, so the top edge sits at row 40. The frame dashes white and a
  // blue that differs from the crop frame's black.
  EXPECT_EQ(ColoursSeen(shot, 52, 92, 38, 42, kWhite, QColor(0, 20, 200), 30), 2);
  view_->SetMovableRect(nullptr);
  EXPECT_EQ(view_->GetMovableRect(), nullptr);
}

TEST(ViewState, BeforeCreateNothingWaits) {
  GLYV12View view;
  unsigned long result = 0;
  // Sends a message to a view that has no window yet. The calls after it must return without
  // blocking.
  view.ProcessWindowMessage(nullptr, 5, 0, (100 << 16) | 200, result, 0);
  view.Update();
  tagRECT crop{1, 1, 1, 1};
  view.GetCropRect(&crop);
  // The crop starts at {1,1,1,1}, so zeros show that GetCropRect overwrote it.
  EXPECT_EQ(crop.left, 0);
  EXPECT_EQ(crop.right, 0);
  EXPECT_EQ(view.IsFullScreen(), 0u);
  EXPECT_EQ(EVShowDib(), 0);
}

// The log's texture line, through the log service of the application folder.
class TextureLog : public ViewDraw {
 protected:
  void SetUp() override {
    // Loads the event library and starts its log on a temporary file. Each byte of the path
    // becomes one wchar_t.
    event_ = dlopen((mvtest::AppDir() + "/event.dylib").c_str(), RTLD_NOW);
    ASSERT_NE(event_, nullptr);
    path_ = mvtest::MakeTempDir("log") + "/view.log";
    auto init = reinterpret_cast<void (*)(const wchar_t*, unsigned, unsigned, unsigned long)>(dlsym(event_, "LogInit"));
    ASSERT_NE(init, nullptr);
    init(std::wstring(path_.begin(), path_.end()).c_str(), 0, 1, 0);
  }
  void TearDown() override {
    ViewDraw::TearDown();
    // Cleared after ViewDraw::TearDown has destroyed the view. LogUninit runs only if the symbol
    // is found.
    view_ = nullptr;
    auto uninit = reinterpret_cast<void (*)()>(dlsym(event_, "LogUninit"));
    if (uninit) uninit();
  }
  std::string LogText() {
    std::string text;
    for (uint8_t b : mvtest::ReadFile(path_))
      if (b >= 32 && b < 127) text += char(b);
    return text;
  }
  void* event_ = nullptr;
  std::string path_;
};

TEST_F(TextureLog, SidesByPictureSize) {
  Open(200, 150);
  Picture small(256, 256), wide(5000, 16), pal(720, 576);
  EVShowYUVImage(view_, &small.image);
  // A 256x256 picture fits a 256 texture, and the 5000x16 picture leaves the width at 256 and logs
  // no TextureSize line. A 720x576 picture grows the texture to 1024x1024, the next power of two
  // above both 720 and 576.
  EXPECT_EQ(AsGL(view_)->TextureWidth(), 256);
  EVShowYUVImage(view_, &wide.image);
  EXPECT_EQ(AsGL(view_)->TextureWidth(), 256);
  EXPECT_EQ(LogText().find("TextureSize"), std::string::npos);
  EVShowYUVImage(view_, &pal.image);
  EXPECT_EQ(AsGL(view_)->TextureWidth(), 1024);
  EXPECT_EQ(AsGL(view_)->TextureHeight(), 1024);
  const std::string log = LogText();
  EXPECT_NE(log.find("TextureSize:(1024x1024) video size:720x576"), std::string::npos) << log;
  EXPECT_NE(log.find("Open GL_MAX_TEXTURE_SIZE: "), std::string::npos);
}

}  // namespace
