// The canvas itself: Delete, the selection rectangle, tool drops through the
// view, automatic text places, and how a selected frame, a text and a
// selection drag look.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QGraphicsRectItem>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <memory>
#include <set>

#include "CanvasView.h"
#include "Config/ConfigApi.h"
#include "TestFiles.h"
#include "DragLabel.h"
#include "PicItem.h"
#include "TextItem.h"

namespace {

using canvastest::CanvasView;
using canvastest::Filled;

CPicItem* AddFrame(CDiagramScene& scene, QRect rect) {
  // The zero size makes the frame take the picture's size, so rect sets both where it is and how
  // big it is. A new, default-constructed record is passed with it.
  return scene.AddImageItem(Filled(rect.width(), rect.height(), QColor(30, 140, 60)),
                            QRect(rect.topLeft(), QSize(0, 0)), new MENUFRAME_DATA, false, DVD_ITEM_TITLE_FRAME);
}

std::set<QGraphicsItem*> Selected(CDiagramScene& scene) {
  const QList<QGraphicsItem*> items = scene.selectedItems();
  // A set makes the comparison ignore the order of selectedItems().
  return std::set<QGraphicsItem*>(items.begin(), items.end());
}

TEST(CanvasKeys, DeleteSparesFramesAndEditedTexts) {
  CanvasView canvas;
  CPicItem* frame = AddFrame(canvas.scene, QRect(300, 100, 60, 60));
  QPointer<CTextItem> text = canvas.scene.AddTextItem("Delete me", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
  text->setSelected(true);
  frame->setSelected(true);
  QTest::keyClick(&canvas.view, Qt::Key_Delete);
  // Deleted items may only be scheduled for deletion, so deferred deletes are run before the
  // QPointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(text.isNull());
  EXPECT_TRUE(canvas.scene.items().contains(frame));

  // while a text is edited, Delete is the text's
  CTextItem* edited = canvas.scene.AddTextItem("Edited", QPoint(100, 300), nullptr, DVD_ITEM_USER_TEXT, 14);
  QPointer<CTextItem> other = canvas.scene.AddTextItem("Other", QPoint(400, 300), nullptr, DVD_ITEM_USER_TEXT, 14);
  const QPointF middle = edited->sceneBoundingRect().center();
  // The first click selects the text. After a paint, the second click starts editing, which gives
  // the text focus.
  canvas.Click(middle);
  canvas.Paint();
  canvas.Click(middle);
  ASSERT_TRUE(edited->hasFocus());
  other->setSelected(true);
  // Home puts the cursor at the start, so Delete removes the "E". The selected "Other" must also
  // survive.
  QTest::keyClick(&canvas.view, Qt::Key_Home);
  QTest::keyClick(&canvas.view, Qt::Key_Delete);
  EXPECT_EQ(edited->toPlainText(), "dited");
  EXPECT_TRUE(canvas.scene.items().contains(edited));
  EXPECT_FALSE(other.isNull());
}

TEST(CanvasSelection, EitherDirectionSelectsTheSame) {
  CanvasView canvas;
  CPicItem* a = AddFrame(canvas.scene, QRect(100, 100, 40, 40));
  CPicItem* b = AddFrame(canvas.scene, QRect(300, 100, 40, 40));
  CTextItem* t = canvas.scene.AddTextItem("Text", QPoint(150, 200), nullptr, DVD_ITEM_USER_TEXT, 14);
  // The rectangle from (50, 50) to (250, 250) covers frame a at 100–140 and the text at (150,
  // 200), but not frame b at x 300. The later drags use the same corners in other directions.
  canvas.Drag({50, 50}, {250, 250});
  const std::set<QGraphicsItem*> leftToRight = Selected(canvas.scene);
  EXPECT_EQ(leftToRight, (std::set<QGraphicsItem*>{a, t}));
  EXPECT_TRUE(canvas.scene.rubberItem()->rect().isEmpty());
  EXPECT_FALSE(canvas.scene.isRubberDragging());
  canvas.scene.clearSelection();
  canvas.Drag({250, 50}, {50, 250});
  EXPECT_EQ(Selected(canvas.scene), leftToRight);
  canvas.scene.clearSelection();
  canvas.Drag({250, 250}, {50, 50});
  EXPECT_EQ(Selected(canvas.scene), leftToRight);
  (void)b;
}

TEST(CanvasSelection, PressOnAnItemStartsNone) {
  CanvasView canvas;
  CPicItem* a = AddFrame(canvas.scene, QRect(100, 100, 40, 40));
  CPicItem* b = AddFrame(canvas.scene, QRect(300, 100, 40, 40));
  // The press lands inside frame a, so it selects a and starts no selection rectangle.
  canvas.Press({120, 120});
  EXPECT_FALSE(canvas.scene.isRubberDragging());
  canvas.MoveTo({400, 400});
  EXPECT_TRUE(canvas.scene.rubberItem()->rect().isEmpty());
  canvas.Release({400, 400});
  EXPECT_FALSE(b->isSelected());
  EXPECT_TRUE(a->isSelected());
}

struct Drop {
  bool entered, moved, dropped;
};

Drop DropOnView(CanvasView& canvas, QMimeData* data, QPointF at) {
  // The unique_ptr deletes the mime data after all three events, since none of the events own it.
  std::unique_ptr<QMimeData> owner(data);
  const QPoint p = canvas.At(at);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  Drop result{};
  QDragEnterEvent enter(p, offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas.vp(), &enter);
  result.entered = enter.isAccepted();
  QDragMoveEvent move(p, offered, data, Qt::LeftButton, Qt::NoModifier);
  // The move event starts out accepted only if the enter was accepted, so a refused drag stays
  // refused unless the view accepts it anew.
  move.setAccepted(result.entered);
  QApplication::sendEvent(canvas.vp(), &move);
  result.moved = move.isAccepted();
  QDropEvent drop(QPointF(p), offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas.vp(), &drop);
  // A drop counts only if it was accepted as a copy.
  result.dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  return result;
}

// The kinds the tests use show that 0 is the text tool, 1 the picture tool, and 7 a kind that is
// accepted but adds nothing.
QMimeData* ToolData(int kind) {
  CDragLabel label;
  label.setItemType(kind);
  label.setPixmap(Filled(30, 30, Qt::yellow));
  return label.MakeDragData(label.DragPicture());
}

QList<CTextItem*> Texts(CDiagramScene& scene) {
  QList<CTextItem*> texts;
  for (QGraphicsItem* item : scene.items())
    if (auto* t = dynamic_cast<CTextItem*>(item)) texts.append(t);
  return texts;
}

TEST(CanvasDrop, TextToolAddsNewTextCentred) {
  CanvasView canvas;
  const int before = canvas.scene.items().size();
  const Drop d = DropOnView(canvas, ToolData(0), {100, 100});
  EXPECT_TRUE(d.entered && d.moved && d.dropped);
  const QList<CTextItem*> texts = Texts(canvas.scene);
  ASSERT_EQ(texts.size(), 1);
  CTextItem* text = texts.first();
  EXPECT_EQ(text->toPlainText(), "New text");
  EXPECT_EQ(text->font().pointSize(), 14);
  EXPECT_EQ(text->font().family(), "Arial");
  EXPECT_EQ(text->GetType(), unsigned(DVD_ITEM_USER_TEXT));
  // The dragged picture is 30×30, so a drop at (100, 100) places the new text's position at 100 −
  // 15 = 85 on each axis.
  EXPECT_EQ(text->scenePos(), QPointF(85, 85));
  EXPECT_EQ(text->zValue(), 1);
  EXPECT_EQ(canvas.scene.items().size(), before + 1);
}

TEST(CanvasDrop, OtherDataRefusedOtherKindsAddNothing) {
  CanvasView canvas;
  const int before = canvas.scene.items().size();
  auto* plain = new QMimeData;
  plain->setText("New text");
  const Drop refused = DropOnView(canvas, plain, {100, 100});
  EXPECT_FALSE(refused.entered);
  EXPECT_FALSE(refused.moved);
  EXPECT_FALSE(refused.dropped);
  EXPECT_EQ(canvas.scene.items().size(), before);

  const Drop seven = DropOnView(canvas, ToolData(7), {100, 100});
  EXPECT_TRUE(seven.entered && seven.moved && seven.dropped);
  EXPECT_EQ(canvas.scene.items().size(), before);

  // the picture tool adds a user picture of the dragged picture's size
  const Drop picture = DropOnView(canvas, ToolData(1), {100, 100});
  EXPECT_TRUE(picture.dropped);
  ASSERT_EQ(canvas.scene.items().size(), before + 1);
  // items() lists topmost first, and the new picture's z of 2 is above everything else on the
  // canvas.
  QGraphicsItem* added = canvas.scene.items().first();
  EXPECT_EQ(GetDvdItemType(added), unsigned(DVD_ITEM_USER_PICTURE));
  EXPECT_EQ(added->sceneBoundingRect(), QRectF(85, 85, 30, 30));
  EXPECT_EQ(added->zValue(), 2);
}

TEST(CanvasText, AutomaticPlaces) {
  CanvasView canvas;
  std::vector<QPointF> places;
  for (int i = 0; i < 25; ++i)
    places.push_back(canvas.scene.AddTextItem("t", QPoint(-1, -1), nullptr, DVD_ITEM_USER_TEXT, 14)->scenePos());
  // Twenty-five automatic texts are placed and three of their places are checked. Index 14 returns
  // to y = 20 and index 24 to x = 20.
  EXPECT_EQ(places[0], QPointF(20, 20));
  EXPECT_EQ(places[1], QPointF(40, 48));
  EXPECT_EQ(places[14], QPointF(300, 20));
  EXPECT_EQ(places[24], QPointF(20, 300));
  // only (-1, -1) is automatic
  EXPECT_EQ(canvas.scene.AddTextItem("t", QPoint(-1, 5), nullptr, DVD_ITEM_USER_TEXT, 14)->scenePos(),
            QPointF(-1, 5));
  // After ClearAll the next place continues the sequence, here (40, 328), and only
  // resetRandTextPos starts it over at (20, 20).
  canvas.scene.ClearAll();  // keeps the running place
  EXPECT_EQ(canvas.scene.AddTextItem("t", QPoint(-1, -1), nullptr, DVD_ITEM_USER_TEXT, 14)->scenePos(),
            QPointF(40, 328));
  canvas.scene.resetRandTextPos();
  EXPECT_EQ(canvas.scene.AddTextItem("t", QPoint(-1, -1), nullptr, DVD_ITEM_USER_TEXT, 14)->scenePos(),
            QPointF(20, 20));
}

TEST(CanvasLook, SelectedFrameTextAndSelectionDrag) {
  CanvasView canvas;
  QPixmap ground(720, 576);
  ground.fill(QColor(230, 230, 230));
  canvas.scene.SetBkImage(ground);
  CPicItem* frame = AddFrame(canvas.scene, QRect(100, 100, 120, 90));
  CTextItem* text = canvas.scene.AddTextItem("Menu text", QPoint(400, 120), nullptr, DVD_ITEM_USER_TEXT, 24);
  text->setDefaultTextColor(QColor(200, 0, 0));
  // a selection drag under way from the empty canvas over the frame
  canvas.Press({60, 60});
  canvas.MoveTo({300, 260});
  ASSERT_TRUE(canvas.scene.isRubberDragging());
  EXPECT_TRUE(frame->isSelected());
  EXPECT_FALSE(text->isSelected());
  const QImage shot = mvgui::Screenshot(&canvas.view, "canvas-frame-text-selection");
  canvas.Release({300, 260});
  ASSERT_EQ(shot.size(), QSize(720, 576));
  // blue handles at the frame's corners and edge middles
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(102, 102), QColor(0, 0, 255))) << shot.pixelColor(102, 102).name().toStdString();
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(217, 187), QColor(0, 0, 255)));
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(160, 102), QColor(0, 0, 255)));
  // the frame's picture between them, the background outside
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(140, 140), QColor(30, 140, 60)));
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(650, 500), QColor(230, 230, 230)));
  // the selection rectangle's dashed line: some of its pixels are dark
  int dark = 0;
  // Row 60 is the rectangle's top edge from its start at x = 60. Several dark pixels there show a
  // dashed line was drawn.
  for (int x = 62; x < 98; ++x) dark += shot.pixelColor(x, 60).lightness() < 100;
  EXPECT_GT(dark, 5);
  // red text pixels in the text's box
  const QRect box = text->sceneBoundingRect().toRect();
  int red = 0;
  for (int y = box.top(); y < box.bottom(); ++y)
    for (int x = box.left(); x < box.right(); ++x) red += mvgui::Near(shot.pixelColor(x, y), QColor(200, 0, 0), 40);
  EXPECT_GT(red, 30);
}

