// Messages from worker threads reach the registered widgets on the GUI
// thread, each thread's messages in order, with their pointers intact.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "MsgEvent.h"

namespace {

constexpr uint32_t kMagic = 0x4D56524Du;

struct Record {
  uint32_t magic;
  int thread;
  int seq;
};

struct Got {
  HWND hwnd;
  unsigned message;
  uintptr_t wParam;
  uintptr_t lParam;
  bool onGuiThread;
};

class Receiver : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<Got> got;

 protected:
  void customEvent(QEvent* event) override {
    _tagMSG msg;
    if (!MsgFromEvent(event, &msg)) return;
    got.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam,
                   QThread::currentThread() == QCoreApplication::instance()->thread()});
  }
};

void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Two windows: a1 registered twice for 3001 in window A; a2 (window A) and
// b1 (window B) both for 3002.
struct Scene {
  Scene() {
    a1 = new Receiver(&windowA);
    a2 = new Receiver(&windowA);
    b1 = new Receiver(&windowB);
    CEventApplication* app = mvgui::App();
    app->addHandler(a1, 3001);
    app->addHandler(a1, 3001);
    app->addHandler(a2, 3002);
    app->addHandler(b1, 3002);
  }
  ~Scene() {
    CEventApplication* app = mvgui::App();
    app->removeHandler(a1);
    app->removeHandler(a2);
    app->removeHandler(b1);
  }
  QWidget windowA;
  QWidget windowB;
  Receiver* a1;
  Receiver* a2;
  Receiver* b1;
};

constexpr int kThreads = 8;
constexpr int kPerThread = 1000;

unsigned MessageOf(int i) { return (i % 2) ? 3001u : 3002u; }

HWND WindowOf(const Scene& s, int i) {
  switch (i % 3) {
    case 0: return nullptr;
    case 1: return const_cast<QWidget*>(&s.windowA);
    default: return const_cast<QWidget*>(&s.windowB);
  }
}

// The (thread, seq) pairs that a receiver should get from one thread.
std::vector<int> Expected(const Scene& s, unsigned message, HWND window, int copies) {
  std::vector<int> seqs;
  for (int i = 0; i < kPerThread; ++i) {
    const HWND w = WindowOf(s, i);
    if (MessageOf(i) == message && (!w || w == window))
      for (int c = 0; c < copies; ++c) seqs.push_back(i);
  }
  return seqs;
}

// Every event is checked against its record; returns the seqs per thread.
std::map<int, std::vector<int>> Check(const Receiver& r, unsigned message) {
  std::map<int, std::vector<int>> perThread;
  for (const Got& g : r.got) {
    EXPECT_TRUE(g.onGuiThread);
    EXPECT_EQ(g.message, message);
    const auto* record = reinterpret_cast<const Record*>(g.lParam);
    EXPECT_NE(record, nullptr);
    if (!record) continue;
    EXPECT_EQ(record->magic, kMagic);
    EXPECT_EQ(g.wParam, uintptr_t(record->thread) << 32 | uintptr_t(record->seq));
    perThread[record->thread].push_back(record->seq);
  }
  return perThread;
}

using Sender = int (*)(HWND, unsigned, uintptr_t, uintptr_t);

std::vector<std::thread> RunSenders(Scene& scene, Sender send, std::vector<std::vector<Record>>& records,
                                    std::atomic<int>& finished) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&scene, &records, &finished, send, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const Record& rec = records[t][i];
        EXPECT_EQ(send(WindowOf(scene, i), MessageOf(i), uintptr_t(t) << 32 | uintptr_t(i),
                       reinterpret_cast<uintptr_t>(&rec)),
                  1);
      }
      ++finished;
    });
  }
  return threads;
}

void Join(std::vector<std::thread>& threads) {
  for (auto& th : threads) th.join();
}

std::vector<std::vector<Record>> MakeRecords() {
  std::vector<std::vector<Record>> records(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; ++i) records[t].push_back({kMagic, t, i});
  return records;
}

