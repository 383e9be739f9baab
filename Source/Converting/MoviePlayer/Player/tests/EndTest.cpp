// How play ends: a play length, one stream shorter than the other, sound
// alone.
#include <QCoreApplication>

#include "FilePlayerSupport.h"
#include "MsgEvent.h"

namespace {

using playertest::Capture;
using playertest::Shown;

class Ends : public playertest::FilePlayer {
 protected:
  // The three files are built once for the suite and shared by its tests, which only read them.
  static void SetUpTestSuite() {
    const std::string dir = mvtest::MakeTempDir("vob");
    s_full = playertest::MakeAvVob(dir, "av.vob");
    s_shortAudio = playertest::MakeAvVob(dir, "short-audio.vob", 3, 1.5);
    s_shortVideo = playertest::MakeAvVob(dir, "short-video.vob", 1.5, 3);
  }
  // Plays to the end; the seconds from Play to the end.
  double PlayToTheEnd() {
    // Times from Play until IsActivate drops to 0, waiting at most 8 s.
    const uint32_t start = PlayerSystemMs();
    EXPECT_EQ(player->Play(), 0);
    EXPECT_TRUE(playertest::WaitFor([&] { return player->IsActivate() == 0; }, 8000));
    return double(PlayerSystemMs() - start) / 1000.0;
  }
  static std::string s_full, s_shortAudio, s_shortVideo;
};
std::string Ends::s_full, Ends::s_shortAudio, Ends::s_shortVideo;

TEST_F(Ends, PlayLengthEndsJustBeforeTheLength) {
  SKIP_WITHOUT_PLUGINS();
  Open(s_full);
  player->SetPlayTime(0, 1.0);
  const double took = PlayToTheEnd();
  // Played time is at least 1.0 s, with 1 ms of slack, and under one 40 ms frame past it.
  EXPECT_GE(player->GetPlayedTime() + 0.001, 1.0);
  EXPECT_LT(player->GetPlayedTime(), 1.0 + 0.04);
  EXPECT_NEAR(took, 1.0, 0.1);
  const std::vector<Shown> shown = view->Pictures();
  // The last picture's stamp lies 1.0 s after the first picture's.
  EXPECT_NEAR(Seconds(shown.back()), 1.0, 0.001);
}

TEST_F(Ends, PicturesKeepTheirPacePastTheEndOfTheSound) {
  SKIP_WITHOUT_PLUGINS();
  Open(s_shortAudio);
  PlayToTheEnd();
  std::vector<Shown> shown = view->Pictures();
  // Dropping the picture that SetDecoder showed leaves the 75 shown in play, 3 s at 40 ms.
  shown.erase(shown.begin());
  ASSERT_EQ(shown.size(), 75u);
  // No gap over two frames; a loaded machine may delay one picture in 25,
  // but never by a stall.
  size_t gaps = 0;
  for (size_t i = 1; i < shown.size(); ++i) {
    const uint32_t gap = shown[i].ms - shown[i - 1].ms;
    // Gaps over two frames are counted and allowed once per 25 pictures (3 here); no gap may pass
    // five frames.
    if (gap > uint32_t(2 * playertest::kFrameMs * playertest::kTimeScale)) ++gaps;
    EXPECT_LE(gap, uint32_t(5 * playertest::kFrameMs * playertest::kTimeScale)) << "picture " << i;
  }
  EXPECT_LE(gaps, shown.size() / 25);
  // 75 pictures have 74 intervals between them.
  const double pace = double(shown.back().ms - shown.front().ms) / 74.0;
  EXPECT_NEAR(pace, 40.0, 2.0);
}

TEST_F(Ends, LastPictureStaysAndPlayEndsASecondAfterTheSound) {
  SKIP_WITHOUT_PLUGINS();
  Capture capture(dir);
  Open(s_shortVideo);
  const double took = PlayToTheEnd();
  const std::vector<Shown> shown = view->Pictures();
  // The last picture is 1.48 s after the first, and the played time stops at that picture too.
  EXPECT_NEAR(Seconds(shown.back()), 1.48, 0.001);
  EXPECT_EQ(view->Clears(), 0);
  EXPECT_NEAR(player->GetPlayedTime(), 1.48, 0.001);
  // SoundEnd counts interleaved stereo samples: halving gives frames, and dividing by 48000 gives
  // seconds.
  const double sound = double(playertest::SoundEnd(capture.Samples()) / 2) / 48000.0;
  EXPECT_NEAR(sound, 2.9, 0.15);
  // Play ends about one second after the last sound.
  EXPECT_NEAR(took, sound + 1.0, 0.1);
}

TEST_F(Ends, SoundAloneEndsWhenFinished) {
  SKIP_WITHOUT_PLUGINS();
  Capture capture(dir);
  // Only the audio decoder is opened.
  Open(s_full, false, true);
  const double took = PlayToTheEnd();
  const double sound = double(playertest::SoundEnd(capture.Samples()) / 2) / 48000.0;
  EXPECT_NEAR(took, sound + 1.0, 0.1);
  EXPECT_NEAR(player->GetPlayedTime(), sound + 1.0, 0.1);
  // Without a video decoder, no picture is shown at all.
  EXPECT_EQ(view->Count(), 0u);
}

TEST_F(Ends, SetDecoderWhileRunningIsIgnored) {
  SKIP_WITHOUT_PLUGINS();
  Open(s_full);
  ASSERT_EQ(player->Play(), 0);
  ASSERT_TRUE(playertest::WaitFor([&] { return view->Count() >= 4; }, 2000));
  // While playing, SetDecoder leaves the length at about 3 s and pictures keep coming, 5 more
  // within a second.
  player->SetDecoder(nullptr, nullptr);
  EXPECT_NEAR(player->GetMovieLength(), 3.0, 0.1);
  const size_t now = view->Count();
  EXPECT_TRUE(playertest::WaitFor([&] { return view->Count() >= now + 5; }, 1000));
  player->Stop();
}

// Collects the 4001 messages the player posts to the application object.
class PlayerEvents : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    MSG msg{};
    // Only the wParam of WM_PLAYER_EVENT is kept; returning false lets every event still reach its
    // target.
    if (MsgFromEvent(event, &msg) && msg.message == WM_PLAYER_EVENT) codes.push_back(int(msg.wParam));
    return false;
  }
  std::vector<int> codes;
};