// Answers the modal dialogs that open while it lives: picks `file` in a
// file chooser, closes a message box, and keeps what they showed.
class ModalAnswers {
 public:
  QString file;
  QStringList filters;
  QString folder;
  QString boxTitle, boxText;

  ModalAnswers() {
    // Every 20 ms tick looks at the active modal widget. A widget seen for the first time only
    // resets the count, so answers come from the second tick on.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // answered one tick after it shows, when it has settled
      if (!modal || !modal->isVisible() || modal != seen_) {
        seen_ = modal;
        ticks_ = 0;
        return;
      }
      // one that will not close fails the test instead of hanging it
      if (++ticks_ > 100) {
        // Past 100 ticks, about two seconds, a dialog that is still open is rejected.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        return;
      }
      // Ticks 1, 11, 21 and so on answer again, in case an earlier answer came too early to take
      // effect.
      if (ticks_ % 10 != 1) return;  // answered again now and then
      if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
        filters = chooser->nameFilters();
        folder = chooser->directory().absolutePath();
        // The file name goes into the chooser's line edit of that object name, if it has one, and
        // the chooser's directory supplies the folder.
        if (auto* name = chooser->findChild<QLineEdit*>("fileNameEdit")) name->setText(QFileInfo(file).fileName());
        static_cast<QDialog*>(chooser)->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxTitle = box->windowTitle();
        boxText = box->text();
        box->accept();
      }
    });
    timer_.start(20);
  }

 private:
  QTimer timer_;
  QWidget* seen_ = nullptr;
  int ticks_ = 0;
};

