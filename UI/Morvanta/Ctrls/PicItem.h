#pragma once
// The picture item of a menu canvas: title frames, buttons, user pictures
// and the background. It is hit anywhere in its rectangle, and keeps itself
// in the project file as "PicItemData" (and its frame record as "UserData").
#include <QPainterPath>

#include "SizingItem.h"

class CPicItem : public CPicSizingItem {
 public:
  explicit CPicItem(QGraphicsItem* parent = nullptr);

  QPainterPath shape() const override;

  void SaveData(void* writer, void** parent);
  // False (and the item left as it was) when the sub-tree is missing or
  // damaged; the log says why.
  bool LoadData(void* reader, void** parent);
};
