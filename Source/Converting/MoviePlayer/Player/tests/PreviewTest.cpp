// The preview build: views by id with their own effect handles, single-frame
// steps while paused, decoders kept while running.
#include "AVEffect.h"
#include "MovingFrames.h"
#include "PlayerTestSupport.h"

namespace {

using playertest::IndexAt25;
using playertest::RecordingView;
using playertest::WaitFor;

// Ids start at 11 and keep rising: after 11 is destroyed the next view gets 13, not 11. A view's
// effect handle appears once a decoder is set, and a view added after that gets one at once;
// destroying an unknown id such as 99 must do nothing.
TEST(PreviewViews, IdsAndEffectHandles) {
  avtest::FakeVideo video(64, 48, 25.0, 10);
  PlayerControl player;
  EXPECT_EQ(player.AddView(new RecordingView(&player), 0), 11u);
  EXPECT_EQ(player.AddView(new RecordingView(&player), 1), 12u);
  EXPECT_EQ(player.FindView(11)->m_hVideoProcess, nullptr);  // no decoder yet
  player.SetDecoder(&video, nullptr);
  ASSERT_NE(player.FindView(11)->m_hVideoProcess, nullptr);
  ASSERT_NE(player.FindView(12)->m_hVideoProcess, nullptr);
  player.DestroyView(11);
  EXPECT_EQ(player.FindView(11), nullptr);
  EXPECT_EQ(player.AddView(new RecordingView(&player), 0), 13u);
  EXPECT_NE(player.FindView(13)->m_hVideoProcess, nullptr);
  player.DestroyView(99);
}

TEST(PreviewSteps, ThreeForwardsWhilePausedMoveThreePictures) {
  avtest::FakeVideo video(64, 48, 25.0, 75);
  PlayerControl player;
  auto* view = new RecordingView(&player);
  player.AddView(view, 0);
  player.SetDecoder(&video, nullptr);
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= 5; }, 1000));
  // Forward is ignored while running, so no step is left pending.
  player.Forward();  // running: nothing
  EXPECT_EQ(player.GetForwad(), 0);
  player.Pause();
  usleep(50 * 1000);
  const size_t paused = view->Count();
  const int at = IndexAt25(view->Pictures().back().stamp);
  const uint32_t asked = PlayerSystemMs();
  player.Forward();
  player.Forward();
  player.Forward();
  // All three steps must be shown within 100 ms of the first request.
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= paused + 3; }, 500));
  EXPECT_LE(PlayerSystemMs() - asked, uint32_t(100 * playertest::kTimeScale));
  usleep(50 * 1000);
  const auto shown = view->Pictures();
  ASSERT_EQ(shown.size(), paused + 3);
  // The decoder already held the picture after the last one shown.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(IndexAt25(shown[paused + size_t(k)].stamp), at + 2 + k);
  // The played time follows the last step: with at = 6 it is 0.04 x 10 = 0.40 s.
  EXPECT_NEAR(player.GetPlayedTime(), 0.04 * (at + 4), 0.001);
  EXPECT_EQ(player.GetForwad(), 0);
  player.Resume();
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= paused + 5; }, 500));
  player.Stop();
  // After the resume, play starts by showing the last stepped picture again.
  EXPECT_EQ(IndexAt25(view->Pictures()[paused + 3].stamp), at + 4);
}

// A decoder set while running or paused is ignored; only after Stop, which clears the view once,
// does it take effect, and with its audio decoder the volume call returns 50 instead of 0.
TEST(PreviewSteps, SetDecoderWhileRunningChangesNothing) {
  avtest::FakeVideo video(64, 48, 25.0, 75), other(32, 24, 25.0, 10);
  avtest::FakeAudio audio(48000, 2, 16, {});
  PlayerControl player;
  auto* view = new RecordingView(&player);
  // The first view gets id 11 whatever index it is added at.
  player.AddView(view, 1);
  player.SetDecoder(&video, nullptr);
  VideoDecoder* handle = player.FindView(11)->m_hVideoProcess;
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= 3; }, 1000));
  player.SetDecoder(&other, &audio);
  EXPECT_EQ(player.FindView(11)->m_hVideoProcess, handle);
  EXPECT_EQ(player.SetVolume(50), 0);  // still without sound
  player.Pause();
  EXPECT_EQ(player.IsActivate(), 2);
  player.SetDecoder(&other, &audio);
  EXPECT_EQ(player.FindView(11)->m_hVideoProcess, handle);
  player.Stop();
  EXPECT_EQ(view->Clears(), 1);
  player.SetDecoder(&other, &audio);
  EXPECT_NE(player.FindView(11)->m_hVideoProcess, nullptr);
  EXPECT_EQ(player.SetVolume(50), 50);
}

}  // namespace