TEST(CanvasImage, ChangeImageOfAUserPicture) {
  CanvasView canvas;
  const std::string dir = mvtest::MakeTempDir("change");
  const std::wstring config = QString::fromStdString(dir + "/Morvanta.xml").toStdWString();
  // The config file in a fresh temporary folder gives the chooser a known starting folder and
  // keeps the stored path apart from other tests.
  ASSERT_EQ(InitGlobalConfig(config.c_str(), L"Configures", L"1.0", 0), 1);
  gSetConfigStr(L"UserChangeImagePath", QString::fromStdString(dir).toStdWString().c_str());
  const QString picturePath = QString::fromStdString(dir + "/new.png");
  ASSERT_TRUE(Filled(30, 20, Qt::blue).save(picturePath));
  const QString badPath = QString::fromStdString(dir + "/bad.png");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/bad.png", std::string("no picture")));

  CPicItem* picture = canvas.scene.AddImageItem(Filled(50, 40, Qt::red), QRect(QPoint(100, 100), QSize(0, 0)), nullptr,
                                                false, DVD_ITEM_USER_PICTURE);
  picture->SetBoundingRect(QRectF(100, 100, 100, 80));
  picture->setSelected(true);
  {
    ModalAnswers answers;
    answers.file = picturePath;
    canvas.scene.OnUserChangeImage();
    EXPECT_EQ(answers.filters, QStringList{"All Supported Files (*.bmp *.png *.jpg)"});
    EXPECT_EQ(answers.folder, QString::fromStdString(dir));
  }
  // the new picture with the old scale
  EXPECT_EQ(picture->pixmap().size(), QSize(30, 20));
  EXPECT_EQ(picture->sceneBoundingRect(), QRectF(100, 100, 60, 40));
  EXPECT_FALSE(picture->data(ITEM_DATA_SOURCE_PICTURE).isValid());
  std::wstring stored;
  gGetConfigStr(L"UserChangeImagePath", stored);
  // After a successful change the stored setting is the chosen file's full path, not its folder.
  EXPECT_EQ(QString::fromStdWString(stored), picturePath);
  // from the folder again: the chooser would also keep new.png selected
  gSetConfigStr(L"UserChangeImagePath", QString::fromStdString(dir).toStdWString().c_str());
  {
    ModalAnswers answers;
    answers.file = badPath;
    canvas.scene.OnUserChangeImage();
    EXPECT_EQ(answers.boxTitle, "Quenbrik");
    EXPECT_EQ(answers.boxText, "Load file: " + badPath + " failed.");
  }
  // A file that fails to load leaves the earlier picture in place.
  EXPECT_EQ(picture->pixmap().size(), QSize(30, 20));
  // nothing for a frame
  picture->setSelected(false);
  AddFrame(canvas.scene, QRect(400, 100, 40, 40))->setSelected(true);
  {
    ModalAnswers answers;
    canvas.scene.OnUserChangeImage();
    // With only a frame selected no chooser opens, so no filters were ever recorded.
    EXPECT_TRUE(answers.filters.isEmpty());
  }
  ShutdownGlobalConfig();
}

