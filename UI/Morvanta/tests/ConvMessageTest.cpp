// A conversion's message 5000 reaches the widget registered for it through
// the program's application object, on the GUI thread: progress reports
// (0, p), then the result (100, 0).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <vector>

#include "EngineTestSupport.h"
#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "MsgEvent.h"

namespace {

struct Got {
  HWND hwnd;
  uintptr_t wParam;
  uintptr_t lParam;
  bool onGuiThread;
};

class Receiver : public QWidget {
 public:
  std::vector<Got> got;

 protected:
  void customEvent(QEvent* event) override {
    _tagMSG msg;
    if (!MsgFromEvent(event, &msg) || msg.message != unsigned(WM_CONVERT_EVENT)) return;
    got.push_back({msg.hwnd, msg.wParam, msg.lParam,
                   QThread::currentThread() == QCoreApplication::instance()->thread()});
  }
};

class ConvMessage : public convtest::EngineFixture {};

TEST_F(ConvMessage, ProgressAndResultReachTheRegisteredWidget) {
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
  CEventApplication* app = mvgui::App();
  Receiver receiver;
  app->addHandler(&receiver, unsigned(WM_CONVERT_EVENT));
  convtest::Job job = PalJob("posted.mpg");
  job.window = receiver.window();
  job.onWait = [] { QCoreApplication::processEvents(); };
  const convtest::JobResult r = Run(job);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(r.result, 0);
  ASSERT_GE(receiver.got.size(), 2u);
  for (const Got& g : receiver.got) {
    EXPECT_EQ(g.hwnd, reinterpret_cast<HWND>(receiver.window()));
    EXPECT_TRUE(g.onGuiThread);
  }
  for (size_t i = 0; i + 1 < receiver.got.size(); ++i) {
    EXPECT_EQ(receiver.got[i].wParam, 0u);
    EXPECT_LE(receiver.got[i].lParam, 10000u);
  }
  EXPECT_EQ(receiver.got[receiver.got.size() - 2].lParam, 10000u);
  EXPECT_EQ(receiver.got.back().wParam, 100u);
  EXPECT_EQ(receiver.got.back().lParam, 0u);
}

}  // namespace
