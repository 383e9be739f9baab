// Texts on the canvas: selected by a first click, edited in place by a
// second, tidied when they lose focus.
#include <gtest/gtest.h>

#include <QPointer>

#include "CanvasFile.h"
#include "CanvasView.h"
#include "TestFiles.h"
#include "TextItem.h"

namespace {

using canvastest::CanvasView;

// The point clicked to take focus from a text; it lies away from the texts placed at 100,100 and
// 300,300.
const QPointF kEmpty(600, 500);

// A first click selects, a second edits.
void StartEditing(CanvasView& canvas, CTextItem* text) {
  // Both clicks use the same point, so the second one lands on the text the first has just
  // selected.
  const QPointF middle = text->sceneBoundingRect().center();
  canvas.Click(middle);
  canvas.Paint();
  canvas.Click(middle);
}

void SelectAllAndType(CanvasView& canvas, const QString& typed) {
  // Ctrl+A selects the whole text, so the following keys replace it. An empty string presses
  // Delete instead, because keyClicks with no characters would type nothing.
  QTest::keyClick(&canvas.view, Qt::Key_A, Qt::ControlModifier);
  if (typed.isEmpty())
    QTest::keyClick(&canvas.view, Qt::Key_Delete);
  else
    QTest::keyClicks(&canvas.view, typed);
}

// A right press and release on another text neither selects it nor starts its editing.
TEST(CanvasText, FirstClickSelectsSecondEditsRightPressNothing) {
  CanvasView canvas;
  CTextItem* text = canvas.scene.AddTextItem("Hello", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
  CTextItem* other = canvas.scene.AddTextItem("Other", QPoint(300, 300), nullptr, DVD_ITEM_USER_TEXT, 14);
  const QPointF middle = text->sceneBoundingRect().center();
  canvas.Click(middle);
  EXPECT_TRUE(text->isSelected());
  // A single click selects the text but leaves it without text interaction.
  EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
  canvas.Paint();
  canvas.Click(middle);
  EXPECT_TRUE(text->isSelected());
  // The second click on the selected text turns on text interaction and gives it focus.
  EXPECT_EQ(int(text->textInteractionFlags()), 0x13);
  EXPECT_TRUE(text->hasFocus());
  // typing goes into the text
  QTest::keyClick(&canvas.view, Qt::Key_End);
  QTest::keyClicks(&canvas.view, "!");
  EXPECT_EQ(text->toPlainText(), "Hello!");

  const QPointF otherMiddle = other->sceneBoundingRect().center();
  canvas.Press(otherMiddle, Qt::RightButton);
  canvas.Release(otherMiddle, Qt::RightButton);
  EXPECT_FALSE(other->isSelected());
  EXPECT_EQ(other->textInteractionFlags(), Qt::NoTextInteraction);
}

// A title caption left with only blanks gets "Title 1" back on focus-out, and the document stays
// unmodified.
TEST(CanvasText, CaptionOfBlanksGetsItsTextBack) {
  CanvasView canvas;
  CTextItem* caption =
      canvas.scene.AddTextItem("Title 1", QPoint(100, 100), new MENUFRAME_DATA, DVD_ITEM_TITLE_CAPTION, 14);
  StartEditing(canvas, caption);
  ASSERT_TRUE(caption->hasFocus());
  // The three spaces replace the whole caption.
  SelectAllAndType(canvas, "   ");
  EXPECT_EQ(caption->toPlainText(), "   ");
  canvas.Click(kEmpty);
  EXPECT_FALSE(caption->hasFocus());
  EXPECT_EQ(caption->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(caption->toPlainText(), "Title 1");
  EXPECT_FALSE(DVDDocGetModifyFlag());
}

TEST(CanvasText, OnlyAChangedTextMarksTheDocument) {
  CanvasView canvas;
  CTextItem* text = canvas.scene.AddTextItem("Word", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
  StartEditing(canvas, text);
  ASSERT_TRUE(text->hasFocus());
  // Typing "x" and then Backspace ends with "Word" again, so the text is unchanged at focus-out
  // and the flag stays false.
  QTest::keyClicks(&canvas.view, "x");
  EXPECT_NE(text->toPlainText(), "Word");
  QTest::keyClick(&canvas.view, Qt::Key_Backspace);
  EXPECT_EQ(text->toPlainText(), "Word");
  canvas.Click(kEmpty);
  EXPECT_FALSE(text->hasFocus());
  EXPECT_FALSE(DVDDocGetModifyFlag());

  // The second round keeps the "x", so this time the focus-out marks the document.
  StartEditing(canvas, text);
  ASSERT_TRUE(text->hasFocus());
  QTest::keyClicks(&canvas.view, "x");
  canvas.Click(kEmpty);
  EXPECT_TRUE(DVDDocGetModifyFlag());
  EXPECT_NE(text->toPlainText(), "Word");
}

// An emptied text is gone once its focus-out has been handled, whether it
// was added or read from a file.
void ExpectEmptiedTextGoes(CanvasView& canvas, CTextItem* text) {
  // The QPointer turns null once the item has actually been deleted.
  QPointer<CTextItem> watch(text);
  StartEditing(canvas, text);
  ASSERT_TRUE(text->hasFocus());
  SelectAllAndType(canvas, QString());
  EXPECT_TRUE(text->toPlainText().isEmpty());
  canvas.Click(kEmpty);
  // Focus-out takes the emptied text out of the scene at once; its deletion is deferred until the
  // deferred-delete events run.
  EXPECT_FALSE(canvas.scene.items().contains(text));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

TEST(CanvasText, EmptiedUserTextIsGone) {
  {
    SCOPED_TRACE("added");
    CanvasView canvas;
    ExpectEmptiedTextGoes(
        canvas, canvas.scene.AddTextItem("Gone", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14));
  }
  {
    SCOPED_TRACE("restored");
    // The text is saved to a file and loaded into a new canvas, so the emptied item is one read
    // from a file.
    const std::string file = mvtest::MakeTempDir("text") + "/page.xml";
    {
      // The saving scene lives only in this block and is gone before the load.
      CDiagramScene saved;
      saved.setSceneRect(0, 0, 720, 576);
      saved.AddTextItem("Gone", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
      ASSERT_TRUE(canvastest::SaveCanvas(saved, file));
    }
    CanvasView canvas;
    ASSERT_TRUE(canvastest::LoadCanvas(canvas.scene, file));
    CTextItem* text = nullptr;
    // The saved page held one text item, so the last CTextItem found is that one.
    for (QGraphicsItem* item : canvas.scene.items())
      if (auto* t = dynamic_cast<CTextItem*>(item)) text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "Gone");
    ExpectEmptiedTextGoes(canvas, text);
  }
}

}  // namespace