TEST(CanvasImage, ChangeItemImageRescalesButtonsOnly) {
  CanvasView canvas;
  CPicItem* button = canvas.scene.AddImageItem(Filled(40, 40, Qt::red), QRect(100, 100, 80, 80), new MENUFRAME_DATA,
                                               false, DVD_ITEM_PLAY_BUTTON);
  CPicItem* frame = AddFrame(canvas.scene, QRect(300, 100, 40, 40));
  frame->SetBoundingRect(QRectF(300, 100, 80, 80));
  ASSERT_EQ(button->sceneBoundingRect(), QRectF(100, 100, 80, 80));
  // The button was shown at 80×80 from a 40×40 picture, yet after the change it takes the new
  // picture's own 30×24. The frame, changed with false, keeps its scale of 2: 30×20 becomes 60×40.
  EXPECT_TRUE(canvas.scene.ChangeItemImage(button, Filled(30, 24, Qt::blue), true));
  EXPECT_EQ(button->sceneBoundingRect(), QRectF(100, 100, 30, 24));
  EXPECT_EQ(button->data(ITEM_DATA_SOURCE_PICTURE).value<QPixmap>().size(), QSize(30, 24));
  EXPECT_TRUE(canvas.scene.ChangeItemImage(frame, Filled(30, 20, Qt::blue), false));
  EXPECT_EQ(frame->sceneBoundingRect(), QRectF(300, 100, 60, 40));
}