// Pumps Qt events for ms milliseconds, in 2 ms naps.
void RunEvents(int ms) {
  const uint32_t start = PlayerSystemMs();
  while (int(PlayerSystemMs() - start) < ms) {
    QCoreApplication::processEvents();
    usleep(2000);
  }
}

TEST(PlayerMessages, NaturalEndPostsOneTwoAfterTheOnesAndStopPostsNone) {
  int argc = 1;
  char name[] = "player_end_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  PlayerEvents events;
  app.installEventFilter(&events);
  // The fake video is 64x48 at 25 per second.
  avtest::FakeVideo video(64, 48, 25.0, 10);
  PlayerControl player;
  player.AttachView(new playertest::RecordingView(&player));
  player.SetDecoder(&video, nullptr);
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(playertest::WaitEnded(player, 2000));
  RunEvents(100);
  ASSERT_GE(events.codes.size(), 10u);
  EXPECT_EQ(events.codes.back(), 2);
  EXPECT_EQ(std::count(events.codes.begin(), events.codes.end(), 2), 1);
  // Every code but the single final 2 is a 1.
  EXPECT_EQ(std::count(events.codes.begin(), events.codes.end(), 1), long(events.codes.size()) - 1);

  events.codes.clear();
  // Played again from the start but stopped early: a stop must post no 2.
  player.Seek(0, 1);
  ASSERT_EQ(player.Play(), 0);
  RunEvents(150);
  player.Stop();
  RunEvents(100);
  EXPECT_FALSE(events.codes.empty());
  EXPECT_EQ(std::count(events.codes.begin(), events.codes.end(), 2), 0);
  app.removeEventFilter(&events);
}

}  // namespace
