// The preview player's exports: what a null handle gives, view ids, the
// display style key, effect handles per view, single steps and volume.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <string>
#include <vector>

#include "ClipScreen.h"
#include "ConfigApi.h"
#include "DecodeFront/DecodeFront.h"
#include "EventApplication.h"
#include "MsgEvent.h"
#include "GuiTestSupport.h"
#include "PlayerTestScene.h"
#include "TestFiles.h"

namespace {

using playerscene::Wide;

TEST(ClipScreenExports, NullHandleGivesNothing) {
  DVPDestroy(nullptr);
  EXPECT_EQ(DVPCreateView(nullptr, nullptr, nullptr, 0), 0u);
  DVPDestroyView(nullptr, 11);
  DVPSetDecoder(nullptr, nullptr, nullptr);
  DVPSetPlayTime(nullptr, 1, 2);
  EXPECT_EQ(DVPGetMovieLength(nullptr), 0.0);
  EXPECT_EQ(DVPPlay(nullptr), 0);
  DVPStop(nullptr);
  DVPPause(nullptr);
  DVPResume(nullptr);
  DVPSeek(nullptr, 1, 1);
  DVPForward(nullptr);
  EXPECT_EQ(DVPGetPlayedTime(nullptr), 0.0);
  EXPECT_EQ(DVPIsActivate(nullptr), 0);
  DVPUpdate(nullptr);
  DVPSetCallBack(nullptr, nullptr);
  EXPECT_EQ(DVPSetVolume(nullptr, 50), 0);
  EXPECT_EQ(DVPSendCommand(nullptr, 2050, nullptr, nullptr), 0);
  EXPECT_EQ(DVPSetDisplayResizeMode(nullptr, 11, IMAGE_RESIZE_STRETCH), 0);
  EXPECT_EQ(DVPGetDisplayResizeMode(nullptr, 11), 1);
  DVPSetBkMode(nullptr, 11, 1);
  DVPSetCropEditStyle(nullptr, 11, 1);
  tagRECT rect{1, 2, 3, 4};
  DVPSetCropRect(nullptr, 11, &rect);
  DVPGetCropRect(nullptr, 11, &rect);
  EXPECT_EQ(rect.right, 3);
  DVPSetMovableRect(nullptr, 11, &rect);
  EXPECT_EQ(DVPGetMovableRect(nullptr, 11), nullptr);
  EXPECT_EQ(DVPGetVideoDataProcessHandle(nullptr, 11), nullptr);
  EXPECT_EQ(DVPGetPlayerHwnd(nullptr, 11), nullptr);
}

TEST(ClipScreenExports, SnapshotWithoutPlayer) {
  const std::string path = mvtest::MakeTempDir("dvpsnap") + "/s.bmp";
  std::vector<uint8_t> y(8 * 8, 128), c(4 * 4, 128);
  YUVImage image{};
  image.pY = y.data(), image.pU = c.data(), image.pV = c.data();
  image.nWidth = image.nHeight = 8, image.nPitchY = 8, image.nPitchU = image.nPitchV = 4;
  EXPECT_EQ(DVPSendCommand(nullptr, 257, &image, const_cast<char*>(path.c_str())), 0);
  EXPECT_EQ(mvtest::ReadFile(path).size(), size_t(54 + 8 * 8 * 3));
}

class ClipScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(DecLibInit(0), 0);
    s_dir = new std::string(mvtest::MakeTempDir("clip"));
    s_vob = new std::string(playertest::MakeAvVob(*s_dir, "av.vob"));
    s_rb = new std::string(*s_dir + "/rb.vob");
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=360x576:d=2:r=25,pad=720:576:0:0:blue", "-f",
                              "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-aspect", "16:9",
                              "-c:v", "mpeg2video", "-q:v", "2", "-c:a", "ac3", "-f", "vob", *s_rb}),
              0);
  }
  void SetUp() override {
    window.setGeometry(40, 40, 640, 360);
    window.show();
    ASSERT_TRUE(mvgui::WaitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    player = DVPCreate();
  }
  void TearDown() override {
    DVPDestroy(player);
    VDRelease(video);
    ADRelease(audio);
    playerscene::SettleThreads();
  }
  unsigned View(int left, int aspect = 0) {
    const tagRECT rect{left, 0, left + 320, 180};
    return DVPCreateView(player, &window, &rect, aspect);
  }
  void Open(const std::string& path) {
    const std::wstring w = Wide(path);
    video = VDInit(w.c_str(), nullptr, nullptr, 0);
    audio = ADInit(w.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    DVPSetDecoder(player, video, audio);
  }

  static std::string* s_dir;
  static std::string* s_vob;
  static std::string* s_rb;
  QWidget window;
  DVPHANDLE player = nullptr;
  VideoDecoder* video = nullptr;
  AudioDecoder* audio = nullptr;
};
std::string* ClipScreen::s_dir;
std::string* ClipScreen::s_vob;
std::string* ClipScreen::s_rb;

TEST_F(ClipScreen, IdsStartAtElevenAndAreNeverReused) {
  EXPECT_EQ(View(0), 11u);
  EXPECT_EQ(View(320), 12u);
  DVPDestroyView(player, 11);
  EXPECT_EQ(DVPGetPlayerHwnd(player, 11), nullptr);
  EXPECT_NE(DVPGetPlayerHwnd(player, 12), nullptr);
  EXPECT_EQ(View(0), 13u);
  DVPDestroyView(player, 99);
  EXPECT_EQ(DVPGetDisplayResizeMode(player, 99), -1);
  EXPECT_EQ(DVPSetDisplayResizeMode(player, 99, IMAGE_RESIZE_STRETCH), 1);
  EXPECT_EQ(DVPSetDisplayResizeMode(player, 12, IMAGE_RESIZE_STRETCH), 1);
  EXPECT_EQ(DVPGetDisplayResizeMode(player, 12), int(IMAGE_RESIZE_STRETCH));
}

TEST_F(ClipScreen, FirstViewWritesTheDisplayStyle) {
  const std::string file = *s_dir + "/config.xml";
  ASSERT_EQ(InitGlobalConfig(Wide(file).c_str(), L"Configures", L"1.0", 0), 1);
  int style = -1;
  EXPECT_EQ(gGetConfigInt(L"/System/DisplayStyle", &style), 0);
  ASSERT_EQ(View(0), 11u);
  EXPECT_EQ(gGetConfigInt(L"/System/DisplayStyle", &style), 1);
  EXPECT_EQ(style, 0);
  EXPECT_EQ(gConfigFlush(), 1);
  EXPECT_EQ(mvtest::RunAndCapture({"xmllint", "--xpath", "string(//System/DisplayStyle)", file}), "0\n");
  // A set value is read and kept.
  ASSERT_EQ(gSetConfigInt(L"/System/DisplayStyle", 2), 1);
  ASSERT_EQ(View(320), 12u);
  EXPECT_EQ(gGetConfigInt(L"/System/DisplayStyle", &style), 1);
  EXPECT_EQ(style, 2);
  ShutdownGlobalConfig();
}

// Views first, decoder second: flag 0 shows the stored size, flag 1 the
// picture corrected to 16:9.
TEST_F(ClipScreen, AspectFlagDecidesThePictureSize) {
  const unsigned plain = View(0, 0), wide = View(320, 1);
  Open(*s_rb);
  VideoDecoder* a = DVPGetVideoDataProcessHandle(player, plain);
  VideoDecoder* b = DVPGetVideoDataProcessHandle(player, wide);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const MEDIA_FRAME* fa = a->GetFrame();
  const MEDIA_FRAME* fb = b->GetFrame();
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fa->video.image.nWidth, 720);
  EXPECT_EQ(fa->video.image.nHeight, 576);
  const double ratio = double(fb->video.image.nWidth) / fb->video.image.nHeight;
  printf("corrected picture %dx%d\n", fb->video.image.nWidth, fb->video.image.nHeight);
  EXPECT_NEAR(ratio, 16.0 / 9.0, 0.02);
  DVPUpdate(player);
  const QImage shot = mvgui::Screenshot(&window, "dvp-two-views");
  ASSERT_GE(shot.width(), 640);
  // Each 320x180 view is a 16:9 band filled by the picture, its red-blue
  // border at the centre.
  const QColor red(255, 0, 0), blue(0, 0, 255);
  for (int left : {0, 320}) {
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(left + 150, 90), red, 40)) << left;
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(left + 170, 90), blue, 40)) << left;
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(left + 4, 4), red, 40)) << left;
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(left + 315, 175), blue, 40)) << left;
  }
}

