#include "QImageListCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

QImageListCtrlItem::QImageListCtrlItem(const QIcon& icon, const QString& text, QTreeWidget* parent, int)
    : QTreeWidgetItem(parent, 0) {
  setText(0, text);
  setIcon(0, icon);
}

QVariant QImageListCtrlItem::data(int column, int role) const { return QTreeWidgetItem::data(column, role); }

void QImageListCtrlItem::setData(int column, int role, const QVariant& value) {
  QTreeWidgetItem::setData(column, role, value);
}

QVariant QImageListCtrlItem::data(int role) const { return data(0, role); }

void QImageListCtrlItem::setData(int role, const QVariant& value) { setData(0, role, value); }

QImageDragListView::QImageDragListView(QWidget* parent, QImageListCtrl* owner)
    : QListView(parent), m_owner(owner) {}

void QImageDragListView::dragEnterEvent(QDragEnterEvent* event) {
  if (m_owner) m_owner->dragEnterEvent(event);
}

void QImageDragListView::dragMoveEvent(QDragMoveEvent* event) {
  if (m_owner) m_owner->dragMoveEvent(event);
}

void QImageDragListView::dropEvent(QDropEvent* event) {
  if (m_owner) m_owner->dropEvent(event);
}

void QImageDragListView::focusInEvent(QFocusEvent* event) {
  if (m_owner) m_owner->focusInEvent(event);
}

void QImageDragListView::focusOutEvent(QFocusEvent* event) {
  if (m_owner) m_owner->focusOutEvent(event);
}

void QImageDragListView::startDrag(Qt::DropActions actions) {
  if (m_owner) m_owner->startDrag(actions);
}

void QImageDragListView::contextMenuEvent(QContextMenuEvent* event) {
  QAbstractScrollArea::contextMenuEvent(event);
  if (m_owner) m_owner->contextMenuEvent(event);
}

void QImageDragListView::mousePressEvent(QMouseEvent* event) { QAbstractItemView::mousePressEvent(event); }

void QImageDragListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QAbstractItemView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton || !m_owner) return;
  if (QImageListCtrlItem* item = m_owner->itemAt(event->position().toPoint()))
    emit m_owner->itemDoubleClicked(item, 0);
}

QImageListCtrl::QImageListCtrl(QWidget* parent) : QTreeWidget(parent) {
  m_listView = new QImageDragListView(parent, this);
  m_listView->setModel(model());
  m_listView->setSelectionModel(selectionModel());
  m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_listView->setViewMode(QListView::IconMode);
}

QImageListCtrl::~QImageListCtrl() { delete m_listView.data(); }

void QImageListCtrl::setViewMode(ViewMode mode) {
  m_viewMode = mode;
  if (m_listView) m_listView->setVisible(mode == IconMode);
}

void QImageListCtrl::setGridSize(const QSize& size) { m_listView->setGridSize(size); }
QSize QImageListCtrl::gridSize() const { return m_listView->gridSize(); }
void QImageListCtrl::setIconSize(const QSize& size) { m_listView->setIconSize(size); }
QSize QImageListCtrl::iconSize() const { return m_listView->iconSize(); }
void QImageListCtrl::setSpacing(int spacing) { m_listView->setSpacing(spacing); }
int QImageListCtrl::spacing() const { return m_listView->spacing(); }
void QImageListCtrl::setResizeMode(QListView::ResizeMode mode) { m_listView->setResizeMode(mode); }
QListView::ResizeMode QImageListCtrl::resizeMode() const { return m_listView->resizeMode(); }

void QImageListCtrl::addItem(QImageListCtrlItem* item) { addTopLevelItem(item); }

QImageListCtrlItem* QImageListCtrl::item(int index) const {
  return dynamic_cast<QImageListCtrlItem*>(topLevelItem(index));
}

int QImageListCtrl::count() const { return topLevelItemCount(); }

QImageListCtrlItem* QImageListCtrl::itemAt(const QPoint& point) const {
  if (m_viewMode == IconMode && m_listView)
    return dynamic_cast<QImageListCtrlItem*>(itemFromIndex(m_listView->indexAt(point)));
  return dynamic_cast<QImageListCtrlItem*>(QTreeWidget::itemAt(point));
}

QImageListCtrlItem* QImageListCtrl::itemAt(int x, int y) const { return itemAt(QPoint(x, y)); }

void QImageListCtrl::scrollTo(QImageListCtrlItem* item, ScrollHint) {
  if (!item) return;
  const QModelIndex index = indexFromItem(item);
  QTreeWidget::scrollTo(index, QAbstractItemView::EnsureVisible);
  if (m_listView) m_listView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

QList<QImageListCtrlItem*> QImageListCtrl::selectedItems() const {
  QList<QImageListCtrlItem*> items;
  for (QTreeWidgetItem* item : QTreeWidget::selectedItems()) {
    if (auto* own = dynamic_cast<QImageListCtrlItem*>(item)) items.append(own);
  }
  return items;
}

void QImageListCtrl::setSortingEnabled(bool enable) {
  QHeaderView* head = header();
  if (!head) {
    QTreeWidget::setSortingEnabled(enable);
    return;
  }
  head->setSortIndicatorShown(true);
  head->setSectionsClickable(true);
  connect(head, &QHeaderView::sortIndicatorChanged, this, &QImageListCtrl::OnSortIndicatorChanged,
          Qt::UniqueConnection);
}

bool QImageListCtrl::isSortingEnabled() const {
  const QHeaderView* head = header();
  return head ? head->sectionsClickable() : QTreeWidget::isSortingEnabled();
}

void QImageListCtrl::OnSortIndicatorChanged(int column, Qt::SortOrder order) { sortItems(column, order); }

void QImageListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  if (m_listView) m_listView->setGeometry(geometry());
}
