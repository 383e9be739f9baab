#pragma once
// Runs a plain C callback on a Qt thread (one operation per object).
#include <QThread>

class CQtThread : public QThread {
 public:
  typedef unsigned (*ThreadFunction)(void*);

  CQtThread();
  // Waits for a running callback: Qt 6 aborts when a running QThread is
  // destroyed.
  ~CQtThread() override;

  void startFun(ThreadFunction fn, void* arg);

 protected:
  void run() override;

 private:
  ThreadFunction m_fn = nullptr;
  void* m_arg = nullptr;
};