TEST(CanvasBackground, FillsTheCanvasAndStaysBelow) {
  CanvasView canvas;
  CPicItem* ground = canvas.scene.backgroundItem();
  ASSERT_NE(ground, nullptr);
  EXPECT_FALSE(ground->isEnabled());
  EXPECT_EQ(ground->GetType(), unsigned(DVD_ITEM_USER_PICTURE));
  // The background is disabled and sits just below the selection rectangle's z of 0, so it is
  // always drawn under it.
  EXPECT_DOUBLE_EQ(ground->zValue(), -0.1);  // below the selection rectangle at 0
  EXPECT_EQ(canvas.scene.rubberItem()->zValue(), 0);

  // a JPEG file under another name reads by its contents
  const std::string dir = mvtest::MakeTempDir("ground");
  const QString file = QString::fromStdString(dir + "/ground.png");
  // A JPEG saved under a .png name must still load, by its contents.
  ASSERT_TRUE(Filled(360, 288, Qt::blue).toImage().save(file, "JPG"));
  canvas.scene.SetBkImage(file);
  EXPECT_EQ(ground->pixmap().size(), QSize(360, 288));
  // The 360×288 picture is stretched over the scene rectangle, and it follows when the rectangle
  // changes to 720×480.
  EXPECT_EQ(ground->sceneBoundingRect(), QRectF(0, 0, 720, 576));
  canvas.scene.setSceneRect(0, 0, 720, 480);
  EXPECT_EQ(ground->sceneBoundingRect(), QRectF(0, 0, 720, 480));

  canvas.scene.AddTextItem("t", QPoint(10, 10), nullptr, DVD_ITEM_USER_TEXT, 14);
  AddFrame(canvas.scene, QRect(100, 100, 40, 40));
  canvas.scene.ClearAll();
  // ClearAll leaves only the two items Items() removes: the background and the selection
  // rectangle.
  EXPECT_EQ(canvas.scene.items().size(), 2);
  EXPECT_EQ(canvas.scene.backgroundItem(), ground);

  ASSERT_TRUE(mvtest::WriteFile(dir + "/none.png", std::string("no picture")));
  canvas.scene.SetBkImage(QString::fromStdString(dir + "/none.png"));
  // A file that does not hold a picture leaves the background empty rather than keeping the old
  // picture.
  EXPECT_TRUE(ground->pixmap().isNull());
}

}  // namespace
