#pragma once
// Windows-style events, scoped lock and thread start over POSIX threads.
#include <pthread.h>

#include <atomic>
#include <cwchar>

#include "PortTypes.h"

class SyncEvent {
 public:
  SyncEvent(unsigned manualReset, unsigned initialState);
  ~SyncEvent();
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // 0 when set (an auto-reset event is cleared again), 258 on time-out.
  // A waiter wakes as soon as the event is set; 0xFFFFFFFF waits for ever.
  unsigned Wait(unsigned timeoutMs);

 private:
  pthread_mutex_t m_mutex;
  pthread_cond_t m_changed;  // broadcast by SetEvent, on the monotonic clock
  std::atomic<int> m_bSignaled;
  unsigned m_bManualReset;
};

SyncEvent* SyncCreateEvent(void* attributes, unsigned manualReset, unsigned initialState,
                           const char* name);
SyncEvent* SyncCreateEvent(void* attributes, unsigned manualReset, unsigned initialState,
                           const wchar_t* name);
void SyncCloseEvent(SyncEvent* event);

class CSingleLock {
 public:
  explicit CSingleLock(pthread_mutex_t* mutex) : m_pMutex(mutex) { pthread_mutex_lock(m_pMutex); }
  virtual ~CSingleLock() { pthread_mutex_unlock(m_pMutex); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

 private:
  pthread_mutex_t* m_pMutex;
};

// A joinable thread running start(arg); the handle is a heap pthread_t owned
// by the caller (free with delete), or null when creation fails.
pthread_t* _beginthreadex(void* security, unsigned stackSize, void* (*start)(void*), void* arg,
                          unsigned initFlags, unsigned* threadId);

void SyncSleepMs(unsigned ms);
