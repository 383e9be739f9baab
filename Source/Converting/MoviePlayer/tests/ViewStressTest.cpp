#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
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

TEST(ViewStress, TraceViewFollowsItsWindow) {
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
  EVDestroy(trace);
}

// Destroyed before its render thread has properly begun.
TEST(ViewStress, DestroyedRightAfterCreate) {
  QWidget* parent = MakeParent(160, 120);
  const tagRECT r{0, 0, 160, 120};
  for (int i = 0; i < 20; ++i) {
    IYv12View* view = EVCreate(i % 2 ? parent : nullptr, &r);
    ASSERT_NE(view, nullptr);
    EVDestroy(view);
  }
  delete parent;
}

// A producer that shows pictures until the view refuses them, while the GUI
// thread destroys the view under it: a trace view (no parent) and a view in
// a window.
class ViewDies : public testing::TestWithParam<bool> {};

TEST_P(ViewDies, WhilePicturesArrive) {
  QWidget* parent = GetParam() ? MakeParent(320, 240) : nullptr;
  const tagRECT r = parent ? tagRECT{0, 0, 320, 240} : tagRECT{60, 60, 380, 300};
  IYv12View* view = EVCreate(parent, &r);
  ASSERT_NE(view, nullptr);
  // Shown, so that the pictures are drawn.
  WaitExposed(parent ? view : static_cast<ImageTraceView*>(view)->InnerView());
  std::atomic<int> shown{0};
  std::atomic<bool> refused{false};
  std::thread producer([&] {
    Picture a = RedBlue(64, 48), b = RedBlue(96, 64);
    for (int i = 0;; ++i) {
      const int result = i % 5 == 4 ? EVShowImage(view, nullptr, nullptr)
                                    : EVShowYUVImage(view, i % 2 ? &a.image : &b.image);
      if (result != 1) break;
      shown.fetch_add(1);
    }
    refused.store(true);
  });
  // The GUI thread keeps handling its events while the pictures arrive.
  mvgui::WaitFor([&] { return shown.load() > 50; });
  EXPECT_FALSE(refused.load());
  EVDestroy(view);
  producer.join();
  EXPECT_TRUE(refused.load());
  EXPECT_GT(shown.load(), 50);
  // The stale handle is refused from the GUI thread too, and a second
  // destroy leaves it alone.
  Picture p = RedBlue(16, 16);
  EXPECT_EQ(EVShowYUVImage(view, &p.image), 0);
  EVDestroy(view);
  delete parent;
}

INSTANTIATE_TEST_SUITE_P(ViewStress, ViewDies, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InAWindow" : "TraceView");
                         });

}  // namespace
