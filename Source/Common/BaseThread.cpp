#include "BaseThread.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

BaseThread::BaseThread() {
  printf("ThreadEngine::ThreadEngine() [0x%" PRIxPTR "]...\r\n", reinterpret_cast<uintptr_t>(this));
  m_hStopEvent = SyncCreateEvent(nullptr, 1, 1, static_cast<const char*>(nullptr));
  m_hDoneEvent = SyncCreateEvent(nullptr, 1, 1, static_cast<const char*>(nullptr));
}

BaseThread::~BaseThread() {
  Abort();
  Wait(WAIT_INFINITE);
  JoinIfNeeded();
  m_nPauseCount.store(0);
  m_nState.store(kNotStarted);
  printf("ThreadEngine::~ThreadEngine() [0x%" PRIxPTR "]\r\n", reinterpret_cast<uintptr_t>(this));
  SyncCloseEvent(m_hStopEvent);
  SyncCloseEvent(m_hDoneEvent);
}

void BaseThread::JoinIfNeeded() {
  if (m_hThread && !m_bJoined) {
    pthread_join(*m_hThread, nullptr);
    m_bJoined = true;
  }
}

int BaseThread::Start() {
  if (IsActive()) return 0;
  JoinIfNeeded();  // a body that ended by itself is joined before the restart
  if (m_hStopEvent) m_hStopEvent->ResetEvent();
  if (m_hDoneEvent) m_hDoneEvent->ResetEvent();
  // Running before the body can run: a body that returns at once sets 3
  // after this, never before.
  const int previous = m_nState.exchange(kRunning);
  m_nPauseCount.store(0);
  pthread_t* handle = _beginthreadex(nullptr, 0, &BaseThread::thread_func, this, 0, nullptr);
  if (!handle) {
    m_nState.store(previous);
    if (m_hStopEvent) m_hStopEvent->SetEvent();
    if (m_hDoneEvent) m_hDoneEvent->SetEvent();
    return 0;
  }
  m_hThread.reset(handle);
  m_bJoined = false;
  m_dwThreadId = 0;
  return 1;
}

void* BaseThread::thread_func(void* arg) {
  if (!arg) return nullptr;
  auto* self = static_cast<BaseThread*>(arg);
  self->svc();
  if (self->m_hDoneEvent) self->m_hDoneEvent->SetEvent();
  self->m_nState.store(kEnded);
  return nullptr;
}

int BaseThread::Abort() {
  if (!IsActive()) return 0;
  if (m_hStopEvent) m_hStopEvent->SetEvent();
  if (m_nPauseCount.load() > 0) {
    m_nPauseCount.store(0);
    int paused = kPaused;
    m_nState.compare_exchange_strong(paused, kRunning);
  }
  // A blocked body wakes to a resumed thread and the stop event set.
  if (m_hWakeEvent) m_hWakeEvent->SetEvent();
  return 1;
}

int BaseThread::Wait(unsigned timeoutMs) {
  if (!IsActive()) return 0;
  printf("ThreadEngine::Wait() ...\r\n");
  if (m_hDoneEvent && m_hDoneEvent->Wait(timeoutMs) == WAIT_TIMEOUT_RESULT) {
    printf("ThreadEngine::Wait() S_OK\r\n");
    return int(WAIT_TIMEOUT_RESULT);
  }
  JoinIfNeeded();
  printf("ThreadEngine::Wait() S_OK\r\n");
  return 0;
}

int BaseThread::Stop() {
  if (!IsActive()) return 0;
  Abort();
  Wait(WAIT_INFINITE);
  return 1;
}

int BaseThread::Pause() {
  if (!IsActive()) return m_nPauseCount.load();
  const int count = m_nPauseCount.fetch_add(1) + 1;
  if (count == 1) {
    int running = kRunning;
    m_nState.compare_exchange_strong(running, kPaused);
  }
  return count;
}

int BaseThread::Resume() {
  if (!IsActive()) return m_nPauseCount.load();
  int count = m_nPauseCount.load();
  while (count > 0 && !m_nPauseCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count > 1) return count - 1;
  int paused = kPaused;
  m_nState.compare_exchange_strong(paused, kRunning);
  return 0;
}

int BaseThread::svc() {
  // No work, paused or not: it only waits to be told to end.
  if (m_hStopEvent) m_hStopEvent->Wait(WAIT_INFINITE);
  return 0;
}
