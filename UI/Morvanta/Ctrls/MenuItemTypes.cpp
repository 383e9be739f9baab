/*
 * Packs the frame record into its 20 stored bytes and back, field by field at fixed offsets, and
 * reads an item's type and frame record from its data slots.
 */
#include "MenuItemTypes.h"

#include <QGraphicsItem>
#include <QVariant>
#include <cstring>

#include "XmlValues.h"

// out needs kMenuFrameDataBytes bytes; the padding is copied too, so a record that was read writes
// back unchanged.
void PutMenuFrameData(uint8_t* out, const MENUFRAME_DATA& data) {
  PutLE32(out, uint32_t(data.nPage));
  PutLE32(out + 4, uint32_t(data.nIndex));
  PutLE32(out + 8, uint32_t(data.nKind));
  out[12] = data.bFlag;
  memcpy(out + 13, data.padding, 3);
  PutLE32(out + 16, uint32_t(data.nItem));
}

MENUFRAME_DATA GetMenuFrameData(const uint8_t* in) {
  MENUFRAME_DATA data;
  data.nPage = int32_t(GetLE32(in));
  data.nIndex = int32_t(GetLE32(in + 4));
  data.nKind = int32_t(GetLE32(in + 8));
  data.bFlag = in[12];
  memcpy(data.padding, in + 13, 3);
  data.nItem = int32_t(GetLE32(in + 16));
  return data;
}

unsigned GetDvdItemType(const QGraphicsItem* item) {
  if (!item) return 0;
  const QVariant v = item->data(ITEM_DATA_ITEM_TYPE);
  // An unset slot or a null item reads as 0, which no DVD_ITEM_TYPE value uses.
  return v.isValid() ? v.toUInt() : 0;
}

MENUFRAME_DATA* GetItemFrameData(const QGraphicsItem* item) {
  if (!item) return nullptr;
  return static_cast<MENUFRAME_DATA*>(item->data(ITEM_DATA_FRAME_DATA).value<void*>());
}
