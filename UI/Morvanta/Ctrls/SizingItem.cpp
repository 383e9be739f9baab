/*
 * Gives menu canvas items eight resize handles and the rules for moving and resizing them. It is
 * written once as a template and compiled here over a pixmap item and a text item. A press records
 * the handle under the cursor, the start rectangle and where every selected item stood. A move
 * then either resizes through SetRect, which undoes any step that collides or leaves the canvas,
 * or moves as the base item does. On release, a moved selection goes back whole when any item in
 * it collides or leaves the canvas.
 */
#include "SizingItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QVariant>
#include <type_traits>

#include "DocFlags.h"

namespace {

// Collisions keep frames and buttons this far apart.
constexpr double kCollisionMargin = 8;
// Hover enter finds a handle within this distance.
constexpr double kHoverGrow = 5;

bool IsSizingShape(Qt::CursorShape shape) {
  return shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor || shape == Qt::SizeBDiagCursor ||
         shape == Qt::SizeFDiagCursor;
}

}  // namespace

// Asks item->collidesWithItem for each other item, so sizing items apply their own rule: with the
// 8-unit margin, two frames 5 units apart collide and two frames 10 apart do not.
bool CollidesOnCanvas(const QGraphicsItem* item) {
  QGraphicsScene* scene = item ? item->scene() : nullptr;
  if (!scene) return false;
  // Every item is asked: the scene's own index looks only where the
  // rectangles meet, not within the margin.
  const QList<QGraphicsItem*> all = scene->items();
  for (const QGraphicsItem* other : all) {
    if (other != item && item->collidesWithItem(other)) return true;
  }
  return false;
}

bool FitsCanvas(const QGraphicsItem* item) {
  QGraphicsScene* scene = item ? item->scene() : nullptr;
  return !scene || scene->sceneRect().contains(item->sceneBoundingRect());
}

template <class Base>
TSizingItem<Base>::TSizingItem(QGraphicsItem* parent) : Base(parent) {
  this->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
  this->setAcceptHoverEvents(true);
  SetType(DVD_ITEM_USER_PICTURE);
}

template <class Base>
TSizingItem<Base>::~TSizingItem() = default;

template <class Base>
void TSizingItem<Base>::setMenu(QMenu* menu) {
  m_pMenu = menu;
}

template <class Base>
bool TSizingItem<Base>::isSizing() const {
  // True from the moment a handle sets its cursor until the arrow comes back; hover leave keeps
  // the shape, so a resize outlives leaving the handle.
  return IsSizingShape(this->cursor().shape());
}

template <class Base>
void TSizingItem<Base>::InitPts() {
  const QRectF bounds = this->boundingRect();
  const QRectF scene = this->sceneBoundingRect();
  const double w = bounds.width(), h = bounds.height();
  // An empty item keeps its old handles, and no division below is by zero.
  if (w <= 0 || h <= 0 || scene.width() <= 0 || scene.height() <= 0) return;
  // m_nHandleSize canvas units whatever the item's scale
  const double hw = m_nHandleSize / (scene.width() / w);
  // For a 100-unit-wide item shown 200 units wide, hw = 6 / 2 = 3 item units, which paint 6 units
  // wide on the canvas.
  const double hh = m_nHandleSize / (scene.height() / h);
  // The order is top left, top middle, top right, left middle, right middle, bottom left, bottom
  // middle, bottom right; the accessors and the switch in mouseMoveEvent rely on it.
  const double left[8] = {0, w / 2 - hw / 2, w - hw, 0, w - hw, 0, w / 2 - hw / 2, w - hw};
  const double top[8] = {0, 0, 0, h / 2 - hh / 2, h / 2 - hh / 2, h - hh, h - hh, h - hh};
  const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                      Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                      Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
  for (int i = 0; i < 8; ++i) m_rcHandles[i] = Handle{QRectF(left[i], top[i], hw, hh), cursors[i]};
}

