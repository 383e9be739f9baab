#pragma once
// The two sizing bases of the menu canvas items: selectable, movable items
// with eight resize handles that stay inside the canvas and keep frames and
// buttons 8 units apart. One template holds the behaviour; CPicSizingItem
// puts it over a pixmap item, CTextSizingItem over a text item.
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>

#include "MenuItemTypes.h"

class QMenu;

// Whether the item overlaps another item of its canvas by the items' own
// collision rule.
bool CollidesOnCanvas(const QGraphicsItem* item);
// Whether the item's scene rectangle lies wholly inside its canvas rectangle.
bool FitsCanvas(const QGraphicsItem* item);

template <class Base>
class TSizingItem : public Base {
 public:
  struct Handle {
    QRectF rect;
    Qt::CursorShape cursor = Qt::ArrowCursor;
  };

  explicit TSizingItem(QGraphicsItem* parent = nullptr);
  ~TSizingItem() override;

  virtual void setMenu(QMenu* menu);
  virtual bool isSizing() const;

  void InitPts();
  QRectF lt() const { return m_rcHandles[0].rect; }
  QRectF tm() const { return m_rcHandles[1].rect; }
  QRectF rt() const { return m_rcHandles[2].rect; }
  QRectF lm() const { return m_rcHandles[3].rect; }
  QRectF rm() const { return m_rcHandles[4].rect; }
  QRectF lb() const { return m_rcHandles[5].rect; }
  QRectF bm() const { return m_rcHandles[6].rect; }
  QRectF rb() const { return m_rcHandles[7].rect; }
  const Handle& handle(int index) const { return m_rcHandles[index]; }
  int currentHandle() const { return m_nHandle; }

  void SetBoundingRect(const QRectF& rect);
  void SetRect(const QRectF& rect);
  void SetType(DVD_ITEM_TYPE type);
  unsigned GetType() const;
  // The item owns the record; key 0 holds its address.
  void SetUserData(MENUFRAME_DATA* data);
  MENUFRAME_DATA* GetUserData() const;
  // Deletes the record and clears key 0.
  void ReleaseUserData();

  // Only frames and buttons collide, within 8 units; the mode is not used.
  bool collidesWithItem(const QGraphicsItem* other,
                        Qt::ItemSelectionMode mode = Qt::IntersectsItemShape) const override;

 protected:
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

  QMenu* m_pMenu = nullptr;
  Handle m_rcHandles[8];
  int m_nHandle = -1;
  const int m_nHandleSize = 6;
  const int m_nMinSize = 20;
  QRectF m_rcStart;
  std::optional<QRectF> m_rcLast;
  QList<QGraphicsItem*> m_selItems;
  QList<QPointF> m_selPos;

 private:
  // Sets m_nHandle and the cursor from the handles (grown by `grow`) that
  // hold the point; a later hit wins. True when one did.
  bool HitHandles(const QPointF& pos, double grow);
  void SetCursorShape(Qt::CursorShape shape);
  void ArrowWhenSizing();

  std::unique_ptr<MENUFRAME_DATA> m_pFrameData;
  bool m_bResizeDrag = false;
};

extern template class TSizingItem<QGraphicsPixmapItem>;
extern template class TSizingItem<QGraphicsTextItem>;

class CPicSizingItem : public TSizingItem<QGraphicsPixmapItem> {
 public:
  explicit CPicSizingItem(QGraphicsItem* parent = nullptr);
  // The picture's own rectangle, without the base's half-unit pen margin,
  // so that the scene rectangle is exactly where the item was put.
  QRectF boundingRect() const override;
};

class CTextSizingItem : public TSizingItem<QGraphicsTextItem> {
 public:
  explicit CTextSizingItem(QGraphicsItem* parent = nullptr);
};
