#pragma once
// One list of items shown either as a details tree or as a grid of icons.
// The icon view is a sibling of the tree on the same rectangle, showing
// the tree's model with its selection, and hands its events to the list so
// that a subclass handles both views in one place.
#include <QListView>
#include <QPointer>
#include <QTreeWidget>

class QImageListCtrl;

class QImageListCtrlItem : public QTreeWidgetItem {
 public:
  // A top-level item of parent, text and icon in column 0; type is unused.
  QImageListCtrlItem(const QIcon& icon, const QString& text, QTreeWidget* parent, int type);
  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant& value) override;
  QVariant data(int role) const;
  void setData(int role, const QVariant& value);
};

class QImageDragListView : public QListView {
  Q_OBJECT

 public:
  QImageDragListView(QWidget* parent, QImageListCtrl* owner);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QPointer<QImageListCtrl> m_owner;
};

class QImageListCtrl : public QTreeWidget {
  Q_OBJECT
  friend class QImageDragListView;

 public:
  enum ViewMode { DetailsMode = 0, IconMode = 1 };

  explicit QImageListCtrl(QWidget* parent = nullptr);
  ~QImageListCtrl() override;

  void setViewMode(ViewMode mode);
  ViewMode viewMode() const { return m_viewMode; }
  QImageDragListView* getListView() const { return m_listView; }
  void setGridSize(const QSize& size);
  QSize gridSize() const;
  void setIconSize(const QSize& size);
  QSize iconSize() const;
  void setSpacing(int spacing);
  int spacing() const;
  void setResizeMode(QListView::ResizeMode mode);
  QListView::ResizeMode resizeMode() const;

  void addItem(QImageListCtrlItem* item);
  QImageListCtrlItem* item(int index) const;
  int count() const;
  QImageListCtrlItem* itemAt(const QPoint& point) const;
  QImageListCtrlItem* itemAt(int x, int y) const;
  using QTreeWidget::scrollTo;
  void scrollTo(QImageListCtrlItem* item, ScrollHint hint);
  QList<QImageListCtrlItem*> selectedItems() const;
  // Ignores its argument: the header shows its indicator and sorts on a
  // click, items keep their insertion order until then.
  void setSortingEnabled(bool enable);
  bool isSortingEnabled() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void OnSortIndicatorChanged(int column, Qt::SortOrder order);

 private:
  QPointer<QImageDragListView> m_listView;
  ViewMode m_viewMode = IconMode;
};