TEST_F(ClipScreen, SetDecoderWhilePlayingKeepsTheHandles) {
  const unsigned id = View(0, 1);
  Open(*s_vob);
  VideoDecoder* before = DVPGetVideoDataProcessHandle(player, id);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(DVPPlay(player), 0);
  DVPSetDecoder(player, nullptr, nullptr);
  EXPECT_EQ(DVPGetVideoDataProcessHandle(player, id), before);
  EXPECT_EQ(DVPIsActivate(player), 1);
  DVPStop(player);
}

TEST_F(ClipScreen, ThreeForwardsWhilePausedMoveThreeFrames) {
  View(0);
  Open(*s_vob);
  ASSERT_EQ(DVPPlay(player), 0);
  ASSERT_TRUE(playertest::WaitFor([this] { return DVPGetPlayedTime(player) > 0.3; }, 3000));
  DVPPause(player);
  ASSERT_EQ(DVPIsActivate(player), 2);
  usleep(100 * 1000);
  // The played time while running is that of the picture shown, a step's
  // that of the decoder: from one step on, each step is one frame.
  const double paused = DVPGetPlayedTime(player);
  DVPForward(player);
  ASSERT_TRUE(playertest::WaitFor([&] { return DVPGetPlayedTime(player) > paused + 0.01; }, 2000));
  usleep(50 * 1000);
  const double before = DVPGetPlayedTime(player);
  for (int i = 0; i < 3; ++i) DVPForward(player);
  ASSERT_TRUE(playertest::WaitFor([&] { return DVPGetPlayedTime(player) > before + 0.1; }, 2000));
  usleep(100 * 1000);
  EXPECT_NEAR(DVPGetPlayedTime(player) - before, 3 * 0.04, 0.005);
  DVPStop(player);
}

