/*
 * Drives a GLYV12View subclass with synthetic Qt mouse events on its surface window. Tests check
 * crop and movable rectangle editing, hover cursors and double-click timing. The fixture stretches
 * a 400x300 picture over a 400x300 view, so view and picture coordinates match. A Receiver widget
 * registered with the event application collects the posted rectangle-changed messages. Settle
 * pumps the event loop so those messages arrive before the assertions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <vector>

#include "EventApplication.h"
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

// Receives the rectangle notifications and reads the rectangle back at
// once, as the editing dialog does.
class Receiver : public QWidget {
 public:
  // A child of the view's window: the notifications name that window.
  Receiver(IYv12View* view, QWidget* window) : QWidget(window), view_(view) {
    // Registers for both notifications. The destructor unregisters, so no message reaches a
    // deleted widget.
    mvgui::App()->addHandler(this, WM_CROP_RECT_CHANGED);
    mvgui::App()->addHandler(this, WM_MOVABLE_RECT_CHANGED);
  }
  ~Receiver() override { mvgui::App()->removeHandler(this); }

  struct Note {
    unsigned message;
    tagRECT rect;
  };
  std::vector<Note> notes;

 protected:
  bool event(QEvent* e) override {
    MSG msg;
    // Events that carry no message are handled by QWidget as usual.
    if (!MsgFromEvent(e, &msg)) return QWidget::event(e);
    // {-1,-1,-1,-1} is kept when no movable rectangle exists to read back.
    tagRECT r{-1, -1, -1, -1};
    if (msg.message == WM_MOVABLE_RECT_CHANGED && view_->GetMovableRect()) r = *view_->GetMovableRect();
    if (msg.message == WM_CROP_RECT_CHANGED) view_->GetCropRect(&r);
    notes.push_back(Note{msg.message, r});
    return true;
  }

 private:
  IYv12View* view_;
};

// Records the messages the surface's events become.
class RecordingView : public GLYV12View {
 public:
  int ProcessWindowMessage(QWidget* v, unsigned message, uintptr_t w, uintptr_t l, unsigned long& result,
                           unsigned long id) override {
    // Records only the two click messages, in order, then passes every message to the base class.
    if (message == VIEW_WM_LBUTTONDOWN || message == VIEW_WM_LBUTTONDBLCLK) clicks.push_back(message);
    return GLYV12View::ProcessWindowMessage(v, message, w, l, result, id);
  }
  std::vector<unsigned> clicks;
};

class ViewInput : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = MakeParent(400, 300);
    view_ = new RecordingView;
    // Create returns 1 on success; the view covers the whole parent.
    ASSERT_EQ(view_->Create(parent_, VRECT{0, 0, 400, 300}, 0, 0), 1);
    WaitExposed(view_);
    // One picture pixel per view pixel.
    picture_ = std::make_unique<Picture>(RedBlue(400, 300));
    view_->SetDisplayResizeMode(IMAGE_RESIZE_STRETCH);
    view_->ShowYUVImage(&picture_->image);
    receiver_ = new Receiver(view_, parent_);
    // Mouse events go to the surface window the view draws on.
    surface_ = view_->SurfaceWindow();
  }
  void TearDown() override {
    // The receiver unregisters first, then the view goes, and its parent goes last.
    delete receiver_;
    delete view_;
    delete parent_;
  }
  void Drag(QPoint from, std::vector<QPoint> path) {
    QTest::mousePress(surface_, Qt::LeftButton, {}, from);
    for (QPoint p : path) QTest::mouseMove(surface_, p);
    // Releases at the last point of the path, so the path must not be empty.
    QTest::mouseRelease(surface_, Qt::LeftButton, {}, path.back());
  }
  // Lets the posted notifications arrive.
  void Settle() {
    // Several passes rather than one, so that messages posted while earlier ones were handled also
    // arrive.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void SetMovable(tagRECT r) {
    view_->SetMovableRect(&r);
    view_->Update();  // draws the frame the hit test uses
  }

  QWidget* parent_ = nullptr;
  RecordingView* view_ = nullptr;
  std::unique_ptr<Picture> picture_;
  Receiver* receiver_ = nullptr;
  QWindow* surface_ = nullptr;
};

TEST_F(ViewInput, TopLeftHandleStopsAtTheMinimumSize) {
  SetMovable(tagRECT{100, 100, 140, 140});
  // The top-left handle is dragged toward (160,170) while right and bottom stay at 140. Left and
  // top stop at 124, leaving a 16x16 minimum. Each of the two steps posts one notification.
  Drag(QPoint(100, 100), {QPoint(120, 120), QPoint(160, 170)});
  Settle();
  const tagRECT* r = view_->GetMovableRect();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->left, 124);
  EXPECT_EQ(r->top, 124);
  EXPECT_EQ(r->right, 140);
  EXPECT_EQ(r->bottom, 140);
  // One notification per drag step, each posted after the step was stored.
  ASSERT_EQ(receiver_->notes.size(), 2u);
  for (const auto& n : receiver_->notes) EXPECT_EQ(n.message, unsigned(WM_MOVABLE_RECT_CHANGED));
  EXPECT_EQ(receiver_->notes.back().rect.left, 124);
  EXPECT_EQ(receiver_->notes.back().rect.bottom, 140);
}

TEST_F(ViewInput, NotificationFindsTheStepStored) {
  SetMovable(tagRECT{100, 100, 140, 140});
  // (139,139) is the bottom-right handle. The notification already reads 170 and 150, so the step
  // was stored before the message was posted.
  Drag(QPoint(139, 139), {QPoint(170, 150)});
  Settle();
  ASSERT_EQ(receiver_->notes.size(), 1u);
  EXPECT_EQ(receiver_->notes[0].rect.right, 170);
  EXPECT_EQ(receiver_->notes[0].rect.bottom, 150);
}

TEST_F(ViewInput, PressOutsideTheMovableRectangleDoesNothing) {
  SetMovable(tagRECT{100, 100, 140, 140});
  // The press misses the rectangle, so a later move across it changes nothing.
  Drag(QPoint(20, 20), {QPoint(60, 60), QPoint(120, 120)});
  Settle();
  EXPECT_TRUE(receiver_->notes.empty());
  EXPECT_EQ(view_->GetMovableRect()->left, 100);
  EXPECT_EQ(view_->GetMovableRect()->right, 140);
}

TEST_F(ViewInput, MovableRectangleMayLeaveThePictureButKeepsAnOverlap) {
  SetMovable(tagRECT{100, 100, 140, 140});
  // Dragging the body 420 pixels left would put left at -320. Since 16 pixels must still overlap
  // the picture, right stops at 16 and left at 16 - 40 = -24.
  Drag(QPoint(120, 120), {QPoint(-300, 120)});
  Settle();
  // 16 view pixels are 16 picture pixels here: L >= 16 - 40.
  EXPECT_EQ(view_->GetMovableRect()->left, -24);
  EXPECT_EQ(view_->GetMovableRect()->right, 16);
}

struct CropDrag {
  QPoint to;
  tagRECT expected;
};

class CropFromNoHandle : public ViewInput, public testing::WithParamInterface<CropDrag> {};

TEST_P(CropFromNoHandle, ClampedAndNormalised) {
  // With no crop set, the press at (50,60) is away from any handle. It starts a new crop up to the
  // drag end, normalised and clamped to 0..400 x 0..300. For example, (-40,350) gives
  // {0,60,50,300}.
  view_->SetCropMode(1);
  Drag(QPoint(50, 60), {GetParam().to});
  Settle();
  tagRECT r{};
  view_->GetCropRect(&r);
  const tagRECT& e = GetParam().expected;
  EXPECT_EQ(r.left, e.left);
  EXPECT_EQ(r.top, e.top);
  EXPECT_EQ(r.right, e.right);
  EXPECT_EQ(r.bottom, e.bottom);
  ASSERT_EQ(receiver_->notes.size(), 1u);
  EXPECT_EQ(receiver_->notes[0].message, unsigned(WM_CROP_RECT_CHANGED));
  EXPECT_EQ(receiver_->notes[0].rect.right, e.right);
}

INSTANTIATE_TEST_SUITE_P(Drags, CropFromNoHandle,
                         testing::Values(CropDrag{QPoint(90, 120), tagRECT{50, 60, 90, 120}},
                                         CropDrag{QPoint(30, 30), tagRECT{30, 30, 50, 60}},
                                         CropDrag{QPoint(-40, 350), tagRECT{0, 60, 50, 300}},
                                         CropDrag{QPoint(600, -5), tagRECT{50, 0, 400, 60}}),
                         [](const testing::TestParamInfo<CropDrag>& info) {
                           return "to_" + std::to_string(info.index);
                         });

TEST_F(ViewInput, MovingTheCropAgainstTheLeftEdgeKeepsItsWidth) {
  tagRECT crop{100, 100, 200, 200};
  view_->SetCropRect(&crop);
  view_->SetCropMode(1);
  // The drag moves the crop by -150 across and +10 down. Left stops at 0 and the width of 100 is
  // kept, while the vertical move still applies, giving top 110.
  Drag(QPoint(150, 140), {QPoint(100, 140), QPoint(0, 150)});
  Settle();
  tagRECT r{};
  view_->GetCropRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.top, 110);
  EXPECT_EQ(r.bottom, 210);
}

TEST_F(ViewInput, HoverCursorsByHandle) {
  SetMovable(tagRECT{100, 100, 140, 140});
  struct Case {
    QPoint at;
    Qt::CursorShape shape;
  };
  // Corners give diagonal cursors, edges give horizontal or vertical ones, and the inside gives
  // the move cursor. 139 is the last pixel of a 100..140 rectangle.
  const Case cases[] = {{{100, 100}, Qt::SizeFDiagCursor}, {{139, 139}, Qt::SizeFDiagCursor},
                        {{139, 100}, Qt::SizeBDiagCursor}, {{100, 139}, Qt::SizeBDiagCursor},
                        {{100, 120}, Qt::SizeHorCursor},   {{139, 120}, Qt::SizeHorCursor},
                        {{120, 100}, Qt::SizeVerCursor},   {{120, 139}, Qt::SizeVerCursor},
                        {{112, 128}, Qt::SizeAllCursor}};
  for (const Case& c : cases) {
    QTest::mouseMove(surface_, c.at);
    EXPECT_EQ(surface_->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
  }
  // Outside the frame and outside the view the cursor stays.
  QTest::mouseMove(surface_, QPoint(300, 250));
  // (300,250) leaves the move cursor from (112,128). Moving past the 400-wide view to (420,100)
  // leaves the corner cursor from (100,100).
  EXPECT_EQ(surface_->cursor().shape(), Qt::SizeAllCursor);
  QTest::mouseMove(surface_, QPoint(100, 100));
  QTest::mouseMove(surface_, QPoint(420, 100));
  EXPECT_EQ(surface_->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(ViewInput, QuickSecondClickIsADoubleClickAndTheThirdASingle) {
  uint32_t now = 5000;
  // m_clock is replaced so the test, not real time, sets each click's timestamp.
  view_->m_clock = [&now] { return now; };
  // Gaps of 150 ms and 100 ms: the second click comes within 200 ms and counts as a double click.
  // The third is also close but is recorded as a single click.
  for (uint32_t step : {0u, 150u, 100u}) {
    now += step;
    QTest::mousePress(surface_, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(surface_, Qt::LeftButton, {}, QPoint(10, 10));
  }
  EXPECT_EQ(view_->clicks, (std::vector<unsigned>{513, 515, 513}));
  // A click later than 200 ms is single again.
  now += 201;
  QTest::mousePress(surface_, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(surface_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(view_->clicks.back(), 513u);
}

}  // namespace
