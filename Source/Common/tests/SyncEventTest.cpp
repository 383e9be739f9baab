#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PromptWake.h"
#include "SyncEvent.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(SyncEvent, ZeroWaitAndResetModes) {
  SyncEvent* autoEv = SyncCreateEvent(nullptr, 0, 0, "a");
  SyncEvent* manualEv = SyncCreateEvent(nullptr, 1, 1, L"m");
  const auto t0 = Clock::now();
  EXPECT_EQ(autoEv->Wait(0), 258u);
  EXPECT_LT(ElapsedMs(t0), 5);
  autoEv->SetEvent();
  EXPECT_EQ(autoEv->Wait(0), 0u);
  EXPECT_EQ(autoEv->Wait(0), 258u);  // cleared by the successful wait
  EXPECT_EQ(manualEv->Wait(0), 0u);
  EXPECT_EQ(manualEv->Wait(0), 0u);  // stays set
  manualEv->ResetEvent();
  EXPECT_EQ(manualEv->Wait(0), 258u);
  SyncCloseEvent(autoEv);
  SyncCloseEvent(manualEv);
  SyncCloseEvent(nullptr);
}

TEST(SyncEvent, TimedWaitReturns258WithinASaneWindow) {
  SyncEvent* ev = SyncCreateEvent(nullptr, 0, 0, "t");
  const auto t0 = Clock::now();
  EXPECT_EQ(ev->Wait(25), 258u);
  const long ms = ElapsedMs(t0);
  EXPECT_GE(ms, 15);
  EXPECT_LE(ms, 1000);
  SyncCloseEvent(ev);
}

TEST(SyncEvent, OneSetReleasesExactlyOneOfTwoAutoResetWaiters) {
  SyncEvent* ev = SyncCreateEvent(nullptr, 0, 0, "one");
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (ev->Wait(600) == 0) ++released;
  };
  std::thread a(waiter), b(waiter);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ev->SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 1);
  SyncCloseEvent(ev);
}

TEST(SyncEvent, SetFromAnotherThreadWakesAWaiter) {
  SyncEvent* ev = SyncCreateEvent(nullptr, 1, 0, "x");
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ev->SetEvent();
  });
  EXPECT_EQ(ev->Wait(0xFFFFFFFF), 0u);
  setter.join();
  SyncCloseEvent(ev);
}

// A wait with a long time-out ends with the signalled result as soon as the
// event is set, before the wait began or while it runs.
TEST(SyncEvent, LongTimeOutWaitReturnsTheSignalledResult) {
  struct Case {
    unsigned manualReset;
    bool setWhileWaiting;
  };
  const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " while waiting "
                                    << c.setWhileWaiting);
    SyncEvent* ev = SyncCreateEvent(nullptr, c.manualReset, 0, "long");
    if (!c.setWhileWaiting) ev->SetEvent();
    std::thread setter([&] {
      if (!c.setWhileWaiting) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the wait has begun
      ev->SetEvent();
    });
    EXPECT_EQ(ev->Wait(10 * 60 * 1000), 0u);
    setter.join();
    // An auto-reset event is taken by the wait, a manual one stays set.
    EXPECT_EQ(ev->Wait(0), c.manualReset ? 0u : 258u);
    SyncCloseEvent(ev);
  }
}

// Two threads hand a token back and forth through two auto-reset events. A
// 10 ms poll would make every round trip take at least 10 ms.
TEST(SyncEvent, HandOversWakeTheWaiterAtOnce) {
  constexpr int kRounds = 500;
  SyncEvent* ping = SyncCreateEvent(nullptr, 0, 0, "ping");
  SyncEvent* pong = SyncCreateEvent(nullptr, 0, 0, "pong");
  std::atomic<int> failures{0};
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (ping->Wait(10 * 60 * 1000) != 0) ++failures;
      pong->SetEvent();
    }
  });
  const long fastest = mvtest::FastestMicroseconds(kRounds, [&] {
    ping->SetEvent();
    if (pong->Wait(10 * 60 * 1000) != 0) ++failures;
  });
  other.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LT(fastest, mvtest::kPollMicroseconds / 2) << "the waiters wake on a poll, not on SetEvent";
  SyncCloseEvent(ping);
  SyncCloseEvent(pong);
}

TEST(CSingleLock, LocksForItsScope) {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  {
    CSingleLock lock(&m);
    EXPECT_NE(pthread_mutex_trylock(&m), 0);
  }
  EXPECT_EQ(pthread_mutex_trylock(&m), 0);
  pthread_mutex_unlock(&m);
}

}  // namespace
