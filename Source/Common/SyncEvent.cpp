#include "SyncEvent.h"

#include <sys/times.h>
#include <unistd.h>

#include <new>

SyncEvent::SyncEvent(unsigned manualReset, unsigned initialState)
    : m_bSignaled(initialState ? 1 : 0), m_bManualReset(manualReset) {
  pthread_mutex_init(&m_mutex, nullptr);
}

SyncEvent::~SyncEvent() { pthread_mutex_destroy(&m_mutex); }

void SyncEvent::SetEvent() {
  pthread_mutex_lock(&m_mutex);
  m_bSignaled.store(1);
  pthread_mutex_unlock(&m_mutex);
}

void SyncEvent::ResetEvent() {
  pthread_mutex_lock(&m_mutex);
  m_bSignaled.store(0);
  pthread_mutex_unlock(&m_mutex);
}

unsigned SyncEvent::Wait(unsigned timeoutMs) {
  const unsigned start = SyncTickMs();
  for (;;) {
    if (m_bSignaled.load()) {
      // Check and clear together, so that one SetEvent releases one waiter.
      pthread_mutex_lock(&m_mutex);
      const bool taken = m_bSignaled.load() != 0;
      if (taken && !m_bManualReset) m_bSignaled.store(0);
      pthread_mutex_unlock(&m_mutex);
      if (taken) return 0;
    }
    if (timeoutMs == 0) return WAIT_TIMEOUT_RESULT;
    if (SyncTickMs() - start >= timeoutMs) return WAIT_TIMEOUT_RESULT;
    SyncSleepMs(10);
  }
}

SyncEvent* SyncCreateEvent(void*, unsigned manualReset, unsigned initialState, const char*) {
  return new (std::nothrow) SyncEvent(manualReset, initialState);
}

SyncEvent* SyncCreateEvent(void*, unsigned manualReset, unsigned initialState, const wchar_t*) {
  return new (std::nothrow) SyncEvent(manualReset, initialState);
}

void SyncCloseEvent(SyncEvent* event) { delete event; }

pthread_t* _beginthreadex(void*, unsigned, void* (*start)(void*), void* arg, unsigned, unsigned*) {
  auto* handle = new (std::nothrow) pthread_t;
  if (!handle) return nullptr;
  if (pthread_create(handle, nullptr, start, arg) != 0) {
    delete handle;
    return nullptr;
  }
  return handle;
}

unsigned SyncTickMs() {
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  struct tms unused;
  const clock_t ticks = times(&unused);
  return unsigned((unsigned long long)ticks * 1000ull / (unsigned long long)ticksPerSecond);
}

void SyncSleepMs(unsigned ms) { usleep(useconds_t(ms) * 1000); }
