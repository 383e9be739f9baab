#pragma once
// Thread base with the Windows-style start / stop / wait protocol. A derived
// class puts its loop in svc(), polls m_hStopEvent->Wait(0), and calls Stop()
// in its own destructor so the thread ends before its members go. A body
// that blocks on an event of its own names it in m_hWakeEvent, so that
// Abort wakes it to see the stop event.
#include <pthread.h>

#include <atomic>
#include <memory>

#include "SyncEvent.h"

class BaseThread {
 public:
  enum State { kNotStarted = 0, kRunning = 1, kPaused = 2, kEnded = 3 };

  BaseThread();
  virtual ~BaseThread();
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;

  int Start();               // 1 started, 0 refused or failed
  int Abort();               // 1 when the thread was active
  int Wait(unsigned timeoutMs);  // 0 ended or not active, 258 time-out
  int Stop();                // 1 when it was active and has now ended

  // Nested pauses; they do nothing unless the thread is active. Both return
  // the pause count they leave (the count as it is when inactive).
  int Pause();
  int Resume();

  int State() const { return m_nState.load(); }
  int PauseCount() const { return m_nPauseCount.load(); }
  bool IsActive() const {
    const int s = m_nState.load();
    return s == kRunning || s == kPaused;
  }

  virtual int svc();
  static void* thread_func(void* arg);

 protected:
  unsigned m_dwThreadId = 0;
  std::unique_ptr<pthread_t> m_hThread;
  SyncEvent* m_hStopEvent = nullptr;
  SyncEvent* m_hDoneEvent = nullptr;
  SyncEvent* m_hWakeEvent = nullptr;  // not owned; set by Abort
  std::atomic<int> m_nPauseCount{0};
  std::atomic<int> m_nState{kNotStarted};

 private:
  void JoinIfNeeded();
  bool m_bJoined = true;
};
