#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
  EXPECT_LE(ms, 200);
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
