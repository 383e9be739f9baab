/*
 * Keeps one row of cells, each owning a deep copy of a media record, and paints them itself over
 * optional box and background images, with a hint text after the last cell. A left press records
 * where it landed and what it hit. A move from a press that did not start on a picture or caption
 * band draws a rubber band that selects the cells it crosses, and release ends it. Dragging a
 * continuous selection carries only this strip's serial, the count and the first column; dropping
 * that on the same strip reorders through moveItem. A library drop looks up each record by serial
 * and adds a copy, while getInsertIndex and a blinking caret mark the gap during the drag.
 */
#include "SlideTableWidget.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "DocFlags.h"
#include "DragPayloads.h"
#include "DropTargets.h"
#include "MediaRecord.h"
#include "SkinDraw.h"

namespace {

// Every column that is added or packed by clearAllGaps gets this width.
constexpr int kCellWidth = 100;
// Height of the single row, and through rowHeight(0) also the caret's height.
constexpr int kRowHeight = 80;
// Height of the caption band at a cell's bottom, shared by hit testing and drawing.
constexpr int kCaptionBand = 19;
// Blink period of the caret; once started, the timer is never stopped.
constexpr int kBlinkMs = 700;


// The thumbnail's size fitted into the area, as CenterRect does.
QRect FitThumb(const VIDEOFILE_DATA* data, int left, int top, int right, int bottom) {
  // CenterRect is handed the area and the thumbnail size; with null data the area comes back as
  // given.
  tagRECT area{left, top, right, bottom};
  if (data) CenterRect(area, tagSIZE{data->imgThumb.width(), data->imgThumb.height()});
  // Built from corners, the QRect includes area.right and area.bottom, so every caller trims one
  // pixel with adjusted(0, 0, -1, -1) before use.
  return QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom));
}

}  // namespace

// The cell starts with no record; CreateItemEx fills in the record and the name.
QTableWidgetItemEx::QTableWidgetItemEx(const QString& path) : QTableWidgetItem(0), m_file(path) {
  // The title's file stays open while its cell exists; a failed open is
  // of no consequence.
  (void)m_file.open(QIODevice::ReadOnly);
}

// The cell owns m_pData, the clone made in CreateItemEx.
QTableWidgetItemEx::~QTableWidgetItemEx() { ReleaseVideoFileData(m_pData); }

// Null data gives a null cell, which addVideo takes as nothing to add. The icon comes from the
// thumbnail, the name from the path, and an invalid record gets " (Invalid)" in its tooltip.
QTableWidgetItemEx* CreateItemEx(const VIDEOFILE_DATA* data) {
  if (!data) return nullptr;
  auto* item = new QTableWidgetItemEx(data->strFilePath);
  item->setFlags(Qt::ItemFlags(45));
  item->setIcon(QIcon(QPixmap::fromImage(data->imgThumb)));
  item->m_strName = RecordFileName(data->strFilePath);
  item->m_pData = CloneVideoFileData(data);
  item->setToolTip(data->bInvalid ? item->m_strName + " (Invalid)" : item->m_strName);
  return item;
}

// Sorts the columns and calls them one run when their count equals their span. For example, 4, 2,
// 3 sort to 2..4, the span 3 equals the count 3, and first becomes 2; columns 2 and 4 give span 3
// against count 2 and fail.
bool IsSelectContinuous(QList<QTableWidgetItem*>& items, int* first) {
  if (items.isEmpty()) return false;
  std::vector<int> columns;
  for (QTableWidgetItem* item : items) columns.push_back(item->column());
  std::sort(columns.begin(), columns.end());
  if (int(columns.size()) != columns.back() - columns.front() + 1) return false;
  if (first) *first = columns.front();
  return true;
}

// dropSwap compares a payload's serial with the one taken here from NextDragSerial, so only drags
// started from this strip reorder it; one row with hidden headers makes the view a strip.
CSlideTableWidget::CSlideTableWidget(QWidget* parent) : QTableWidget(parent), m_nSerial(NextDragSerial()) {
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(true);
  setTextElideMode(Qt::ElideRight);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setIconSize(QSize(80, 60));
  setRowCount(1);
  setRowHeight(0, kRowHeight);
  verticalHeader()->hide();
  horizontalHeader()->hide();
}