template <class Base>
void TSizingItem<Base>::SetBoundingRect(const QRectF& rect) {
  // setPos comes first, then a scale combined with the present transform that takes the scene size
  // to the size of rect: a 100 x 50 item set to 200 x 50 gains a 2 x 1 scale.
  this->setPos(rect.topLeft());
  const QRectF scene = this->sceneBoundingRect();
  // An item with nothing to show has no size to scale from.
  if (scene.width() <= 0 || scene.height() <= 0) return;
  this->setTransform(QTransform::fromScale(rect.width() / scene.width(), rect.height() / scene.height()),
                     true);
}

template <class Base>
void TSizingItem<Base>::SetRect(const QRectF& rect) {
  // Sides of 20 units or less are refused, which also stops a handle dragged past the opposite
  // side.
  if (rect.width() <= m_nMinSize || rect.height() <= m_nMinSize) return;
  if (!m_rcLast) m_rcLast = this->sceneBoundingRect();
  SetBoundingRect(rect);
  // A bad step goes back to the last accepted rectangle instead of being clipped.
  if (CollidesOnCanvas(this) || !FitsCanvas(this))
    SetBoundingRect(*m_rcLast);
  else
    m_rcLast = rect;
}

template <class Base>
void TSizingItem<Base>::SetType(DVD_ITEM_TYPE type) {
  this->setData(ITEM_DATA_ITEM_TYPE, unsigned(type));
}

template <class Base>
unsigned TSizingItem<Base>::GetType() const {
  return GetDvdItemType(this);
}

template <class Base>
void TSizingItem<Base>::SetUserData(MENUFRAME_DATA* data) {
  // Passing the held pointer again keeps it; any other value, null included, deletes the old
  // record.
  if (data != m_pFrameData.get()) m_pFrameData.reset(data);
  this->setData(ITEM_DATA_FRAME_DATA, QVariant::fromValue(static_cast<void*>(data)));
}

template <class Base>
MENUFRAME_DATA* TSizingItem<Base>::GetUserData() const {
  return GetItemFrameData(this);
}

template <class Base>
void TSizingItem<Base>::ReleaseUserData() {
  SetUserData(nullptr);
}

template <class Base>
bool TSizingItem<Base>::collidesWithItem(const QGraphicsItem* other, Qt::ItemSelectionMode) const {
  if (!IsPictureKind(GetType()) || !IsPictureKind(GetDvdItemType(other))) return false;
  const QRectF grown = this->sceneBoundingRect().adjusted(-kCollisionMargin, -kCollisionMargin,
                                                          kCollisionMargin, kCollisionMargin);
  return grown.intersects(other->sceneBoundingRect());
}

template <class Base>
void TSizingItem<Base>::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  Base::paint(painter, option, widget);
  if (!this->isSelected()) return;
  // The handles are laid out only here, so hover and press tests use the layout of the latest
  // paint.
  InitPts();
  for (const Handle& h : m_rcHandles) painter->fillRect(h.rect, QColor(0, 0, 255));
}

template <class Base>
void TSizingItem<Base>::contextMenuEvent(QGraphicsSceneContextMenuEvent*) {
  // The menu given with setMenu stays closed.
}

template <class Base>
void TSizingItem<Base>::focusInEvent(QFocusEvent* event) {
  Base::focusInEvent(event);
}

template <class Base>
void TSizingItem<Base>::SetCursorShape(Qt::CursorShape shape) {
  if (this->cursor().shape() != shape) this->setCursor(shape);
}

template <class Base>
void TSizingItem<Base>::ArrowWhenSizing() {
  if (isSizing()) this->setCursor(Qt::ArrowCursor);
}

template <class Base>
bool TSizingItem<Base>::HitHandles(const QPointF& pos, double grow) {
  bool hit = false;
  for (int i = 0; i < 8; ++i) {
    if (m_rcHandles[i].rect.adjusted(-grow, -grow, grow, grow).contains(pos)) {
      m_nHandle = i;
      SetCursorShape(m_rcHandles[i].cursor);
      hit = true;
    }
  }
  return hit;
}

template <class Base>
void TSizingItem<Base>::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  if (!this->isSelected()) {
    m_nHandle = -1;
    ArrowWhenSizing();
    return;
  }
  // Grown by 5 units, so entering beside a handle already picks it.
  HitHandles(event->pos(), kHoverGrow);
}