void ExpectExact(const Scene& s) {
  const struct {
    const Receiver* r;
    unsigned message;
    HWND window;
    int copies;
  } cases[] = {{s.a1, 3001, const_cast<QWidget*>(&s.windowA), 2},
               {s.a2, 3002, const_cast<QWidget*>(&s.windowA), 1},
               {s.b1, 3002, const_cast<QWidget*>(&s.windowB), 1}};
  for (const auto& c : cases) {
    const auto perThread = Check(*c.r, c.message);
    const std::vector<int> expected = Expected(s, c.message, c.window, c.copies);
    ASSERT_EQ(int(perThread.size()), kThreads);
    for (const auto& [thread, seqs] : perThread) EXPECT_EQ(seqs, expected) << "thread " << thread;
  }
}

size_t ExpectedTotal(const Scene& s) {
  return kThreads * (Expected(s, 3001, const_cast<QWidget*>(&s.windowA), 2).size() +
                     Expected(s, 3002, const_cast<QWidget*>(&s.windowA), 1).size() +
                     Expected(s, 3002, const_cast<QWidget*>(&s.windowB), 1).size());
}

TEST(Messages, PostedFromEightThreadsReachExactlyTheirMatchesInOrder) {
  mvgui::App();
  Scene scene;
  auto records = MakeRecords();
  std::atomic<int> finished{0};
  auto threads = RunSenders(scene, &PostMessage, records, finished);
  const size_t total = ExpectedTotal(scene);
  const bool done = mvgui::WaitFor([&] {
    return finished == kThreads && scene.a1->got.size() + scene.a2->got.size() + scene.b1->got.size() >= total;
  });
  Join(threads);
  ASSERT_TRUE(done);
  Drain();
  ExpectExact(scene);
}

TEST(Messages, SentWhileTheGuiThreadChangesRegistrations) {
  Scene scene;
  auto records = MakeRecords();
  std::atomic<int> finished{0};
  // Changing registrations: one widget registered and dropped again and
  // again, and short-lived widgets deleted while registered.
  Receiver* churn = new Receiver(&scene.windowA);
  auto threads = RunSenders(scene, &SendMessage, records, finished);
  int round = 0;
  QPointer<Receiver> shortLived;
  std::vector<int> lastSeq(kThreads, -1);
  while (finished < kThreads) {
    CEventApplication* app = mvgui::App();
    if (round % 2 == 0)
      app->addHandler(churn, 3002);
    else
      app->removeHandler(churn);
    if (round % 7 == 0) {
      delete shortLived;
      shortLived = new Receiver(round % 14 ? &scene.windowA : &scene.windowB);
      app->addHandler(shortLived, 3001);
      app->addHandler(shortLived, 3002);
    }
    ++round;
    QCoreApplication::processEvents();
  }
  Join(threads);
  delete shortLived;
  mvgui::App()->removeHandler(churn);
  const size_t total = ExpectedTotal(scene);
  ASSERT_TRUE(mvgui::WaitFor(
      [&] { return scene.a1->got.size() + scene.a2->got.size() + scene.b1->got.size() >= total; }));
  Drain();
  ExpectExact(scene);
  // The changing one got some of its matches, each thread's in order.
  for (const auto& [thread, seqs] : Check(*churn, 3002)) {
    for (size_t i = 1; i < seqs.size(); ++i) EXPECT_LT(seqs[i - 1], seqs[i]) << "thread " << thread;
    for (int seq : seqs) {
      const HWND w = WindowOf(scene, seq);
      EXPECT_TRUE(!w || w == &scene.windowA);
    }
  }
  EXPECT_EQ(mvgui::App()->registrationCount(), 4);
}

// Registration cases: what each registration table receives from one
// posted message per number (window null).
struct RegistrationCase {
  const char* name;
  void (*arrange)(CEventApplication*, Receiver* first, Receiver* second);
  unsigned message;
  int firstGets;
  int secondGets;
  std::vector<unsigned> numbersAfter;
};

std::vector<unsigned> Numbers(CEventApplication* app) {
  const QList<unsigned> list = app->registeredMessages();
  return std::vector<unsigned>(list.begin(), list.end());
}

