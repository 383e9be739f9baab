// The tool box's drag sources: the text tool label's data and the piece
// lists, with drops handed in as events and drag results handed in without
// a drag loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <memory>

#include "DragLabel.h"
#include "GuiTestSupport.h"
#include "ItemBlob.h"
#include "ListWidget.h"
#include "TestFiles.h"

namespace {

QPixmap Picture(int w, int h) {
  QPixmap picture(w, h);
  picture.fill(Qt::magenta);
  return picture;
}

// Reads the thumbnail the list keeps under Qt::UserRole of an item.
QSize ThumbnailSize(QListWidgetItem* item) { return item->data(Qt::UserRole).value<QPixmap>().size(); }

// Whether each of the three drop events was accepted, and the action the drop ended with.
struct Drop {
  bool entered, moved, dropped;
  Qt::DropAction action;
};

// A piece drag offers the move action only.
Drop DropOnList(CListWidget& list, QMimeData* data) {
  // The events only borrow the data, so the helper deletes it when done.
  std::unique_ptr<QMimeData> owner(data);
  const QPoint p(20, 20);
  Drop result{};
  // Enter, move and drop go to the viewport in the order a real drag sends them; each step is
  // checked on its own, because a refused enter does not stop the later events here.
  QDragEnterEvent enter(p, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  result.entered = enter.isAccepted();
  QDragMoveEvent move(p, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  result.moved = move.isAccepted();
  QDropEvent drop(QPointF(p), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
  result.dropped = drop.isAccepted();
  result.action = drop.dropAction();
  return result;
}

TEST(PieceList, ThumbnailsAndFields) {
  mvgui::App();
  CListWidget list;
  QPixmap wide = Picture(200, 100), tall = Picture(40, 60);
  list.addPiece(wide, "/pieces/wide.png");
  list.addPiece(tall, "/pieces/tall.png");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(CListWidget::picName(list.item(0)), "/pieces/tall.png");  // the latest on top
  // 200 x 100 fitted into a 65 square keeps its 2:1 ratio and comes out 65 x 32.
  EXPECT_EQ(ThumbnailSize(list.item(1)), QSize(65, 32));
  // A picture already within 65 x 65 keeps its own size; pictures are not enlarged.
  EXPECT_EQ(ThumbnailSize(list.item(0)), QSize(40, 60));
  EXPECT_EQ(int(list.item(0)->flags()), 37);
  EXPECT_EQ(list.item(0)->toolTip(), "Double click to apply it.");
  // A null item gives an empty path.
  EXPECT_EQ(CListWidget::picName(nullptr), QString());
  EXPECT_EQ(list.iconSize(), QSize(65, 65));
  EXPECT_EQ(list.viewMode(), QListView::IconMode);
  EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST(PieceList, FilesThatAreNoPicturesAreRefused) {
  mvgui::App();
  const std::string dir = mvtest::MakeTempDir("pieces");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/notes.txt", std::string("not a picture\n")));
  ASSERT_TRUE(Picture(30, 20).save(QString::fromStdString(dir + "/frame.png")));
  CListWidget list;
  // A text file and a path with no file behind it both fail and add nothing.
  EXPECT_FALSE(list.addPiece(QString::fromStdString(dir + "/notes.txt")));
  EXPECT_FALSE(list.addPiece(QString::fromStdString(dir + "/missing.png")));
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(list.addPiece(QString::fromStdString(dir + "/frame.png")));
  ASSERT_EQ(list.count(), 1);
  // A piece loaded from a file is sized the same way: 30 x 20 already fits in 65 x 65.
  EXPECT_EQ(ThumbnailSize(list.item(0)), QSize(30, 20));
}

TEST(PieceList, DroppedPieceMovesToTheTopOfTheOtherList) {
  mvgui::App();
  CListWidget source, target;
  QPixmap a = Picture(50, 50), b = Picture(20, 20);
  source.addPiece(a, "/pieces/a.png");
  target.addPiece(b, "/pieces/b.png");
  QListWidgetItem* piece = source.item(0);

  // The drop is played as events with no drag loop; HandlePieceDragResult then plays the source's
  // side of the drag.
  const Drop moved = DropOnList(target, CListWidget::MakePieceData(piece));
  EXPECT_TRUE(moved.entered && moved.moved && moved.dropped);
  // copy is asked for, but only a move is offered
  EXPECT_EQ(moved.action, Qt::MoveAction);
  ASSERT_EQ(target.count(), 2);
  // The dropped piece keeps its path and its full 50 x 50 picture, on top.
  EXPECT_EQ(CListWidget::picName(target.item(0)), "/pieces/a.png");
  EXPECT_EQ(ThumbnailSize(target.item(0)), QSize(50, 50));
  // A move result takes the piece out of its own list.
  source.HandlePieceDragResult(piece, moved.action);
  EXPECT_EQ(source.count(), 0);

  // a refused drag leaves its piece where it was
  QPixmap c = Picture(10, 10);
  source.addPiece(c, "/pieces/c.png");
  // IgnoreAction is what a drag that nobody accepted ends with.
  source.HandlePieceDragResult(source.item(0), Qt::IgnoreAction);
  EXPECT_EQ(source.count(), 1);

  // dropped on its own list it ends on top of it
  target.setCurrentRow(1);
  // own is b, at row 1; the drop adds a new b on top, giving b, a, b, and the move result then
  // takes out the old row, leaving b above a.
  QListWidgetItem* own = target.item(1);
  const Drop onItself = DropOnList(target, CListWidget::MakePieceData(own));
  EXPECT_TRUE(onItself.dropped);
  target.HandlePieceDragResult(own, onItself.action);
  ASSERT_EQ(target.count(), 2);
  EXPECT_EQ(CListWidget::picName(target.item(0)), "/pieces/b.png");
  EXPECT_EQ(CListWidget::picName(target.item(1)), "/pieces/a.png");
}

TEST(PieceList, ForeignDataIsRefused) {
  mvgui::App();
  CListWidget list;
  QPixmap a = Picture(20, 20);
  list.addPiece(a, "/pieces/a.png");
  auto* data = new QMimeData;
  data->setText("/pieces/b.png");
  const Drop refused = DropOnList(list, data);
  // Plain text lacks the piece type, so not even the enter is accepted.
  EXPECT_FALSE(refused.entered);
  EXPECT_FALSE(refused.moved);
  EXPECT_FALSE(refused.dropped);
  EXPECT_EQ(list.count(), 1);
  // nor does a piece type whose data does not read add anything
  auto* damaged = new QMimeData;
  // The piece type with bytes that do not read as a piece.
  damaged->setData("image/x-puzzle-piece", QByteArray("\x00\x00\x00\x01garbage", 11));
  EXPECT_FALSE(DropOnList(list, damaged).dropped);
  EXPECT_EQ(list.count(), 1);
}

TEST(ToolLabel, DragDataHoldsKindAndPicture) {
  mvgui::App();
  CDragLabel label;
  label.setText("T");
  label.resize(40, 24);
  label.setItemType(0);
  EXPECT_EQ(label.toolTip(), "Drag this label to add new.");
  // without a picture the label drags an image of itself
  const QPixmap self = label.DragPicture();
  // The label is 40 x 24, so its drawn image is too.
  EXPECT_EQ(self.size(), QSize(40, 24));
  std::unique_ptr<QMimeData> data(label.MakeDragData(self));
  EXPECT_EQ(data->text(), "T");
  // The tool data is the kind, then the picture, read back with the same blob stream settings the
  // items use.
  QDataStream s(data->data("application/toolbox"));
  PrepareBlobStream(s);
  qint32 kind = -1;
  QPixmap picture;
  s >> kind >> picture;
  EXPECT_EQ(s.status(), QDataStream::Ok);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(picture.size(), QSize(40, 24));

  label.setItemType(1);
  label.setPixmap(Picture(30, 30));
  // With a picture set, the drag shows that picture instead of the label.
  EXPECT_EQ(label.DragPicture().size(), QSize(30, 30));
  std::unique_ptr<QMimeData> tool(label.MakeDragData(label.DragPicture()));
  const QByteArray bytes = tool->data("application/toolbox");
  // int32 1 (big-endian), then the picture: int32 1 and a PNG
  ASSERT_GE(bytes.size(), 12);
  EXPECT_EQ(bytes.left(12), QByteArray("\x00\x00\x00\x01\x00\x00\x00\x01\x89PNG", 12));
}

}  // namespace