template <class Base>
void TSizingItem<Base>::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  if (!this->isSelected()) return;
  // Off every handle, the handle is cleared and a resize cursor turns back to the arrow.
  if (!HitHandles(event->pos(), 0)) {
    m_nHandle = -1;
    ArrowWhenSizing();
  }
}

template <class Base>
void TSizingItem<Base>::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  // The cursor keeps its shape.
}

template <class Base>
void TSizingItem<Base>::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  Base::mousePressEvent(event);
  m_nHandle = -1;
  // No hit leaves the cursor as the hover left it: a press in a sizing
  // cursor over no handle resizes nothing.
  HitHandles(event->pos(), 0);
  // Saved as the undo target for SetRect when a resize may follow.
  if (this->cursor().shape() != Qt::ArrowCursor) m_rcLast = this->sceneBoundingRect();
  m_selItems.clear();
  m_selPos.clear();
  if (QGraphicsScene* scene = this->scene()) {
    m_selItems = scene->selectedItems();
    for (const QGraphicsItem* item : m_selItems) m_selPos.append(item->scenePos());
  }
  m_rcStart = this->sceneBoundingRect();
  // Kept for the release, which runs its move check only after a drag that was not a resize.
  m_bResizeDrag = isSizing();
}

template <class Base>
void TSizingItem<Base>::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (isSizing()) {
    // In whole canvas units from the press rectangle: handle 4 of (100, 100, 200 x 100) dragged to
    // x = 350 gives l 100 and r 350, so the new rectangle is (100, 100, 250 x 100).
    int l = int(m_rcStart.left()), t = int(m_rcStart.top());
    int r = int(l + m_rcStart.width()), b = int(t + m_rcStart.height());
    const int x = int(event->scenePos().x()), y = int(event->scenePos().y());
    switch (m_nHandle) {
      case 0: l = x; t = y; break;
      case 1: t = y; break;
      case 2: r = x; t = y; break;
      case 3: l = x; break;
      case 4: r = x; break;
      case 5: l = x; b = y; break;
      case 6: b = y; break;
      case 7: r = x; b = y; break;
      default: break;
    }
    SetRect(QRectF(l, t, r - l, b - t));
    return;
  }
  if constexpr (std::is_same_v<Base, QGraphicsTextItem>) {
    // One text on its own moves (or extends its text selection) as a text
    // item does; with others it moves along with them.
    const QGraphicsScene* scene = this->scene();
    if (scene && scene->selectedItems().size() > 1) {
      // QGraphicsItem's handler moves every selected movable item, not only this one.
      QGraphicsItem::mouseMoveEvent(event);
      return;
    }
  }
  Base::mouseMoveEvent(event);
}

template <class Base>
void TSizingItem<Base>::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (!m_bResizeDrag) {
    for (QGraphicsItem* item : std::as_const(m_selItems)) {
      if (CollidesOnCanvas(item) || !FitsCanvas(item)) {
        // One bad item puts every selected item back where the press found it.
        for (int i = 0; i < m_selItems.size(); ++i) m_selItems[i]->setPos(m_selPos[i]);
        break;
      }
    }
  }
  Base::mouseReleaseEvent(event);
  if (this->sceneBoundingRect() != m_rcStart) DVDDocSetModifyFlag(true, false);
}

template class TSizingItem<QGraphicsPixmapItem>;
template class TSizingItem<QGraphicsTextItem>;

CPicSizingItem::CPicSizingItem(QGraphicsItem* parent) : TSizingItem<QGraphicsPixmapItem>(parent) {}

QRectF CPicSizingItem::boundingRect() const {
  const QPixmap picture = pixmap();
  if (picture.isNull()) return QRectF();
  // deviceIndependentSize divides by the device pixel ratio, so 200 x 100 pixels at ratio 2
  // measure 100 x 50.
  return QRectF(offset(), picture.deviceIndependentSize());
}

CTextSizingItem::CTextSizingItem(QGraphicsItem* parent) : TSizingItem<QGraphicsTextItem>(parent) {}