const RegistrationCase kRegistrationCases[] = {
    {"duplicate pair delivers twice",
     [](CEventApplication* app, Receiver* a, Receiver*) {
       app->addHandler(a, 2306);
       app->addHandler(a, 2306);
     },
     2306, 2, 0, {2306}},
    {"removing one of two keeps the number",
     [](CEventApplication* app, Receiver* a, Receiver* b) {
       app->addHandler(a, 2306);
       app->addHandler(b, 2306);
       app->removeHandler(a);
     },
     2306, 0, 1, {2306}},
    {"removeHandler drops every registration of the widget",
     [](CEventApplication* app, Receiver* a, Receiver*) {
       app->addHandler(a, 2306);
       app->addHandler(a, 4001);
       app->addHandler(a, 2306);
       app->removeHandler(a);
     },
     2306, 0, 0, {}},
    {"number 1023 is ignored",
     [](CEventApplication* app, Receiver* a, Receiver*) { app->addHandler(a, 1023); }, 1023, 0, 0, {1023}},
    {"number 1024 is delivered",
     [](CEventApplication* app, Receiver* a, Receiver*) { app->addHandler(a, 1024); }, 1024, 1, 0, {1024}},
    {"another number is not delivered",
     [](CEventApplication* app, Receiver* a, Receiver*) { app->addHandler(a, 6326); }, 6327, 0, 0, {6326}},
};

TEST(Messages, RegistrationTable) {
  CEventApplication* app = mvgui::App();
  for (const RegistrationCase& c : kRegistrationCases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* first = new Receiver(&window);
    auto* second = new Receiver(&window);
    c.arrange(app, first, second);
    EXPECT_EQ(Numbers(app), c.numbersAfter);
    EXPECT_EQ(PostMessage(nullptr, c.message, 0, 0), 1);
    Drain();
    EXPECT_EQ(int(first->got.size()), c.firstGets);
    EXPECT_EQ(int(second->got.size()), c.secondGets);
    app->removeHandler(first);
    app->removeHandler(second);
    EXPECT_EQ(app->registrationCount(), 0);
    EXPECT_TRUE(Numbers(app).empty());
  }
}

TEST(Messages, PostedBeforeRegisteringIsDropped) {
  CEventApplication* app = mvgui::App();
  QWidget window;
  auto* r = new Receiver(&window);
  PostMessage(nullptr, 2306, 1, 0);
  Drain();
  app->addHandler(r, 2306);
  Drain();
  EXPECT_TRUE(r->got.empty());
  PostMessage(nullptr, 2306, 2, 0);
  Drain();
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0].wParam, 2u);
  app->removeHandler(r);
}

TEST(Messages, ChildDeletedWhileRegisteredGetsNothingAndLeavesNothing) {
  CEventApplication* app = mvgui::App();
  QWidget window;
  auto* keeper = new Receiver(&window);
  auto* child = new Receiver(&window);
  app->addHandler(child, 2300);
  app->addHandler(child, 2306);
  app->addHandler(keeper, 2300);
  // Queued for the child, then the child goes (a panel gets no close event).
  SendMessage(nullptr, 2300, 1, 0);
  EXPECT_EQ(app->registrationCount(), 3);
  delete child;
  EXPECT_EQ(app->registrationCount(), 1);
  EXPECT_EQ(Numbers(app), std::vector<unsigned>{2300});
  PostMessage(nullptr, 2306, 0, 0);
  PostMessage(nullptr, 2300, 2, 0);
  Drain();
  ASSERT_EQ(keeper->got.size(), 2u);
  app->removeHandler(keeper);
}

TEST(Messages, WindowFilterFollowsReparenting) {
  CEventApplication* app = mvgui::App();
  QWidget windowA;
  QWidget windowB;
  auto* panel = new QWidget(&windowA);
  auto* r = new Receiver(panel);
  app->addHandler(r, 4001);
  PostMessage(&windowB, 4001, 1, 0);
  PostMessage(&windowA, 4001, 2, 0);
  Drain();
  panel->setParent(&windowB);  // the receiver's window changes with its ancestor
  PostMessage(&windowA, 4001, 3, 0);
  PostMessage(&windowB, 4001, 4, 0);
  Drain();
  SendMessage(&windowB, 4001, 5, 0);
  Drain();
  ASSERT_EQ(r->got.size(), 3u);
  EXPECT_EQ(r->got[0].wParam, 2u);
  EXPECT_EQ(r->got[1].wParam, 4u);
  EXPECT_EQ(r->got[2].wParam, 5u);
  EXPECT_EQ(r->got[2].hwnd, &windowB);
  app->removeHandler(r);
}

}  // namespace
