// Pictures in step with the sound over a VOB of ffmpeg's, and seeks idle,
// paused and playing.
#include "FilePlayerSupport.h"

namespace {

using playertest::Capture;
using playertest::Shown;

// Builds the VOB once for the suite and shares it; player, view, dir, Open and Seconds come from
// the FilePlayer base.
class Sync : public playertest::FilePlayer {
 protected:
  static void SetUpTestSuite() { s_vob = playertest::MakeAvVob(mvtest::MakeTempDir("vob"), "av.vob"); }
  static std::string s_vob;
};
std::string Sync::s_vob;

TEST_F(Sync, EveryPictureOnceInStepWithTheSound) {
  SKIP_WITHOUT_PLUGINS();
  Capture capture(dir);
  Open(s_vob);
  ASSERT_EQ(player->Play(), 0);
  int rate = 0;
  // Polls command 2050 for up to 2600 ms until it returns non-zero, then expects about 25.
  EXPECT_TRUE(playertest::WaitFor([&] { return (rate = player->SendCommand(2050, nullptr, nullptr)) != 0; }, 2600));
  EXPECT_NEAR(rate, 25, 1);
  ASSERT_TRUE(playertest::WaitEnded(*player, 6000));
  std::vector<Shown> shown = view->Pictures();
  // Open already shows one picture (the idle-seek test counts it), so it is dropped before
  // checking the 75 of play.
  shown.erase(shown.begin());
  ASSERT_EQ(shown.size(), 75u);
  // Picture i must carry 0.04 x i s within 2 ms: each picture once, none skipped.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(Seconds(shown[i]), 0.04 * double(i), 0.002) << "picture " << i;
  playertest::ExpectInStep(shown);
  EXPECT_EQ(view->Clears(), 0);
}

// The decode front's accurate seek rests on the picture before the target
// (its next step gives the target), so "the target" is where it landed.
TEST_F(Sync, IdleSeekShowsTheTargetAndPlayStartsThere) {
  SKIP_WITHOUT_PLUGINS();
  Open(s_vob);
  player->Seek(1.0, 1);
  ASSERT_EQ(view->Count(), 2u);
  const double landed = Seconds(view->Pictures()[1]);
  // 0.041 allows one picture of offset from an accurate seek plus 1 ms.
  EXPECT_NEAR(landed, 1.0, 0.041);
  EXPECT_NEAR(player->GetPlayedTime(), landed, 0.001);
  ASSERT_EQ(player->Play(), 0);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= 7; }, 2000));
  player->Stop();
  const std::vector<Shown> shown = view->Pictures();
  for (size_t i = 2; i < shown.size(); ++i) EXPECT_NEAR(Seconds(shown[i]), landed + 0.04 * double(i - 2), 0.002) << i;
  // Stop clears the view once.
  EXPECT_EQ(view->Clears(), 1);
}

TEST_F(Sync, SeekWhilePausedMovesThePictureAndTheSoundFollows) {
  SKIP_WITHOUT_PLUGINS();
  Capture capture(dir);
  Open(s_vob);
  ASSERT_EQ(player->Play(), 0);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= 8; }, 2000));
  player->Pause();
  ASSERT_EQ(player->IsActivate(), 2);
  usleep(100 * 1000);
  const size_t before = view->Count();
  // The audio play time reads 0 while paused.
  EXPECT_EQ(player->GetAudioPlayTime(), 0);
  player->Seek(1.5, 1);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() > before; }, 500));
  const double landed = Seconds(view->Pictures().back());
  EXPECT_NEAR(landed, 1.5, 0.041);
  EXPECT_NEAR(player->GetPlayedTime(), landed, 0.001);
  usleep(50 * 1000);
  // The capture is 16-bit, so bytes / 2 counts samples; halved again below it is a stereo frame
  // index, the capture's length just before the resume.
  const size_t resumeAt = capture.Bytes() / 2;
  const size_t seekPicture = view->Count();
  player->Resume();
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= seekPicture + 30; }, 2000));
  player->Stop();
  const std::vector<Shown> shown = view->Pictures();
  for (size_t i = seekPicture; i < shown.size(); ++i)
    EXPECT_NEAR(Seconds(shown[i]), landed + 0.04 * double(i - seekPicture), 0.002) << i;
  playertest::ExpectInStep(shown, seekPicture);
  // After the resume: 2 kHz, turning to 3 kHz half a second later.
  const std::vector<int16_t> s = capture.Samples();
  ASSERT_GT(s.size(), resumeAt + 48000 * 2);
  // 4800 frames (0.1 s) after the resume: a landing near 1.5 s lies in the second of 2 kHz.
  EXPECT_EQ(playertest::KiloHertz(playertest::Channel(s, 2, 0, resumeAt / 2, 4800), 48000), 2);
  size_t turn = 0;
  // Slides a 480-frame (10 ms) window in 240-frame steps to find where 3 kHz starts.
  for (size_t f = resumeAt / 2; f + 480 < s.size() / 2; f += 240)
    if (playertest::KiloHertz(playertest::Channel(s, 2, 0, f, 480), 48000) == 3) {
      turn = f;
      break;
    }
  ASSERT_GT(turn, 0u);
  // The 3 kHz second starts at 2.0 s, so the turn comes 2.0 - landed after the resume: landing at
  // 1.48 gives 0.52 s, or 24,960 frames.
  EXPECT_NEAR(double(turn - resumeAt / 2) / 48000.0, 2.0 - landed, 0.05);
}

TEST_F(Sync, SeekWhilePlayingRestartsThere) {
  SKIP_WITHOUT_PLUGINS();
  Open(s_vob);
  ASSERT_EQ(player->Play(), 0);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= 6; }, 2000));
  const size_t before = view->Count();
  player->Seek(2.0, 1);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= before + 12; }, 2000));
  player->Stop();
  const std::vector<Shown> shown = view->Pictures();
  size_t target = 0;
  for (size_t i = before; i < shown.size(); ++i)
    if (Seconds(shown[i]) > 1.9) {
      target = i;
      break;
    }
  ASSERT_GT(target, 0u);
  EXPECT_NEAR(Seconds(shown[target]), 2.0, 0.041);
  for (size_t i = target; i < shown.size(); ++i)
    EXPECT_NEAR(Seconds(shown[i]), Seconds(shown[target]) + 0.04 * double(i - target), 0.002) << i;
  playertest::ExpectInStep(shown, target);
  EXPECT_NEAR(player->GetPlayedTime(), 0, 10);
}

}  // namespace
