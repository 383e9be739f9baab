// The movie player's exports: what a null handle gives, the display mode
// and volume answers, the empty view, and message 4001 in play.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "PlayerTestScene.h"

namespace {

class MovieScreen : public playerscene::Scene {};

TEST(MovieScreenExports, NullHandleGivesNothing) {
  VPDestroy(nullptr);
  VPSetDecoder(nullptr, nullptr, nullptr);
  VPSetPlayTime(nullptr, 1, 2);
  EXPECT_EQ(VPGetMovieLength(nullptr), 0.0);
  EXPECT_EQ(VPPlay(nullptr), 0);
  VPStop(nullptr);
  VPPause(nullptr);
  VPResume(nullptr);
  VPSeek(nullptr, 1, 1);
  EXPECT_EQ(VPGetPlayedTime(nullptr), 0.0);
  EXPECT_EQ(VPIsActivate(nullptr), 0);
  VPUpdate(nullptr);
  VPSetCallBack(nullptr, nullptr);
  EXPECT_EQ(VPSetDisplayResizeMode(nullptr, IMAGE_RESIZE_STRETCH), 0);
  EXPECT_EQ(VPGetDisplayResizeMode(nullptr), IMAGE_RESIZE_FIT);
  VPSetFullScreen(nullptr, 1);
  EXPECT_EQ(VPIsFullScreen(nullptr), 0u);
  VPSetBkMode(nullptr, 1);
  VPSetCropEditStyle(nullptr, 1);
  tagRECT rect{1, 2, 3, 4};
  VPSetCropRect(nullptr, &rect);
  VPGetCropRect(nullptr, &rect);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.bottom, 4);
  VPSetMovableRect(nullptr, &rect);
  EXPECT_EQ(VPGetMovableRect(nullptr), nullptr);
  EXPECT_EQ(VPGetPlayerHwnd(nullptr), nullptr);
  EXPECT_EQ(VPSendCommand(nullptr, 2050, nullptr, nullptr), 0);
  EXPECT_EQ(VPSendCommand(nullptr, 512, nullptr, nullptr), 0);
  VPSetVolume(nullptr, 30);
  EXPECT_EQ(VPGetVolume(nullptr), 100);
}

// 256 and 257 write their BMP without a player; a null path or picture
// writes nothing.
TEST(MovieScreenExports, SnapshotCommandsNeedNoPlayer) {
  const std::string dir = mvtest::MakeTempDir("vpsnap");
  std::vector<uint8_t> y(16 * 8, 81), u(8 * 4, 90), v(8 * 4, 240);
  YUVImage image{};
  image.pY = y.data(), image.pU = u.data(), image.pV = v.data();
  image.nWidth = 16, image.nHeight = 8, image.nPitchY = 16, image.nPitchU = image.nPitchV = 8;
  const std::string yuvPath = dir + "/yuv.bmp";
  EXPECT_EQ(VPSendCommand(nullptr, 257, &image, const_cast<char*>(yuvPath.c_str())), 0);
  const QImage yuvBmp(QString::fromStdString(yuvPath));
  ASSERT_FALSE(yuvBmp.isNull());
  EXPECT_EQ(yuvBmp.size(), QSize(16, 8));
  EXPECT_TRUE(mvgui::Near(yuvBmp.pixelColor(4, 4), QColor(255, 0, 0), 24)) << yuvBmp.pixelColor(4, 4).name().toStdString();

  // A header followed by the Y, V and U planes.
  std::vector<uint8_t> packed(sizeof(tagBITMAPINFOHEADER) + y.size() + u.size() + v.size());
  tagBITMAPINFOHEADER header{};
  header.biSize = 40, header.biWidth = 16, header.biHeight = 8, header.biBitCount = 12;
  std::memcpy(packed.data(), &header, sizeof header);
  uint8_t* planes = packed.data() + sizeof header;
  std::memcpy(planes, y.data(), y.size());
  std::memcpy(planes + y.size(), v.data(), v.size());
  std::memcpy(planes + y.size() + v.size(), u.data(), u.size());
  const std::string dibPath = dir + "/dib.bmp";
  EXPECT_EQ(VPSendCommand(nullptr, 256, packed.data(), const_cast<char*>(dibPath.c_str())), 0);
  const QImage dibBmp(QString::fromStdString(dibPath));
  ASSERT_FALSE(dibBmp.isNull());
  EXPECT_EQ(dibBmp.pixelColor(4, 4), yuvBmp.pixelColor(4, 4));

  const std::string none = dir + "/none.bmp";
  EXPECT_EQ(VPSendCommand(nullptr, 257, nullptr, const_cast<char*>(none.c_str())), 0);
  EXPECT_EQ(VPSendCommand(nullptr, 256, packed.data(), nullptr), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(none)));
}

