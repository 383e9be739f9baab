#include "QtThread.h"

// QThread's own join is invisible to the thread sanitizer (Qt is not
// instrumented); the end of run and the destructor's wait are marked.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define MV_TSAN_RELEASE(p) __tsan_release(p)
#define MV_TSAN_ACQUIRE(p) __tsan_acquire(p)
#else
#define MV_TSAN_RELEASE(p) ((void)(p))
#define MV_TSAN_ACQUIRE(p) ((void)(p))
#endif

CQtThread::CQtThread() : QThread(nullptr) { QThread::setTerminationEnabled(true); }

CQtThread::~CQtThread() {
  wait();
  MV_TSAN_ACQUIRE(this);
}

void CQtThread::startFun(ThreadFunction fn, void* arg) {
  m_fn = fn;
  m_arg = arg;
  start(QThread::InheritPriority);
}

void CQtThread::run() {
  if (m_fn) m_fn(m_arg);
  MV_TSAN_RELEASE(this);
}
