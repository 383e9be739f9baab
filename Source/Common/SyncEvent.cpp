#include "SyncEvent.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <new>

SyncEvent::SyncEvent(unsigned manualReset, unsigned initialState)
    : m_bSignaled(initialState ? 1 : 0), m_bManualReset(manualReset) {
  pthread_mutex_init(&m_mutex, nullptr);
  // Time-outs run on the monotonic clock, so a change of the wall clock
  // neither ends nor stretches them.
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&m_changed, &attr);
  pthread_condattr_destroy(&attr);
}

SyncEvent::~SyncEvent() {
  pthread_cond_destroy(&m_changed);
  pthread_mutex_destroy(&m_mutex);
}

void SyncEvent::SetEvent() {
  pthread_mutex_lock(&m_mutex);
  m_bSignaled.store(1);
  // Every waiter looks; of an auto-reset event's waiters only the first
  // to take the mutex finds it set.
  pthread_cond_broadcast(&m_changed);
  pthread_mutex_unlock(&m_mutex);
}

void SyncEvent::ResetEvent() {
  pthread_mutex_lock(&m_mutex);
  m_bSignaled.store(0);
  pthread_mutex_unlock(&m_mutex);
}

static timespec DeadlineAfter(unsigned ms) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += time_t(ms / 1000);
  t.tv_nsec += long(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

unsigned SyncEvent::Wait(unsigned timeoutMs) {
  // The common poll of a clear event with no time to wait takes no lock.
  if (timeoutMs == 0 && !m_bSignaled.load()) return WAIT_TIMEOUT_RESULT;
  pthread_mutex_lock(&m_mutex);
  if (timeoutMs == WAIT_INFINITE) {
    while (!m_bSignaled.load()) pthread_cond_wait(&m_changed, &m_mutex);
  } else if (timeoutMs != 0) {
    const timespec deadline = DeadlineAfter(timeoutMs);
    while (!m_bSignaled.load()) {
      if (pthread_cond_timedwait(&m_changed, &m_mutex, &deadline) == ETIMEDOUT) break;
    }
  }
  // Check and clear together, so that one SetEvent releases one waiter.
  const bool taken = m_bSignaled.load() != 0;
  if (taken && !m_bManualReset) m_bSignaled.store(0);
  pthread_mutex_unlock(&m_mutex);
  return taken ? 0 : WAIT_TIMEOUT_RESULT;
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

void SyncSleepMs(unsigned ms) { usleep(useconds_t(ms) * 1000); }