CSlideTableWidget::~CSlideTableWidget() = default;

// A path that fails to load leaves a null image: painting then skips the background or box, and
// the selection tint becomes opaque.
void CSlideTableWidget::setImage(const QString& box, const QString& background) {
  m_imgBox = QImage(box);
  m_imgBackground = QImage(background);
}

QTableWidgetItemEx* CSlideTableWidget::cell(int column) const {
  return dynamic_cast<QTableWidgetItemEx*>(item(0, column));
}

// The new cell always goes into a new last column, which is where insertVideo looks for it.
// contentChanged is emitted only when a cell was made.
void CSlideTableWidget::addVideo(const VIDEOFILE_DATA* data) {
  QTableWidgetItemEx* made = CreateItemEx(data);
  if (!made) return;
  const int column = columnCount();
  setColumnCount(column + 1);
  setColumnWidth(column, kCellWidth);
  setItem(0, column, made);
  emit contentChanged();
}

// Appends, then moves the new last column to index. With 5 columns and index 2, the cell lands in
// column 5 and moveItem(5, 1, 2) puts it at 2, shifting the old 2..4 right. Index is returned even
// when nothing was added.
int CSlideTableWidget::insertVideo(int index, const VIDEOFILE_DATA* data) {
  const int before = columnCount();
  addVideo(data);
  if (columnCount() > before) moveItem(before, 1, index);
  return index;
}

// Moves the block of count columns at from so it sits before column to, counted in the layout
// before the move, and returns the block's new first column.
int CSlideTableWidget::moveItem(int from, int count, int to) {
  const int columns = columnCount();
  // Arguments outside the columns leave the strip alone and report from as the block's place.
  if (count <= 0 || from < 0 || from + count > columns || to < 0 || to > columns) return from;
  if (to > from && to <= from + count) return from;  // inside the block: nothing to do
  // The columns from lo to hi - 1 are taken out and put back in the new order.
  const int lo = std::min(from, to);
  const int hi = std::max(from + count, to);
  std::vector<QTableWidgetItem*> taken;
  for (int c = lo; c < hi; ++c) taken.push_back(takeItem(0, c));
  const int blockAt = from - lo;
  std::vector<QTableWidgetItem*> order;
  // Moving right: the columns between the block and to come first, then the block. For example,
  // from 1, count 2, to 5 takes A B C D from columns 1..4, writes C D A B, and returns 3. Moving
  // left, the block comes first, then the columns from to up to from.
  if (from + count < to) {
    order.insert(order.end(), taken.begin() + blockAt + count, taken.end());
    order.insert(order.end(), taken.begin() + blockAt, taken.begin() + blockAt + count);
  } else {
    order.insert(order.end(), taken.begin() + blockAt, taken.end());
    order.insert(order.end(), taken.begin(), taken.begin() + blockAt);
  }
  for (size_t i = 0; i < order.size(); ++i) setItem(0, lo + int(i), order[i]);
  // Every move that gets past the checks marks the document modified.
  DVDDocSetModifyFlag(true, false);
  return from + count < to ? to - count : to;
}

// Packs the cells left in their order and drops columns that held none: cells in columns 0, 2 and
// 3 of 5 end in 0..2, and the count becomes 3.
void CSlideTableWidget::clearAllGaps() {
  std::vector<QTableWidgetItem*> cells;
  for (int c = 0; c < columnCount(); ++c)
    if (QTableWidgetItem* taken = takeItem(0, c)) cells.push_back(taken);
  setColumnCount(int(cells.size()));
  for (size_t c = 0; c < cells.size(); ++c) {
    setColumnWidth(int(c), kCellWidth);
    setItem(0, int(c), cells[c]);
  }
}

