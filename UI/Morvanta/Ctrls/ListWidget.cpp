/*
 * Shows picture pieces as icons, newest first, each holding its thumbnail and file path. A piece
 * drags out as an "image/x-puzzle-piece" blob of thumbnail then path, and a drop of that type adds
 * a row built from the blob. Only a drag that ends as a move removes the source row, which is
 * found again through a persistent index.
 */
#include "ListWidget.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>

#include "ItemBlob.h"

namespace {

const QString kPieceType = QStringLiteral("image/x-puzzle-piece");
constexpr int kThumbnailRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

CListWidget::CListWidget(QWidget* parent) : QListWidget(parent) {
  setDragEnabled(true);
  setViewMode(QListView::IconMode);
  setIconSize(QSize(m_nPieceSize, m_nPieceSize));
  setSpacing(10);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CListWidget::addPiece(QPixmap& picture, QString path) {
  // Only pictures larger than the piece size on either side are scaled, keeping aspect ratio;
  // smaller ones stay as they are.
  const QPixmap thumbnail = picture.width() > m_nPieceSize || picture.height() > m_nPieceSize
                                ? picture.scaled(m_nPieceSize, m_nPieceSize, Qt::KeepAspectRatio,
                                                 Qt::FastTransformation)
                                : picture;
  auto* item = new QListWidgetItem;
  item->setIcon(QIcon(thumbnail));
  // Kept in its own role so that drags can read it back as a pixmap.
  item->setData(kThumbnailRole, thumbnail);
  item->setData(kPathRole, path);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
  item->setToolTip(QStringLiteral("Double click to apply it."));
  insertItem(0, item);
}

bool CListWidget::addPiece(QString path) {
  QPixmap picture;
  // A file that does not load adds nothing and returns false.
  if (!picture.load(path)) return false;
  addPiece(picture, path);
  return true;
}

QString CListWidget::picName(QListWidgetItem* item) {
  return item ? item->data(kPathRole).toString() : QString();
}

QMimeData* CListWidget::MakePieceData(const QListWidgetItem* item) {
  const QByteArray bytes = MakeBlob([item](QDataStream& s) {
    // Thumbnail then path, the order dropEvent reads.
    s << item->data(kThumbnailRole).value<QPixmap>() << item->data(kPathRole).toString();
  });
  auto* data = new QMimeData;
  data->setData(kPieceType, bytes);
  return data;
}

void CListWidget::HandlePieceDragResult(QListWidgetItem* item, Qt::DropAction result) {
  if (result != Qt::MoveAction || !item) return;
  const int at = row(item);
  // row() is negative when the item is not in this list, and then nothing is removed.
  if (at >= 0) delete takeItem(at);
}

void CListWidget::startDrag(Qt::DropActions) {
  QListWidgetItem* item = currentItem();
  if (!item || !(item->flags() & Qt::ItemIsDragEnabled)) return;
  const QPixmap thumbnail = item->data(kThumbnailRole).value<QPixmap>();
  auto* drag = new QDrag(this);
  drag->setMimeData(MakePieceData(item));
  drag->setPixmap(thumbnail);
  drag->setHotSpot(QPoint(thumbnail.width() / 2, thumbnail.height() / 2));
  // The item may be gone when the drag ends (a drop on this list adds
  // rows): find it again by its index.
  const QPersistentModelIndex index = indexFromItem(item);
  // Only a move is offered, whatever startDrag is given.
  const Qt::DropAction result = drag->exec(Qt::MoveAction);
  HandlePieceDragResult(index.isValid() ? itemFromIndex(index) : nullptr, result);
}

void CListWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kPieceType))
    event->accept();
  else
    event->ignore();
}

void CListWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(kPieceType)) {
    // A drop here reports a copy, so dragging within this list keeps the source row and adds a
    // copy at the top.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void CListWidget::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasFormat(kPieceType)) {
    event->ignore();
    return;
  }
  QDataStream s(event->mimeData()->data(kPieceType));
  PrepareBlobStream(s);
  QPixmap thumbnail;
  QString path;
  s >> thumbnail >> path;
  // A blob that does not read is refused and adds nothing.
  if (s.status() != QDataStream::Ok) {
    event->ignore();
    return;
  }
  addPiece(thumbnail, path);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}
