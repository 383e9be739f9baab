// The message library on its own (QtCore only): what a library that posts
// sees with and without an application object.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <vector>

#include "MsgEvent.h"

namespace {

// The windows are only carried and compared, never used, so any integer serves as an identity.
HWND FakeWindow(uintptr_t value) { return reinterpret_cast<HWND>(value); }

struct Seen {
  HWND hwnd;
  unsigned message;
  uintptr_t wParam;
  uintptr_t lParam;
};

// Records the message events that reach the application object.
class Recorder : public QObject {
 public:
  // Returning false lets every event go on to its target; the filter only copies message events
  // into seen.
  bool eventFilter(QObject*, QEvent* event) override {
    _tagMSG msg;
    if (MsgFromEvent(event, &msg)) seen.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    return false;
  }
  std::vector<Seen> seen;
};

}  // namespace

// Runs first, while the program has no application object.
TEST(MsgEvent, WithoutApplicationNothingIsPosted) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  // Both calls give 0: PostMessage finds no instance, and SendMessage, with no dispatcher
  // installed, falls through to it.
  EXPECT_EQ(PostMessage(nullptr, WM_DVD_BUILD_EVENT, 1, 2), 0);
  EXPECT_EQ(SendMessage(nullptr, WM_BURNER_EVENT, 1, 2), 0);
}

TEST(MsgEvent, DefaultEventIsZeroAndTypeIs1101) {
  CMsgEvent e;
  EXPECT_EQ(int(e.type()), 1101);
  EXPECT_EQ(e.hwnd, nullptr);
  EXPECT_EQ(e.message, 0u);
  EXPECT_EQ(e.wParam, 0u);
  EXPECT_EQ(e.lParam, 0u);
  // clone must carry all four fields, and this is checked through MsgFromEvent on the copy.
  std::unique_ptr<QEvent> copy(CMsgEvent(FakeWindow(8), 2306, 3, 4).clone());
  _tagMSG msg{};
  ASSERT_TRUE(MsgFromEvent(copy.get(), &msg));
  EXPECT_EQ(msg.hwnd, FakeWindow(8));
  EXPECT_EQ(msg.message, 2306u);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.lParam, 4u);
}

TEST(MsgEvent, OtherEventsAreNotMessages) {
  QEvent other(QEvent::User);
  // Filled with 7s beforehand to show that a refused event leaves msg untouched.
  _tagMSG msg{FakeWindow(1), 7, 7, 7, 0, {0, 0}};
  EXPECT_FALSE(MsgFromEvent(&other, &msg));
  EXPECT_EQ(msg.message, 7u);
  EXPECT_FALSE(MsgFromEvent(nullptr, &msg));
}

// Parameters and windows are pointer-sized: the upper half survives.
TEST(MsgEvent, PostedMessagesKeepPointerSizedParameters) {
  int argc = 1;
  char name[] = "messages_tests";
  char* argv[] = {name, nullptr};
  // The application lives on the stack, so it exists only for this test, and later tests again see
  // no instance.
  QCoreApplication app(argc, argv);
  Recorder recorder;
  app.installEventFilter(&recorder);

  // Bits are set above the low 32, so any cut to int or unsigned would show.
  const uintptr_t high = uintptr_t(0xFEDCBA9876543210ull);
  int record = 0;
  EXPECT_EQ(PostMessage(FakeWindow(high), WM_CONVERT_EVENT, high, reinterpret_cast<uintptr_t>(&record)), 1);
  // No dispatcher in this program: a send is posted the same way.
  EXPECT_EQ(SendMessage(nullptr, WM_BURNER_EVENT, 3, high - 1), 1);
  // Delivers both posted events here, and they reach the filter in the order they were posted.
  QCoreApplication::processEvents();

  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].hwnd, FakeWindow(high));
  EXPECT_EQ(recorder.seen[0].message, unsigned(WM_CONVERT_EVENT));
  EXPECT_EQ(recorder.seen[0].wParam, high);
  EXPECT_EQ(recorder.seen[0].lParam, reinterpret_cast<uintptr_t>(&record));
  EXPECT_EQ(recorder.seen[1].hwnd, nullptr);
  EXPECT_EQ(recorder.seen[1].message, unsigned(WM_BURNER_EVENT));
  EXPECT_EQ(recorder.seen[1].lParam, high - 1);
  // The filter is removed before recorder goes out of scope.
  app.removeEventFilter(&recorder);
}

namespace {

class FakeDispatcher : public MsgDispatcher {
 public:
  void DispatchMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) override {
    seen.push_back({window, message, wParam, lParam});
  }
  std::vector<Seen> seen;
};

}  // namespace

TEST(MsgEvent, SendGoesToTheDispatcherOnTheCallersThread) {
  FakeDispatcher dispatcher;
  // The dispatcher gets the send directly on this thread, so seen is filled without any event
  // processing.
  SetMsgDispatcher(&dispatcher);
  EXPECT_EQ(SendMessage(FakeWindow(16), WM_BURNER_EVENT, 5, 6), 1);
  SetMsgDispatcher(nullptr);
  // After removal the send falls back to posting, which gives 0 because the earlier test's
  // application is gone.
  EXPECT_EQ(SendMessage(FakeWindow(16), WM_BURNER_EVENT, 5, 6), 0);  // no application now
  ASSERT_EQ(dispatcher.seen.size(), 1u);
  EXPECT_EQ(dispatcher.seen[0].hwnd, FakeWindow(16));
  EXPECT_EQ(dispatcher.seen[0].wParam, 5u);
  EXPECT_EQ(dispatcher.seen[0].lParam, 6u);
}
