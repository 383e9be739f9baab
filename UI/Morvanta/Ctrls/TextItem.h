#pragma once
// The text item of a menu canvas: user texts, page titles and captions.
// A first click selects it, a second edits it in place; it keeps itself in
// the project file as "TextItemData" (and its frame record as "UserData").
#include <QString>

#include "SizingItem.h"

class CTextItem : public CTextSizingItem {
  Q_OBJECT

 public:
  explicit CTextItem(QGraphicsItem* parent = nullptr);

  void SaveData(void* writer, void** parent);
  // False (and the item left as it was) when the sub-tree is missing or
  // damaged; the log says why.
  bool LoadData(void* reader, void** parent);

  // Viewing (no interaction) or editing (Qt::TextEditorInteraction); the
  // text is remembered when editing begins.
  void setTextInteractionFlags(Qt::TextInteractionFlags flags);

 signals:
  void lostFocus(CTextItem* item);

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  QString m_strOrig;
  bool m_bEditing = false;
};
