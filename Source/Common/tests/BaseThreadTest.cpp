#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BaseThread.h"
#include "PromptWake.h"
#include "TestFiles.h"

namespace {

// The threads the bodies below ran on. Only these are counted: a sanitizer
// keeps threads of its own in the process.
class StartedThreads {
 public:
  void Add() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ids.push_back(gettid());
  }
  // How many of them are still in /proc/self/task.
  int Alive() {
    std::lock_guard<std::mutex> hold(m_lock);
    int alive = 0;
    struct stat st {};
    for (pid_t id : m_ids) alive += stat(("/proc/self/task/" + std::to_string(id)).c_str(), &st) == 0;
    return alive;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ids.size();
  }

 private:
  std::mutex m_lock;
  std::vector<pid_t> m_ids;
};

StartedThreads g_started;

// Runs until stopped, counting loop turns.
class LoopThread : public BaseThread {
 public:
  ~LoopThread() override { Stop(); }
  int svc() override {
    g_started.Add();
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
    g_started.Add();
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
  const size_t before = g_started.Count();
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
  EXPECT_GT(g_started.Count(), before);
  EXPECT_TRUE(WaitUntil([&] { return g_started.Alive() == 0; }));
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
  const size_t before = g_started.Count();
  {
    auto* t = new LoopThread;
    ASSERT_EQ(t->Start(), 1);
    EXPECT_TRUE(WaitUntil([&] { return g_started.Count() == before + 1; }));
    delete static_cast<BaseThread*>(t);  // the destructor is virtual
  }
  EXPECT_TRUE(WaitUntil([&] { return g_started.Alive() == 0; }));
}

}  // namespace
