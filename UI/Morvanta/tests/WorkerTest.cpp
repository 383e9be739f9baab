// Worker threads and the status text they hand to dialogs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "QtThread.h"
#include "StatusString.h"

namespace {

// Reads the status text when it handles a message, as the burn dialog does.
class TextReader : public QWidget {
 public:
  std::vector<QString> read;

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == kMsgEventType) read.push_back(g_statusText.getText());
  }
};

struct Work {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<int> calls{0};
  // The callback holds on until this is set (it sleeps after that).
  std::atomic<bool> go{true};
};

unsigned SleepyWork(void* arg) {
  auto* work = static_cast<Work*>(arg);
  work->started = true;
  ++work->calls;
  while (!work->go) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  work->finished = true;
  return 7;
}

unsigned TextWork(void*) {
  g_statusText.setText("writing the first title");
  PostMessage(nullptr, WM_DVD_BUILD_EVENT, 1, 0);
  g_statusText.setText("writing the second title");
  PostMessage(nullptr, WM_DVD_BUILD_EVENT, 1, 0);
  return 0;
}

// Runs first in this program: nothing has set a text yet.
TEST(StatusText, EmptyAtFirst) { EXPECT_TRUE(StatusString().getText().isEmpty()); }

TEST(StatusText, TwoTextsBeforeTheFirstMessageAreBothReadAsTheSecond) {
  EXPECT_TRUE(g_statusText.getText().isEmpty());
  CEventApplication* app = mvgui::App();
  TextReader reader;
  app->addHandler(&reader, WM_DVD_BUILD_EVENT);
  {
    CQtThread worker;
    worker.startFun(&TextWork, nullptr);
    worker.wait();
  }
  ASSERT_TRUE(mvgui::WaitFor([&] { return reader.read.size() == 2; }));
  EXPECT_EQ(reader.read[0], "writing the second title");
  EXPECT_EQ(reader.read[1], "writing the second title");
  app->removeHandler(&reader);
}

TEST(QtThread, RunsTheCallbackOnItsOwnThread) {
  Work work;
  CQtThread thread;
  EXPECT_FALSE(thread.isRunning());
  thread.startFun(&SleepyWork, &work);
  thread.wait();
  EXPECT_TRUE(work.finished);
  EXPECT_EQ(work.calls, 1);
  EXPECT_TRUE(thread.isFinished());
}

TEST(QtThread, DeletedWhileItsCallbackSleepsReturnsAfterIt) {
  Work work;
  work.go = false;  // running for certain while it is looked at
  auto* thread = new CQtThread;
  thread->startFun(&SleepyWork, &work);
  while (!work.started) std::this_thread::yield();
  EXPECT_TRUE(thread->isRunning());
  work.go = true;
  delete thread;  // Qt 6 would abort on a running QThread
  EXPECT_TRUE(work.finished);
}

TEST(QtThread, WithoutCallbackItEndsAtOnce) {
  CQtThread thread;
  thread.startFun(nullptr, nullptr);
  EXPECT_TRUE(thread.wait());
  EXPECT_TRUE(thread.isFinished());
}

}  // namespace
