// The file player over the movie player: a movie from a start time, a
// music file, a file that is no media, and what Destroy leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FilePlayer.h"
#include "PlayerTestScene.h"

namespace {

class FilePlayerTest : public playerscene::Scene {
 protected:
  void SetUp() override {
    Scene::SetUp();
    if (HasFatalFailure()) return;
    file.m_hPlayer = player;
  }
  void TearDown() override {
    file.Destroy();
    player = nullptr;  // destroyed with the file player
    Scene::TearDown();
  }
  bool WaitMessages(size_t n) {
    return mvgui::WaitFor([this, n] { return receiver->got.size() >= n; });
  }
  FilePlayer file;
};

// The seek lands where the decoder's own seek to 1 s lands (the picture
// group's start, 0.96 s in this fixture): played time and sound start there.
TEST_F(FilePlayerTest, MoviePlaysFromTheStart) {
  const std::wstring path = playerscene::Wide(playerscene::Fixtures().vob);
  VideoDecoder* reference = VDInit(path.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(reference, nullptr);
  const double landed = reference->Seek(1.0, 1);
  VDRelease(reference);
  ASSERT_GT(landed, 0.9);
  ASSERT_LE(landed, 1.0);

  const playertest::Capture capture(playerscene::Fixtures().dir);
  ASSERT_TRUE(file.PlayFile(path.c_str(), 1.0));
  EXPECT_NE(file.m_pVideoDecoder, nullptr);
  EXPECT_NE(file.m_pAudioDecoder, nullptr);
  ASSERT_TRUE(WaitMessages(12));
  file.CloseFile();
  const double first = receiver->got.front().played;
  EXPECT_GE(first, landed - 0.001);
  EXPECT_LE(first, 1.1);
  // The sound starts at the landing point; from 1 s on it is the file's
  // second second: 2 kHz.
  const std::vector<int16_t> s = capture.Samples();
  size_t from = 0;
  while (from < s.size() && std::abs(s[from]) < 100) ++from;
  const size_t second = from / 2 + size_t((1.0 - landed + 0.005) * 48000);
  ASSERT_GT(s.size() / 2, second + 4800);
  EXPECT_EQ(playertest::KiloHertz(playertest::Channel(s, 2, 0, second, 4800), 48000), 2);
  if (landed < 0.99) {
    EXPECT_EQ(playertest::KiloHertz(playertest::Channel(s, 2, 0, from / 2, size_t((1.0 - landed) * 48000) - 240), 48000), 1);
  }
}

TEST_F(FilePlayerTest, MusicPlaysAudioOnly) {
  const std::wstring path = playerscene::Wide(playerscene::Fixtures().wav);
  ASSERT_TRUE(file.PlayFile(path.c_str(), 0.0));
  EXPECT_EQ(file.m_pVideoDecoder, nullptr);
  EXPECT_NE(file.m_pAudioDecoder, nullptr);
  EXPECT_EQ(VPIsActivate(player), 1);
  ASSERT_TRUE(WaitMessages(3));
}

TEST_F(FilePlayerTest, TextFileIsRefused) {
  const std::wstring path = playerscene::Wide(playerscene::Fixtures().text);
  EXPECT_FALSE(file.PlayFile(path.c_str(), 0.0));
  EXPECT_EQ(file.m_pVideoDecoder, nullptr);
  EXPECT_EQ(file.m_pAudioDecoder, nullptr);
  EXPECT_EQ(VPIsActivate(player), 0);
  EXPECT_EQ(VPGetMovieLength(player), 0.0);
}

// A second file replaces the first: the old decoders go, nothing plays on.
TEST_F(FilePlayerTest, DestroyLeavesNothingRunning) {
  const std::wstring vob = playerscene::Wide(playerscene::Fixtures().vob);
  const std::wstring wav = playerscene::Wide(playerscene::Fixtures().wav);
  ASSERT_TRUE(file.PlayFile(vob.c_str(), 0.0));
  ASSERT_TRUE(WaitMessages(3));
  ASSERT_TRUE(file.PlayFile(wav.c_str(), 0.0));
  EXPECT_EQ(file.m_pVideoDecoder, nullptr);
  ASSERT_TRUE(WaitMessages(6));
  file.Destroy();
  player = nullptr;  // what the receiver asks
  EXPECT_EQ(file.m_hPlayer, nullptr);
  EXPECT_EQ(file.m_pVideoDecoder, nullptr);
  EXPECT_EQ(file.m_pAudioDecoder, nullptr);
  Pump(20);
  const size_t before = receiver->got.size();
  Pump(300);
  EXPECT_EQ(receiver->got.size(), before);
  file.Destroy();  // a second time does nothing
}

}  // namespace