// The hit code narrows step by step, so later checks win: a point in both the caption band and the
// fitted picture reports 1. The picture is fitted into the cell above the caption band.
QTableWidgetItemEx* CSlideTableWidget::hitTest(const QPoint& point, ITEMVIEW_HIT_TEST& hit) const {
  hit = 0;
  if (!viewport()->contentsRect().contains(point)) return nullptr;
  hit = 4;
  QTableWidgetItemEx* found = dynamic_cast<QTableWidgetItemEx*>(itemAt(point));
  if (!found) return nullptr;
  hit = 3;
  const QRect r = visualItemRect(found);
  // The band is the last kCaptionBand + 1 pixel rows, bottom included: with a bottom of 79, y from
  // 60 to 79.
  if (point.y() >= r.bottom() - kCaptionBand && point.y() <= r.bottom()) hit = 2;
  const QRect picture = FitThumb(found->m_pData, r.left(), r.top(), r.right() + 1, r.bottom() - kCaptionBand);
  if (picture.adjusted(0, 0, -1, -1).contains(point)) hit = 1;
  return found;
}

// Probes at y = 20, so only x matters. Over a cell spanning x 100..199, the midpoint is 150: x 151
// gives column + 1 with the caret at 198, and x 150 gives this column with the caret at 100. Past
// the last cell the index is the column count, and the caret sits at that cell's right edge, or at
// 0 on an empty strip.
int CSlideTableWidget::getInsertIndex(QPoint& point, int* caretX) const {
  const QPoint probe(point.x(), 20);
  int index = 0;
  int x = 0;
  if (QTableWidgetItem* found = itemAt(probe)) {
    const QRect r = visualItemRect(found);
    const int x1 = r.left(), x2 = r.right();
    if (point.x() > x1 + (x2 - x1 + 1) / 2) {
      index = found->column() + 1;
      x = x2 - 1;
    } else {
      index = found->column();
      x = x1;
    }
  } else {
    index = columnCount();
    QTableWidgetItem* last = nullptr;
    for (int c = columnCount() - 1; c >= 0 && !last; --c) last = item(0, c);
    x = last ? visualItemRect(last).right() - 1 : 0;
  }
  if (caretX) *caretX = x;
  return index;
}

// A negative x hides the caret and resets m_nInsertIndex to -1, which also stops on_timeout from
// toggling it. The caret and the timer are made on first use and then reused.
void CSlideTableWidget::showInsertCaret(int x) {
  if (x < 0) {
    m_nInsertIndex = -1;
    if (m_pCaret) m_pCaret->hide();
    return;
  }
  if (!m_pCaret) {
    m_pCaret = new CImageFrame(viewport());
    m_pCaret->setBkColor(QColor(0, 0, 0));
  }
  m_pCaret->setGeometry(x, 0, 3, rowHeight(0));
  m_pCaret->show();
  if (!m_pTimer) {
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CSlideTableWidget::on_timeout);
    m_pTimer->start(kBlinkMs);
  }
}

// After showInsertCaret(-1) the index is negative, so the caret stays hidden though the timer
// keeps firing.
void CSlideTableWidget::on_timeout() {
  if (m_nInsertIndex < 0 || !m_pCaret) return;
  m_pCaret->setVisible(!m_pCaret->isVisible());
}

// Any press clears the band. Only a left press records the hit code and point that mouseMoveEvent
// reads; the base class still handles selection and the start of a drag.
void CSlideTableWidget::mousePressEvent(QMouseEvent* event) {
  m_rcRubber = QRect(0, 0, -1, -1);
  if (event->button() == Qt::LeftButton) {
    hitTest(event->position().toPoint(), m_nPressHit);
    m_pPressPoint = std::make_unique<QPoint>(event->position().toPoint());
  }
  QTableWidget::mousePressEvent(event);
}