TEST_F(MovieScreen, VolumeStaysAtHundred) {
  VPSetVolume(player, 30);
  EXPECT_EQ(VPGetVolume(player), 100);
}

TEST_F(MovieScreen, SettingTheDecoderResetsTheDisplayModeToOne) {
  EXPECT_EQ(VPSetDisplayResizeMode(player, IMAGE_RESIZE_STRETCH), 1);
  EXPECT_EQ(VPGetDisplayResizeMode(player), IMAGE_RESIZE_STRETCH);
  Open(playerscene::Fixtures().vob);
  EXPECT_EQ(VPGetDisplayResizeMode(player), IMAGE_RESIZE_FIT);
  EXPECT_NEAR(VPGetMovieLength(player), 3.0, 0.1);
  EXPECT_NE(VPGetPlayerHwnd(player), nullptr);
}

// The first picture shows when the decoder is set; taking the decoder away
// and updating leaves one flat colour.
TEST_F(MovieScreen, UpdateWithoutDecoderLeavesAnEmptyView) {
  Open(playerscene::Fixtures().vob);
  VPUpdate(player);
  const QImage shown = mvgui::Screenshot(&window, "vp-first-picture");
  VPSetDecoder(player, nullptr, nullptr);
  VPUpdate(player);
  const QImage empty = mvgui::Screenshot(&window, "vp-empty");
  ASSERT_FALSE(shown.isNull());
  ASSERT_FALSE(empty.isNull());
  auto colours = [](const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 8)
      for (int x = 0; x < image.width(); x += 8) seen.insert(image.pixel(x, y) & 0xF0F0F0u);
    return seen.size();
  };
  EXPECT_GT(colours(shown), 4u);
  EXPECT_EQ(colours(empty), 1u);
}

TEST_F(MovieScreen, PlayToTheEndPostsOneEndMessageLast) {
  Open(playerscene::Fixtures().vob);
  ASSERT_EQ(VPPlay(player), 0);
  ASSERT_TRUE(mvgui::WaitFor([this] {
    return !receiver->got.empty() && receiver->got.back().wParam == 2;
  }));
  Pump(300);
  const auto& got = receiver->got;
  ASSERT_GT(got.size(), 30u);
  size_t ends = 0;
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].wParam, 1u) << "message " << i;
    ends += got[i].wParam == 2;
  }
  EXPECT_EQ(ends, 0u);
  EXPECT_EQ(got.back().wParam, 2u);
  EXPECT_NEAR(got.back().played, VPGetMovieLength(player), 0.15);
  EXPECT_EQ(VPIsActivate(player), 0);
}

TEST_F(MovieScreen, StopInMidPlayPostsNothingMore) {
  Open(playerscene::Fixtures().vob);
  ASSERT_EQ(VPPlay(player), 0);
  ASSERT_TRUE(mvgui::WaitFor([this] { return receiver->got.size() >= 5; }));
  EXPECT_EQ(VPIsActivate(player), 1);
  VPStop(player);
  EXPECT_EQ(VPIsActivate(player), 0);
  Pump(20);  // what was posted before the stop
  const size_t before = receiver->got.size();
  Pump(500);
  EXPECT_EQ(receiver->got.size(), before);
  for (const auto& m : receiver->got) EXPECT_EQ(m.wParam, 1u);
}

// Without video the thread idles 30 ms a pass and posts each time.
TEST_F(MovieScreen, AudioAlonePostsAboutEveryThirtyMilliseconds) {
  Open(playerscene::Fixtures().wav);
  ASSERT_EQ(video, nullptr);
  ASSERT_EQ(VPPlay(player), 0);
  ASSERT_TRUE(mvgui::WaitFor([this] {
    return !receiver->got.empty() && receiver->got.back().wParam == 2;
  }));
  const auto& got = receiver->got;
  ASSERT_GE(got.size(), 3u);
  const double seconds = double(got.back().ms - got.front().ms) / 1000.0;
  ASSERT_GT(seconds, 1.0);
  const double perSecond = double(got.size() - 2) / seconds;
  printf("audio alone: %.1f messages a second over %.2f s\n", perSecond, seconds);
  EXPECT_GE(perSecond, 20.0);
  EXPECT_LE(perSecond, 45.0);
  EXPECT_EQ(got.back().wParam, 2u);
}

}  // namespace
