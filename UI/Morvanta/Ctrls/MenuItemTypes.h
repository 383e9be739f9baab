#pragma once
// What a menu canvas item is, the data slots every item keeps, and the frame
// record that ties a title frame, caption or button to its menu page.
#include <cstdint>

class QGraphicsItem;

// Kept under ITEM_DATA_ITEM_TYPE. Texts are 2 to 4, pictures 5 to 9.
enum DVD_ITEM_TYPE : unsigned {
  DVD_ITEM_USER_PICTURE = 1,
  DVD_ITEM_USER_TEXT = 2,
  DVD_ITEM_PAGE_TITLE = 3,
  DVD_ITEM_TITLE_CAPTION = 4,
  DVD_ITEM_TITLE_FRAME = 5,
  DVD_ITEM_PREV_BUTTON = 6,
  DVD_ITEM_PLAY_BUTTON = 7,
  DVD_ITEM_NEXT_BUTTON = 8,
};

enum ITEM_DATA_KEY {
  ITEM_DATA_FRAME_DATA = 0,
  ITEM_DATA_SOURCE_PICTURE = 100,
  ITEM_DATA_ITEM_TYPE = 101,
  ITEM_DATA_HOVER_PIXMAP = 1000,
  ITEM_DATA_MASK_PIXMAP = 1001,
  ITEM_DATA_FRAME_PIXMAP = 1002,
};

// Kept in project files as 20 bytes, little-endian, in this field order.
struct MENUFRAME_DATA {
  int32_t nPage = 0;
  int32_t nIndex = 0;
  int32_t nKind = 0;  // 0 frame, 1 caption; for buttons 2 play, 3 previous, 4 next
  uint8_t bFlag = 0;
  uint8_t padding[3] = {0, 0, 0};  // kept as read
  int32_t nItem = 0;
};

constexpr int kMenuFrameDataBytes = 20;
void PutMenuFrameData(uint8_t* out, const MENUFRAME_DATA& data);
MENUFRAME_DATA GetMenuFrameData(const uint8_t* in);

// Key 101 of any item; 0 when it has none.
unsigned GetDvdItemType(const QGraphicsItem* item);
// Key 0 of any item: the frame record it points to, or null.
MENUFRAME_DATA* GetItemFrameData(const QGraphicsItem* item);

inline bool IsTextKind(unsigned kind) { return kind >= DVD_ITEM_USER_TEXT && kind <= DVD_ITEM_TITLE_CAPTION; }
inline bool IsPictureKind(unsigned kind) { return kind >= DVD_ITEM_TITLE_FRAME && kind <= 9; }
