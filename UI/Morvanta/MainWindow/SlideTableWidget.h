#pragma once
// A title strip: the titles of one title set as one row of cells in
// playing order, painted by the strip itself, with rubber-band selection,
// reordering by drag and drops of media library entries.
#include <QFile>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTableWidget>

#include <cstdint>
#include <memory>

#include "MediaFileData.h"

class CImageFrame;
class QTimer;

// Where a point of the viewport lies: 0 outside the contents, 4 on no
// cell, 3 on a cell, 2 on its caption band, 1 on its picture.
typedef int ITEMVIEW_HIT_TEST;

// A cell: its own copy of a media file record, and the title's file kept
// open while the cell exists.
class QTableWidgetItemEx : public QTableWidgetItem {
 public:
  explicit QTableWidgetItemEx(const QString& path);
  ~QTableWidgetItemEx() override;

  VIDEOFILE_DATA* record() const { return m_pData; }

  QString m_strName;
  VIDEOFILE_DATA* m_pData = nullptr;  // owned

 private:
  QFile m_file;
};

// A new cell holding a deep copy of the record.
QTableWidgetItemEx* CreateItemEx(const VIDEOFILE_DATA* data);
// True when the items' columns are one run; the first column goes to first.
bool IsSelectContinuous(QList<QTableWidgetItem*>& items, int* first);

class CSlideTableWidget : public QTableWidget {
  Q_OBJECT

 public:
  explicit CSlideTableWidget(QWidget* parent = nullptr);
  ~CSlideTableWidget() override;

  void setImage(const QString& box, const QString& background);
  void addVideo(const VIDEOFILE_DATA* data);
  int insertVideo(int index, const VIDEOFILE_DATA* data);
  int moveItem(int from, int count, int to);
  void clearAllGaps();
  QTableWidgetItemEx* hitTest(const QPoint& point, ITEMVIEW_HIT_TEST& hit) const;
  int getInsertIndex(QPoint& point, int* caretX) const;
  void showInsertCaret(int x);
  void drawItem(QPainter& painter, QRect& rect, QTableWidgetItemEx* item);

  // The cell of a column of row 0, or null.
  QTableWidgetItemEx* cell(int column) const;
  // This strip's name in reorder payloads.
  uint64_t serial() const { return m_nSerial; }

  int m_nTitlesetID = 0;
  int m_nInsertIndex = -1;
  int m_nDragStart = -1;
  int m_nDragCount = -1;
  QRect m_rcRubber{0, 0, -1, -1};
  CImageFrame* m_pCaret = nullptr;
  QTimer* m_pTimer = nullptr;

 signals:
  void contentChanged();

 public slots:
  void on_timeout();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;

  std::unique_ptr<QPoint> m_pPressPoint;
  ITEMVIEW_HIT_TEST m_nPressHit = 0;
  QImage m_imgBox;
  QImage m_imgBackground;

 private:
  void dropLibrary(const QMimeData* mime, QPoint point);
  void dropSwap(const QMimeData* mime, QPoint point);

  const uint64_t m_nSerial;
};
