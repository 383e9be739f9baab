#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "ImageTraceView.h"
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

TEST(ViewStress, ProducerAgainstGuiChangesThenDestroy) {
  QWidget* parent = MakeParent(320, 240);
  const tagRECT r{0, 0, 320, 240};
  IYv12View* view = EVCreate(parent, &r);
  ASSERT_NE(view, nullptr);
  std::atomic<int> shown{0};
  std::thread producer([&] {
    Picture a = RedBlue(64, 48), b = RedBlue(96, 64);
    for (int i = 0; i < 500; ++i) {
      EVShowYUVImage(view, i % 7 == 6 ? nullptr : (i % 2 ? &a.image : &b.image));
      shown.fetch_add(1);
    }
  });
  int round = 0;
  while (shown.load() < 500) {
    ++round;
    EVGetHwnd(view)->setGeometry(round % 20, round % 10, 200 + round % 120, 150 + round % 90);
    tagRECT crop{round % 30, 2, 40 + round % 20, 40};
    view->SetCropRect(&crop);
    view->SetCropMode(round % 3);
    tagRECT movable{4, 4, 30 + round % 10, 30};
    view->SetMovableRect(round % 4 ? &movable : nullptr);
    view->GetMovableRect();
    EVSetDisplayResizeMode(view, IMAGE_RESIZE_METHOD(round % 6));
    view->SetSrcAspectRatio(round % 2 ? 16 : 0, 9);
    QCoreApplication::processEvents();
  }
  producer.join();
  EVDestroy(view);
  delete parent;
  EXPECT_GT(round, 0);
}

TEST(ViewStress, TraceViewFollowsItsWindowAndDiesWhilePicturesArrive) {
  const tagRECT r{60, 60, 380, 300};
  IYv12View* trace = EVCreate(nullptr, &r);
  ASSERT_NE(trace, nullptr);
  QWidget* window = EVGetHwnd(trace);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(EVSetDisplayResizeMode(trace, IMAGE_RESIZE_STRETCH), 1);
  IYv12View* inner = static_cast<ImageTraceView*>(trace)->InnerView();
  window->resize(250, 180);
  mvgui::WaitFor([&] { return inner->GetHwnd()->size() == QSize(250, 180); });
  EXPECT_EQ(inner->GetHwnd()->size(), QSize(250, 180));

  std::atomic<bool> stop{false};
  std::atomic<int> shown{0};
  std::thread producer([&] {
    Picture p = RedBlue(64, 48);
    while (!stop.load()) {
      EVShowYUVImage(trace, &p.image);
      shown.fetch_add(1);
    }
  });
  mvgui::WaitFor([&] { return shown.load() > 50; });
  stop.store(true);
  producer.join();
  EVDestroy(trace);
  EXPECT_GT(shown.load(), 50);
}

}  // namespace
