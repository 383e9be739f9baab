/*
 * Streams a menu picture as one blob (kind, scene rectangle, shown and source pictures,
 * visibility, then the three optional pictures) and reads it back in that order. Loading fills
 * locals first and changes the item only after every check passes, so a damaged blob leaves it
 * untouched.
 */
#include "PicItem.h"

#include <QDataStream>
#include <QPixmap>

#include "ItemBlob.h"
#include "LogClient.h"
#include "XmlValues.h"

namespace {

// The optional pictures of the blob, in stream order after the source.
const ITEM_DATA_KEY kFramePixmapKeys[] = {ITEM_DATA_HOVER_PIXMAP, ITEM_DATA_MASK_PIXMAP,
                                          ITEM_DATA_FRAME_PIXMAP};

QPixmap PixmapData(const QGraphicsItem* item, int key) { return item->data(key).value<QPixmap>(); }

}  // namespace

CPicItem::CPicItem(QGraphicsItem* parent) : CPicSizingItem(parent) {}

// The whole rectangle, so a click lands even where the picture has no opaque pixels.
QPainterPath CPicItem::shape() const {
  QPainterPath path;
  path.addRect(boundingRect());
  return path;
}

void CPicItem::SaveData(void* writer, void** parent) {
  const QByteArray blob = MakeBlob([this](QDataStream& s) {
    s << qint32(GetType()) << sceneBoundingRect() << pixmap() << PixmapData(this, ITEM_DATA_SOURCE_PICTURE)
      << isVisible();
    // A missing picture streams as a null pixmap and loads back as one.
    for (ITEM_DATA_KEY key : kFramePixmapKeys) s << PixmapData(this, key);
  });
  WriteItemData(writer, parent, L"PicItemData", blob, GetUserData());
}

bool CPicItem::LoadData(void* reader, void** parent) {
  QByteArray blob;
  std::unique_ptr<MENUFRAME_DATA> record;
  if (!ReadItemData(reader, parent, L"PicItemData", L"Menu picture", blob, record)) return false;

  QDataStream s(blob);
  PrepareBlobStream(s);
  qint32 kind = 0;
  QRectF rect;
  QPixmap shown, source, frames[3];
  bool visible = true;
  s >> kind >> rect >> shown >> source >> visible;
  for (QPixmap& frame : frames) s >> frame;
  // A truncated blob leaves the stream status set, so it fails here.
  if (s.status() != QDataStream::Ok || !IsUsableRect(rect)) {
    LogEx(L"Menu picture: damaged data of %d bytes.", int(blob.size()));
    return false;
  }
  // Frames and buttons need their record; user pictures may have none.
  if (IsPictureKind(unsigned(kind)) && !record) {
    LogEx(L"Menu picture of kind %d without its frame record.", int(kind));
    return false;
  }
  setVisible(visible);
  SetType(DVD_ITEM_TYPE(kind));
  setPixmap(shown);
  setData(ITEM_DATA_SOURCE_PICTURE, source);
  for (int i = 0; i < 3; ++i) setData(kFramePixmapKeys[i], frames[i]);
  // This comes after setPixmap, since the scale is worked out from the current pixmap's size.
  SetBoundingRect(rect);
  if (record) SetUserData(record.release());
  return true;
}