// The capture's level over the same stretch of the file at two volumes.
TEST_F(ClipScreen, VolumeFiftyHalvesTheLevel) {
  View(0);
  Open(*s_vob);
  auto level = [this](int volume) {
    playertest::Capture capture(*s_dir);
    EXPECT_EQ(DVPSetVolume(player, volume), volume);
    DVPSeek(player, 0, 1);
    EXPECT_EQ(DVPPlay(player), 0);
    playertest::WaitFor([&] { return capture.Bytes() > 48000 * 4 * 3 / 4; }, 3000);
    DVPStop(player);
    const std::vector<int16_t> s = capture.Samples();
    size_t from = 0;
    while (from < s.size() && s[from] == 0) ++from;
    const std::vector<int16_t> x = playertest::Channel(s, 2, 0, from / 2 + 4800, 24000);
    double sum = 0;
    for (int16_t v : x) sum += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
  };
  const double full = level(100);
  const double half = level(50);
  ASSERT_GT(full, 1000);
  printf("RMS at 100: %.1f, at 50: %.1f\n", full, half);
  EXPECT_NEAR(half / full, 0.5, 0.02);
}

// Crop editing on: a drag across the view posts 6326 to the window given
// to DVPSetCallBack.
TEST_F(ClipScreen, CropDragPostsToTheCallbackWindow) {
  const unsigned id = View(0);
  Open(*s_rb);
  QWidget target;
  struct Receiver : QWidget {
    using QWidget::QWidget;
    int crops = 0;
    void customEvent(QEvent* event) override {
      _tagMSG msg;
      if (MsgFromEvent(event, &msg) && msg.message == WM_CROP_RECT_CHANGED) ++crops;
    }
  };
  auto* receiver = new Receiver(&target);
  mvgui::App()->addHandler(receiver, WM_CROP_RECT_CHANGED);
  DVPSetCallBack(player, &target);
  DVPSetCropEditStyle(player, id, 1);
  DVPUpdate(player);
  mvgui::Screenshot(&window, "dvp-crop");
  QWindow* surface = nullptr;
  for (QWindow* w : QGuiApplication::allWindows())
    if (w != window.windowHandle() && w->parent()) surface = w;
  ASSERT_NE(surface, nullptr);
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(surface, QPoint(120, 120));
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(120, 120));
  EXPECT_TRUE(mvgui::WaitFor([receiver] { return receiver->crops > 0; }));
  mvgui::App()->removeHandler(receiver);
}

}  // namespace
