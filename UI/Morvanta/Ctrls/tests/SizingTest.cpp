// Handles, resizing and moving of canvas items, with the collision and
// canvas rules, driven by the mouse on the view.
#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "CanvasView.h"
#include "PicItem.h"
#include "TextItem.h"

namespace {

using canvastest::CanvasView;
using canvastest::Filled;

std::string Str(const QRectF& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
         std::to_string(r.height()) + ")";
}

// A picture of the given kind at its natural size.
CPicItem* AddPicture(CDiagramScene& scene, QRectF rect, DVD_ITEM_TYPE kind = DVD_ITEM_TITLE_FRAME) {
  CPicItem* item = scene.AddImageItem(Filled(int(rect.width()), int(rect.height()), Qt::darkGreen),
                                      QRect(QPoint(int(rect.x()), int(rect.y())), QSize(0, 0)), new MENUFRAME_DATA,
                                      false, kind);
  return item;
}

struct DragCase {
  const char* name;
  QRectF picture;          // natural size, at its place
  double scale;            // applied before the drag
  std::vector<QRectF> others;  // title frames beside it
  QPointF from, to;
  QRectF expected;
  bool modified;
};

const DragCase kDrags[] = {
    // scaled by 2: the bottom-right handle covers 6 x 6 canvas units
    {"scaled rb", {100, 100, 40, 40}, 2, {}, {177, 177}, {200, 210}, {100, 100, 100, 110}, true},
    // 10 wide: lt, tm and rt overlap at x + 5; rt, the highest, wins
    {"narrow rt", {100, 100, 10, 40}, 1, {}, {105, 101}, {130, 90}, {100, 90, 30, 50}, true},
    {"21 x 21", {100, 100, 40, 40}, 1, {}, {137, 137}, {121, 121}, {100, 100, 21, 21}, true},
    {"20 x 40", {100, 100, 40, 40}, 1, {}, {137, 137}, {120, 140}, {100, 100, 40, 40}, false},
    {"left past right", {100, 100, 40, 40}, 1, {}, {101, 120}, {150, 120}, {100, 100, 40, 40}, false},
    {"resize 8 apart", {100, 100, 40, 40}, 1, {{200, 100, 40, 40}}, {137, 120}, {192, 120}, {100, 100, 92, 40}, true},
    {"resize 7 apart", {100, 100, 40, 40}, 1, {{200, 100, 40, 40}}, {137, 120}, {193, 120}, {100, 100, 40, 40}, false},
    {"move 8 apart", {100, 100, 40, 40}, 1, {{200, 100, 40, 40}}, {120, 120}, {172, 120}, {152, 100, 40, 40}, true},
    {"move 7 apart", {100, 100, 40, 40}, 1, {{200, 100, 40, 40}}, {120, 120}, {173, 120}, {100, 100, 40, 40}, false},
    {"move off the canvas", {100, 100, 40, 40}, 1, {}, {120, 120}, {10, 120}, {100, 100, 40, 40}, false},
    {"click", {100, 100, 40, 40}, 1, {}, {120, 120}, {120, 120}, {100, 100, 40, 40}, false},
};

TEST(CanvasSizing, DragsByTable) {
  for (const DragCase& c : kDrags) {
    SCOPED_TRACE(c.name);
    CanvasView canvas;
    CPicItem* item = AddPicture(canvas.scene, c.picture);
    if (c.scale != 1)
      item->SetBoundingRect(QRectF(c.picture.topLeft(), c.picture.size() * c.scale));
    for (const QRectF& r : c.others) AddPicture(canvas.scene, r);
    item->setSelected(true);
    canvas.Paint();
    if (c.scale == 2) {
      EXPECT_EQ(item->rb().size(), QSizeF(3, 3));
      EXPECT_EQ(item->mapRectToScene(item->rb()).size(), QSizeF(6, 6));
    }
    DVDDocSetModifyFlag(false, false);
    if (c.from == c.to) {
      canvas.Click(c.from);
    } else {
      canvas.Drag(c.from, c.to);
    }
    EXPECT_EQ(item->sceneBoundingRect(), c.expected) << Str(item->sceneBoundingRect());
    EXPECT_EQ(DVDDocGetModifyFlag(), c.modified);
  }
}

TEST(CanvasSizing, HigherHandleWinsOnHoverAndPress) {
  CanvasView canvas;
  CPicItem* item = AddPicture(canvas.scene, {100, 100, 10, 40});
  item->setSelected(true);
  canvas.Paint();
  canvas.MoveTo({105, 101});
  EXPECT_EQ(item->currentHandle(), 2);
  EXPECT_EQ(item->cursor().shape(), Qt::SizeBDiagCursor);
  EXPECT_TRUE(item->isSizing());
  canvas.Press({105, 139});  // lb, bm and rb: rb
  EXPECT_EQ(item->currentHandle(), 7);
  EXPECT_EQ(item->cursor().shape(), Qt::SizeFDiagCursor);
  canvas.Release({105, 139});
  // off the handles the cursor is an arrow again
  canvas.MoveTo({105, 110});
  EXPECT_EQ(item->currentHandle(), -1);
  EXPECT_FALSE(item->isSizing());
}

TEST(CanvasSizing, ThreeSelectedMovedPartlyOffAllReturn) {
  CanvasView canvas;
  std::vector<CPicItem*> items = {AddPicture(canvas.scene, {100, 100, 40, 40}),
                                  AddPicture(canvas.scene, {200, 100, 40, 40}),
                                  AddPicture(canvas.scene, {300, 100, 40, 40})};
  for (CPicItem* item : items) item->setSelected(true);
  canvas.Paint();
  canvas.Drag({220, 120}, {110, 120});  // the first ends at x -10
  ASSERT_EQ(canvas.scene.selectedItems().size(), 3);
  EXPECT_EQ(items[0]->scenePos(), QPointF(100, 100));
  EXPECT_EQ(items[1]->scenePos(), QPointF(200, 100));
  EXPECT_EQ(items[2]->scenePos(), QPointF(300, 100));
  EXPECT_FALSE(DVDDocGetModifyFlag());
  // the same drag that keeps them all on the canvas stands
  canvas.Drag({220, 120}, {170, 120});
  EXPECT_EQ(items[0]->scenePos(), QPointF(50, 100));
  EXPECT_TRUE(DVDDocGetModifyFlag());
}

TEST(CanvasSizing, UserTextOverlapsFrameFreely) {
  CanvasView canvas;
  CPicItem* frame = AddPicture(canvas.scene, {100, 100, 80, 80});
  CTextItem* text = canvas.scene.AddTextItem("Over", QPoint(300, 300), nullptr, DVD_ITEM_USER_TEXT, 14);
  canvas.Paint();
  // an unselected text is moved (a selected one is edited)
  const QPointF grip = text->sceneBoundingRect().center();
  canvas.Drag(grip, grip + QPointF(-180, -180));
  EXPECT_NEAR(text->scenePos().x(), 120, 0.01);
  EXPECT_NEAR(text->scenePos().y(), 120, 0.01);
  EXPECT_TRUE(text->sceneBoundingRect().intersects(frame->sceneBoundingRect()));
  EXPECT_FALSE(text->collidesWithItem(frame));
  EXPECT_FALSE(frame->collidesWithItem(text));
}

TEST(CanvasSizing, SizingCursorOverNoHandleResizesNothing) {
  CanvasView canvas;
  CPicItem* item = AddPicture(canvas.scene, {100, 100, 60, 60});
  item->setSelected(true);
  canvas.Paint();
  // a hover enter finds the corner handle 4 units off it
  QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
  enter.setPos(QPointF(10, 10));
  enter.setScenePos(QPointF(110, 110));
  canvas.scene.sendEvent(item, &enter);
  EXPECT_EQ(item->currentHandle(), 0);
  EXPECT_TRUE(item->isSizing());
  // pressed there (straight to the item: the scene runs the exact hover
  // test before every press), it is a resize of no edge
  auto send = [&](QEvent::Type type, QPointF scenePos, Qt::MouseButtons buttons) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setPos(item->mapFromScene(scenePos));
    event.setButton(Qt::LeftButton);
    event.setButtons(buttons);
    event.setButtonDownScenePos(Qt::LeftButton, QPointF(110, 110));
    event.setButtonDownPos(Qt::LeftButton, QPointF(10, 10));
    canvas.scene.sendEvent(item, &event);
  };
  send(QEvent::GraphicsSceneMousePress, {110, 110}, Qt::LeftButton);
  EXPECT_EQ(item->currentHandle(), -1);
  EXPECT_TRUE(item->isSizing());
  send(QEvent::GraphicsSceneMouseMove, {140, 150}, Qt::LeftButton);
  send(QEvent::GraphicsSceneMouseRelease, {140, 150}, Qt::NoButton);
  EXPECT_EQ(item->sceneBoundingRect(), QRectF(100, 100, 60, 60));
  EXPECT_FALSE(DVDDocGetModifyFlag());
}

}  // namespace