void CSlideTableWidget::mouseMoveEvent(QMouseEvent* event) {
  // A band starts only from outside the contents, from empty space, or from a cell off its picture
  // and caption. A press on a picture or caption falls to the base class, which can start a drag.
  // Corners count inclusively, so a zero move gives a 1x1 band, and each cell is selected exactly
  // when its rect meets the band.
  if (m_pPressPoint && (m_nPressHit == 0 || m_nPressHit == 3 || m_nPressHit == 4)) {
    const QPoint p = event->position().toPoint();
    const QPoint& s = *m_pPressPoint;
    m_rcRubber = QRect(std::min(s.x(), p.x()), std::min(s.y(), p.y()), std::abs(p.x() - s.x()) + 1,
                       std::abs(p.y() - s.y()) + 1);
    for (int c = 0; c < columnCount(); ++c)
      if (QTableWidgetItem* it = item(0, c)) it->setSelected(visualItemRect(it).intersects(m_rcRubber));
    viewport()->update();
    return;
  }
  QTableWidget::mouseMoveEvent(event);
}

// Clearing the press point ends the band; the repaint removes it, since paintEvent draws the band
// only while a press point exists.
void CSlideTableWidget::mouseReleaseEvent(QMouseEvent* event) {
  m_pPressPoint.reset();
  viewport()->update();
  QTableWidget::mouseReleaseEvent(event);
}

// Paints the whole strip itself: the background stretched over the contents, each cell through
// drawItem, then the hint 10 pixels right of the last cell, or across the strip when it is empty.
void CSlideTableWidget::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect contents = viewport()->contentsRect();
  if (!m_imgBackground.isNull()) painter.drawImage(contents, m_imgBackground);
  QTableWidgetItem* last = nullptr;
  for (int c = 0; c < columnCount(); ++c) {
    auto* it = cell(c);
    if (!it) continue;
    QRect r = visualItemRect(it);
    drawItem(painter, r, it);
    last = it;
  }
  const QString hint = "Drag video file here from media library.";
  QRect band;
  if (last) {
    const QRect r = visualItemRect(last);
    band = QRect(QPoint(r.right() + 10, r.top()), QPoint(contents.width() + 9, r.bottom()));
  } else {
    band = QRect(QPoint(10, contents.top()), QPoint(contents.right(), contents.bottom()));
  }
  QRect drawn;
  painter.setPen(QColor(255, 255, 255));
  // The hint is drawn white, then in grey one pixel up and left within the rect the first pass
  // used.
  painter.drawText(band, 129, hint, &drawn);
  painter.setPen(QColor(168, 168, 168));
  painter.drawText(drawn.translated(-1, -1), 129, hint);
  // The band shows only during a press, filled translucent and outlined inside its rect.
  if (m_pPressPoint && m_rcRubber.isValid()) {
    painter.fillRect(m_rcRubber, QColor(0, 180, 250, 80));
    painter.setPen(QColor(0, 160, 255, 200));
    painter.drawRect(m_rcRubber.adjusted(0, 0, -1, -1));
  }
}

// Layers the box image, the selection tint, the thumbnail and the caption. Over a box the tint is
// translucent, and without one it is opaque. The thumbnail is fitted inside insets of 2, 5, 3 and
// 21 pixels, left, top, right and bottom.
void CSlideTableWidget::drawItem(QPainter& painter, QRect& rect, QTableWidgetItemEx* item) {
  if (!item) return;
  if (!m_imgBox.isNull()) painter.drawImage(rect, m_imgBox);
  if (item->isSelected())
    painter.fillRect(rect, m_imgBox.isNull() ? QColor(0, 150, 200) : QColor(0, 150, 200, 80));
  if (const VIDEOFILE_DATA* data = item->m_pData) {
    const QRect picture = FitThumb(data, rect.left() + 2, rect.top() + 5, rect.right() - 3, rect.bottom() - 21);
    painter.drawImage(picture.adjusted(0, 0, -1, -1), data->imgThumb);
  }
  const QRect caption(QPoint(rect.left(), rect.bottom() - kCaptionBand), QPoint(rect.right(), rect.bottom()));
  const QString text = painter.fontMetrics().elidedText(item->m_strName, Qt::ElideRight, caption.width());
  painter.drawText(caption, 0x10184, text);
}

// Only the reorder and library payloads are let in; any other format is refused.
void CSlideTableWidget::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasFormat(kSwapMime) || mime->hasFormat(kLibraryMime))
    event->accept();
  else
    event->ignore();
}

