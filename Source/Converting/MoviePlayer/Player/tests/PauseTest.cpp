// Seeks inside a pause, in either build: the picture moves at once, and
// after the resume play goes on from the target.
#include "MovingFrames.h"
#include "PlayerTestSupport.h"

namespace {

using playertest::IndexAt25;
using playertest::MovingFrames;
using playertest::RecordingView;
using playertest::WaitFor;

// Adds a view in either build; in the preview build the first view gets id 11.
RecordingView* AddRecordingView(PlayerControl& player) {
  auto* view = new RecordingView(&player);
#ifdef MV_PREVIEW_PLAYER
  EXPECT_EQ(player.AddView(view, 0), 11u);
#else
  player.AttachView(view);
#endif
  return view;
}

TEST(PauseSeek, FirstPictureAfterTheResumeFollowsTheTarget) {
  // Each move of this decoder restamps the frame it last handed out far into the future, so the
  // player must fetch a fresh frame after every seek or step or it would stall.
  MovingFrames video(25.0, 75);
  PlayerControl player;
  RecordingView* view = AddRecordingView(player);
  player.SetDecoder(&video, nullptr);
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= 5; }, 1000));
  player.Pause();
  usleep(50 * 1000);
  const size_t before = view->Count();
  // 1.0 s is 10,000,000 in stamp units; IndexAt25 gives (10,000,000 + 200,000) / 400,000 = 25.5,
  // truncated to 25.
  player.Seek(1.0, 1);
  ASSERT_TRUE(WaitFor([&] { return view->Count() > before; }, 500));
  EXPECT_EQ(IndexAt25(view->Pictures().back().stamp), 25);
  EXPECT_NEAR(player.GetPlayedTime(), 1.0, 0.001);
#ifdef MV_PREVIEW_PLAYER
  // A step while paused moves one picture, 25 to 26; the other build seeks again, and 1.4 s is
  // picture 35.
  const int target = 26;
  player.Forward();
#else
  const int target = 35;
  player.Seek(1.4, 1);
#endif
  ASSERT_TRUE(WaitFor([&] { return view->Count() > before + 1; }, 500));
  EXPECT_EQ(IndexAt25(view->Pictures().back().stamp), target);
  const size_t paused = view->Count();
  const uint32_t resumed = PlayerSystemMs();
  player.Resume();
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= paused + 3; }, 500));
  player.Stop();
  const auto shown = view->Pictures();
  // The first picture after the resume repeats the target, then its successors follow, so play
  // goes on from the target.
  EXPECT_EQ(IndexAt25(shown[paused].stamp), target);
  EXPECT_EQ(IndexAt25(shown[paused + 1].stamp), target + 1);
  EXPECT_EQ(IndexAt25(shown[paused + 2].stamp), target + 2);
  EXPECT_LE(shown[paused].ms - resumed, uint32_t(200 * playertest::kTimeScale));
}

TEST(PauseSeek, PauseAndResumeWithoutMovingKeepThePace) {
  avtest::FakeVideo video(64, 48, 25.0, 40);
  PlayerControl player;
  RecordingView* view = AddRecordingView(player);
  player.SetDecoder(&video, nullptr);
  const size_t first = view->Count();
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(WaitFor([&] { return view->Count() >= 5; }, 1000));
  player.Pause();
  EXPECT_EQ(player.Play(), 0);  // Play while paused resumes
  EXPECT_EQ(player.IsActivate(), 1);
  const uint32_t pausedFrom = PlayerSystemMs();
  // Pauses nest, so this Play lifts only one of two levels, returns 1 and leaves the player
  // paused.
  player.Pause();
  player.Pause();
  EXPECT_EQ(player.Play(), 1);  // one level of two
  usleep(200 * 1000);
  // No picture may arrive between the 200 ms and 300 ms marks of the pause.
  const size_t paused = view->Count() - first;
  usleep(100 * 1000);
  EXPECT_EQ(view->Count() - first, paused);
  const uint32_t pauseMs = PlayerSystemMs() - pausedFrom;
  player.Resume();
  ASSERT_TRUE(WaitFor([&] { return player.IsActivate() == 0; }, 3000));
  auto shown = view->Pictures();
  shown.erase(shown.begin(), shown.begin() + long(first));
  ASSERT_EQ(shown.size(), 40u);
  // Each picture once, in order; the schedule after the pause is the one
  // before it, later by the pause (medians: a loaded machine may delay one).
  std::vector<double> before, after;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(IndexAt25(shown[i].stamp), IndexAt25(shown[i - 1].stamp) + 1) << i;
    }
    // Arrival time less 40 ms per picture index stays constant while the pace holds, so the pause
    // shows as a step of about pauseMs between the medians.
    const double offset = double(shown[i].ms) - 40.0 * IndexAt25(shown[i].stamp);
    (i < paused ? before : after).push_back(offset);
  }
  ASSERT_GE(before.size(), 3u);
  ASSERT_GE(after.size(), 3u);
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  EXPECT_NEAR(median(after) - median(before), double(pauseMs), 15.0 * playertest::kTimeScale);
}

}  // namespace
