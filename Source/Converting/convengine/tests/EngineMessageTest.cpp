// Message 5000 from the worker reaches the application object on the GUI
// thread, naming the window given to MCStart.
#include <QCoreApplication>
#include <QThread>

#include "EngineTestSupport.h"
#include "MsgEvent.h"

using namespace convtest;

namespace {

// One message as the application received it, with whether it arrived on the application's own
// thread.
struct Seen {
  HWND window;
  unsigned message;
  uintptr_t wParam;
  uintptr_t lParam;
  bool guiThread;
};

class Receiver : public QCoreApplication {
 public:
  Receiver(int& argc, char** argv) : QCoreApplication(argc, argv) {}
  std::vector<Seen> seen;

 protected:
  // Events that MsgFromEvent does not turn into a message are ignored.
  void customEvent(QEvent* event) override {
    _tagMSG msg{};
    if (!MsgFromEvent(event, &msg)) return;
    seen.push_back(Seen{msg.hwnd, msg.message, msg.wParam, msg.lParam, QThread::currentThread() == thread()});
  }
};

// The engine posts one message to `job.window` for each progress callback and one more for the
// result. All of them must be delivered on the GUI thread.
TEST_F(EngineFixture, ProgressAndResultArePosted) {
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  int argc = 1;
  char name[] = "convengine_message_tests";
  char* argv[] = {name, nullptr};
  Receiver app(argc, argv);
  Job job = PalJob("posted.mpg");
  // The handle is only compared against the messages' window field.
  job.window = reinterpret_cast<HWND>(uintptr_t(0x5000));  // never dereferenced
  // Delivers the posted messages while Run polls the engine.
  job.onWait = [&] { QCoreApplication::processEvents(); };
  const JobResult r = Run(job);
  // Picks up any message posted after Run's last wait step.
  QCoreApplication::processEvents();
  ASSERT_EQ(r.result, 0);
  ASSERT_GE(app.seen.size(), 3u);
  int reports = 0;
  // Counts every progress call, the closing 10000 report included.
  for (const Call& c : r.calls) reports += c.code == MC_CODE_PROGRESS ? 1 : 0;
  EXPECT_EQ(int(app.seen.size()), reports + 1);
  for (const Seen& s : app.seen) {
    EXPECT_EQ(s.window, job.window);
    EXPECT_EQ(s.message, unsigned(WM_CONVERT_EVENT));
    EXPECT_TRUE(s.guiThread);
  }
  // Every message but the last has wParam 0 and lParam within the 0 to 10000 progress range.
  for (size_t i = 0; i + 1 < app.seen.size(); ++i) {
    EXPECT_EQ(app.seen[i].wParam, 0u);
    EXPECT_LE(app.seen[i].lParam, 10000u);
  }
  // The message before the last one is the closing 10000 report.
  EXPECT_EQ(app.seen[app.seen.size() - 2].lParam, 10000u);
  // The last message is the result, with wParam 100 and lParam 0.
  EXPECT_EQ(app.seen.back().wParam, 100u);
  EXPECT_EQ(app.seen.back().lParam, 0u);
}

}  // namespace