void CSlideTableWidget::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* mime = event->mimeData();
  QPoint point = event->position().toPoint();
  int x = 0;
  // In a reorder, the caret shows only at gaps that would move the block. Dragging columns 2..3
  // (start 2, count 2), gaps 2, 3 and 4 hide it.
  if (mime->hasFormat(kSwapMime)) {
    m_nInsertIndex = getInsertIndex(point, &x);
    if (m_nInsertIndex < m_nDragStart || m_nInsertIndex > m_nDragStart + m_nDragCount)
      showInsertCaret(x);
    else if (m_pCaret)
      m_pCaret->hide();
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else if (mime->hasFormat(kLibraryMime)) {
    m_nInsertIndex = getInsertIndex(point, &x);
    showInsertCaret(x);
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// Hides the caret and clears the insert index.
void CSlideTableWidget::dragLeaveEvent(QDragLeaveEvent*) { showInsertCaret(-1); }

// Both payloads report CopyAction to the drag source, though dragMoveEvent offered MoveAction for
// a reorder.
void CSlideTableWidget::dropEvent(QDropEvent* event) {
  showInsertCaret(-1);
  const QMimeData* mime = event->mimeData();
  const QPoint point = event->position().toPoint();
  if (mime->hasFormat(kSwapMime)) {
    dropSwap(mime, point);
  } else if (mime->hasFormat(kLibraryMime)) {
    dropLibrary(mime, point);
  } else {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// Rejects payloads that fail to parse, come from another strip, or name a block past the columns:
// f 3 and n 2 with 4 columns fails, since 2 > 1. A gap inside or at either edge of the block
// changes nothing; otherwise the moved block stays selected at its new place.
void CSlideTableWidget::dropSwap(const QMimeData* mime, QPoint point) {
  uint64_t strip = 0;
  int n = 0, f = 0;
  // Only this strip's own cells, by columns that still make sense.
  if (!ReadSwapPayload(mime->data(kSwapMime), &strip, &n, &f) || strip != m_nSerial) return;
  if (n <= 0 || f < 0 || n > columnCount() - f) return;
  const int i = getInsertIndex(point, nullptr);
  if (i >= f && i <= f + n) return;
  const int b = moveItem(f, n, i);
  clearSelection();
  for (int c = b; c < b + n; ++c)
    if (QTableWidgetItem* it = item(0, c)) it->setSelected(true);
}

void CSlideTableWidget::dropLibrary(const QMimeData* mime, QPoint point) {
  QVector<uint64_t> serials;
  if (!ReadLibraryPayload(mime->data(kLibraryMime), &serials)) return;
  // The index does not advance: records dropped between cells land in
  // reverse order, records dropped after the last cell are appended.
  const int i = getInsertIndex(point, nullptr);
  // Append is decided once, before any insert changes the column count.
  const bool append = i >= columnCount();
  for (uint64_t s : serials) {
    const VIDEOFILE_DATA* record = FindLibraryRecord(s);
    // Serials with no record and records marked invalid are skipped; each other record is copied
    // into a new cell.
    if (!record || record->bInvalid) continue;
    if (append)
      addVideo(record);
    else
      insertVideo(i, record);
  }
}

// A gapped or empty selection starts no drag. The start and count are kept for dragMoveEvent's
// caret rule.
void CSlideTableWidget::startDrag(Qt::DropActions actions) {
  QList<QTableWidgetItem*> items = selectedItems();
  int first = 0;
  if (!IsSelectContinuous(items, &first)) return;
  m_nDragStart = first;
  m_nDragCount = items.size();
  QTableWidget::startDrag(actions);
}

QMimeData* CSlideTableWidget::mimeData(const QList<QTableWidgetItem*>& items) const {
  // Only the reorder payload: the standard item data would carry the
  // cells' contents out of the process.
  auto* mime = new QMimeData;
  // An empty list gives -1 as the first column, which dropSwap rejects.
  const int first = items.isEmpty() ? -1 : items.first()->column();
  mime->setData(kSwapMime, MakeSwapPayload(m_nSerial, items.size(), first));
  return mime;
}
