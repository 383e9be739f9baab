#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BaseThread.h"
#include "PromptWake.h"
#include "TestFiles.h"

namespace {

// Runs until stopped, counting loop turns.
class LoopThread : public BaseThread {
 public:
  ~LoopThread() override { Stop(); }
  int svc() override {
    while (m_hStopEvent->Wait(0) != 0) {
      ++turns;
      SyncSleepMs(1);
    }
    sawStopWithState = State();
    sawStopWithPauses = PauseCount();
    return 0;
  }
  std::atomic<int> turns{0};
  std::atomic<int> sawStopWithState{-1};
  std::atomic<int> sawStopWithPauses{-1};
};

class QuickThread : public BaseThread {
 public:
  ~QuickThread() override { Stop(); }
  int svc() override {
    ++runs;
    return 0;
  }
  std::atomic<int> runs{0};
};

// Blocks on an event of its own without a time-out; only Abort's wake-up
// lets it see the stop event.
class BlockedThread : public BaseThread {
 public:
  BlockedThread() { m_hWakeEvent = &work; }
  ~BlockedThread() override {
    Stop();
    m_hWakeEvent = nullptr;
  }
  int svc() override {
    while (m_hStopEvent->Wait(0) != 0) {
      work.Wait(WAIT_INFINITE);
      ++wakes;
    }
    sawStopWithState = State();
    return 0;
  }
  SyncEvent work{0, 0};
  std::atomic<int> wakes{0};
  std::atomic<int> sawStopWithState{-1};
};

bool WaitUntil(const std::function<bool()>& cond, int ms = 2000) {
  for (int i = 0; i < ms; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

TEST(BaseThread, StartTwiceThenStop) {
  LoopThread t;
  EXPECT_EQ(t.Stop(), 0);  // never started
  EXPECT_EQ(t.Start(), 1);
  EXPECT_EQ(t.Start(), 0);
  EXPECT_EQ(t.State(), BaseThread::kRunning);
  EXPECT_TRUE(WaitUntil([&] { return t.turns > 0; }));
  EXPECT_EQ(t.Wait(20), 258);
  EXPECT_EQ(t.Stop(), 1);
  EXPECT_EQ(t.State(), BaseThread::kEnded);
  EXPECT_EQ(t.Wait(0), 0);
}

TEST(BaseThread, BodyThatReturnsAtOnceIsSeenAsEnded) {
  QuickThread t;
  ASSERT_EQ(t.Start(), 1);
  EXPECT_TRUE(WaitUntil([&] { return t.State() == BaseThread::kEnded; }));
  EXPECT_EQ(t.Wait(0), 0);  // not active: no join, no wait
  // A restart from the ended state joins the old thread and runs again.
  ASSERT_EQ(t.Start(), 1);
  EXPECT_TRUE(WaitUntil([&] { return t.runs == 2 && t.State() == BaseThread::kEnded; }));
}

TEST(BaseThread, HundredStartStopCyclesLeaveNoThreadBehind) {
  const int before = mvtest::ThreadCount();
  {
    LoopThread loop;
    QuickThread quick;
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(loop.Start(), 1);
      ASSERT_EQ(loop.Stop(), 1);
      // Restart from the ended state (odd turns) or after a Stop (even turns).
      ASSERT_TRUE(WaitUntil([&] { return !quick.IsActive(); }));
      ASSERT_EQ(quick.Start(), 1);
      if (i % 2 == 0) quick.Stop();
    }
  }
  EXPECT_TRUE(WaitUntil([&] { return mvtest::ThreadCount() == before; }));
}

TEST(BaseThread, AbortOfATwicePausedThreadResumesItFirst) {
  LoopThread t;
  ASSERT_EQ(t.Start(), 1);
  EXPECT_EQ(t.Pause(), 1);
  EXPECT_EQ(t.Pause(), 2);
  EXPECT_EQ(t.State(), BaseThread::kPaused);
  EXPECT_EQ(t.PauseCount(), 2);
  EXPECT_EQ(t.Resume(), 1);
  EXPECT_EQ(t.State(), BaseThread::kPaused);
  EXPECT_EQ(t.Pause(), 2);
  EXPECT_EQ(t.Abort(), 1);
  EXPECT_EQ(t.PauseCount(), 0);
  EXPECT_EQ(t.Wait(0xFFFFFFFF), 0);
  EXPECT_EQ(t.sawStopWithState.load(), BaseThread::kRunning);
  EXPECT_EQ(t.sawStopWithPauses.load(), 0);
  EXPECT_EQ(t.Abort(), 0);  // no longer active
}

TEST(BaseThread, AbortWakesABodyBlockedOnItsWakeEvent) {
  for (int pauses : {0, 2}) {
    BlockedThread t;
    ASSERT_EQ(t.Start(), 1);
    t.work.SetEvent();
    EXPECT_TRUE(WaitUntil([&] { return t.wakes > 0; }));
    for (int i = 0; i < pauses; ++i) t.Pause();
    EXPECT_EQ(t.Stop(), 1);
    EXPECT_EQ(t.State(), BaseThread::kEnded);
    // Woken after the resume: the body never sees itself paused.
    EXPECT_EQ(t.sawStopWithState.load(), BaseThread::kRunning) << pauses << " pauses";
  }
}

// Each Stop waits for the body to see the stop event and end. Polls of 10 ms
// in Stop and of 1 ms in Start would make every cycle take over 10 ms.
TEST(BaseThread, StartStopCyclesDoNotWaitForAPoll) {
  BaseThread t;
  int stopped = 0;
  const long fastest = mvtest::FastestMicroseconds(200, [&] {
    if (t.Start() == 1) stopped += t.Stop();
  });
  EXPECT_EQ(stopped, 200);
  EXPECT_LT(fastest, mvtest::kPollMicroseconds / 2) << "Stop or Start sleeps instead of waking";
  EXPECT_EQ(t.Wait(0), 0);
}

TEST(BaseThread, PauseDoesNothingUnlessActive) {
  LoopThread t;
  t.Pause();
  EXPECT_EQ(t.PauseCount(), 0);
  EXPECT_EQ(t.State(), BaseThread::kNotStarted);
}

TEST(BaseThread, BaseBodyEndsOnStop) {
  BaseThread t;
  ASSERT_EQ(t.Start(), 1);
  EXPECT_EQ(t.Stop(), 1);
  EXPECT_EQ(t.State(), BaseThread::kEnded);
}

TEST(BaseThread, DestructorStopsARunningThread) {
  const int before = mvtest::ThreadCount();
  {
    auto* t = new LoopThread;
    ASSERT_EQ(t->Start(), 1);
    delete static_cast<BaseThread*>(t);  // the destructor is virtual
  }
  EXPECT_TRUE(WaitUntil([&] { return mvtest::ThreadCount() == before; }));
}

}  // namespace
