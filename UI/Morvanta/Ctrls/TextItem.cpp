/*
 * Makes menu texts editable in place. A press on an already selected text away from the handles,
 * or a double click, starts editing; deselection, focus loss or other presses end it. Losing focus
 * also puts back an emptied caption and marks the document modified when the text changed. Saving
 * and loading stream the same six fields in one fixed order.
 */
#include "TextItem.h"

#include <QDataStream>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <memory>

#include "DocFlags.h"
#include "ItemBlob.h"
#include "LogClient.h"
#include "XmlValues.h"

CTextItem::CTextItem(QGraphicsItem* parent) : CTextSizingItem(parent) {
  setFlags(ItemIsMovable | ItemIsSelectable);
}

void CTextItem::setTextInteractionFlags(Qt::TextInteractionFlags flags) {
  // The text is remembered only on the switch into editing, so repeated calls during one edit keep
  // the text from its start.
  if (!(flags & Qt::TextEditable)) {
    m_bEditing = false;
  } else if (!m_bEditing) {
    m_strOrig = toPlainText();
    m_bEditing = true;
  }
  QGraphicsTextItem::setTextInteractionFlags(flags);
}

QVariant CTextItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  // Selecting or deselecting ends editing either way.
  if (change == ItemSelectedHasChanged) setTextInteractionFlags(Qt::NoTextInteraction);
  return CTextSizingItem::itemChange(change, value);
}

void CTextItem::focusOutEvent(QFocusEvent* event) {
  setTextInteractionFlags(Qt::NoTextInteraction);
  CTextSizingItem::focusOutEvent(event);
  // a caption cannot be left empty
  if (GetType() == DVD_ITEM_TITLE_CAPTION && toPlainText().trimmed().isEmpty()) setPlainText(m_strOrig);
  // Compared with the text from the start of the edit, so typing back the old text leaves the flag
  // alone.
  if (toPlainText() != m_strOrig) DVDDocSetModifyFlag(true, false);
  emit lostFocus(this);
}

void CTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Ignored, so the press goes on to items beneath.
  if (event->button() == Qt::RightButton) {
    event->ignore();
    return;
  }
  // m_nHandle comes from the hover, so a press over a handle resizes instead of editing; the first
  // press on an unselected text only selects it.
  if (isSelected() && m_nHandle == -1) {
    setTextInteractionFlags(Qt::TextEditorInteraction);
    // The scene hands out focus before the press reaches the item, when
    // the text could not take it yet: typing goes here from this click on.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  } else {
    setTextInteractionFlags(Qt::NoTextInteraction);
  }
  CTextSizingItem::mousePressEvent(event);
}

void CTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  setTextInteractionFlags(Qt::TextEditorInteraction);
  CTextSizingItem::mouseDoubleClickEvent(event);
}

void CTextItem::SaveData(void* writer, void** parent) {
  const QByteArray blob = MakeBlob([this](QDataStream& s) {
    s << qint32(GetType()) << sceneBoundingRect() << font() << defaultTextColor() << toPlainText()
      << isVisible();
  });
  WriteItemData(writer, parent, L"TextItemData", blob, GetUserData());
}

bool CTextItem::LoadData(void* reader, void** parent) {
  QByteArray blob;
  std::unique_ptr<MENUFRAME_DATA> record;
  if (!ReadItemData(reader, parent, L"TextItemData", L"Menu text", blob, record)) return false;

  QDataStream s(blob);
  PrepareBlobStream(s);
  qint32 kind = 0;
  QRectF rect;
  QFont textFont;
  QColor color;
  QString text;
  bool visible = true;
  s >> kind >> rect >> textFont >> color >> text >> visible;
  if (s.status() != QDataStream::Ok || !IsUsableRect(rect)) {
    LogEx(L"Menu text: damaged data of %d bytes.", int(blob.size()));
    return false;
  }
  // User texts and page titles may have no record.
  if (kind == DVD_ITEM_TITLE_CAPTION && !record) {
    LogEx(L"Menu caption without its frame record.");
    return false;
  }
  SetType(DVD_ITEM_TYPE(kind));
  setFont(textFont);
  setDefaultTextColor(color);
  setPlainText(text);
  setPos(rect.topLeft());
  setVisible(visible);
  // After the text and font are set, since the scale comes from the size of the laid-out text.
  SetBoundingRect(rect);
  if (record) SetUserData(record.release());
  return true;
}
