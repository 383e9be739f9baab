/*
 * Drop handling for a single-path line edit and an image frame, plus a label that swallows mouse
 * presses. In each drop target, the drag-enter handler alone decides whether a drag is accepted,
 * drag-move forces the copy action, and the drop handler turns the URLs into local paths and
 * reports them by signal. The image frame also paints either its picture or its fill colour, and
 * reports a click when the mouse is released.
 */
#include "DropTargets.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

// Files from the desktop are copied, never moved.
void AcceptAsCopy(QDragMoveEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

bool QFileExists(const QString& path) { return QFileInfo(path).exists(); }

CDragLineEdit::CDragLineEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

void CDragLineEdit::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  // Exactly one URL is required, so dragging two files is ignored. The local path must be a folder
  // in folder mode and a file otherwise.
  if (data && data->hasUrls() && data->urls().size() == 1) {
    const QFileInfo info(data->urls().first().toLocalFile());
    if (m_bFolderMode ? info.isDir() : info.isFile()) {
      event->acceptProposedAction();
      return;
    }
  }
  event->ignore();
}

void CDragLineEdit::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void CDragLineEdit::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  // Only the first URL is used; the enter check has already limited the drag to one matching item.
  if (!data || !data->hasUrls() || data->urls().isEmpty()) {
    event->ignore();
    return;
  }
  const QString path = data->urls().first().toLocalFile();
  // A Qt signal with a return value yields the last connected slot's answer, and false when
  // nothing is connected, in which case the path becomes the text.
  if (!emit itemEntered(path)) setText(path);
  event->accept();
}

CImageFrame::CImageFrame(QWidget* parent) : QWidget(parent) {}

bool CImageFrame::setImage(const QString& path, int hidden) {
  m_nHidden = hidden;
  const bool loaded = m_image.load(path);
  update();
  return loaded;
}

void CImageFrame::setBkColor(const QColor& color) {
  m_bkColor = color;
  repaint();
}

// The parent's geometry is in the grandparent's coordinates, so after reparenting the frame lies
// exactly over its former parent.
bool CImageFrame::CreateGuidWindow(const QString& image) {
  QWidget* parent = parentWidget();
  if (!parent || !parent->parentWidget()) return false;
  setParent(parent->parentWidget());
  setGeometry(parent->geometry());
  setImage(image, 0);
  m_nHidden = 0;
  hide();
  return true;
}

void CImageFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without a picture, only a non-transparent colour is filled; m_nHidden suppresses the picture
  // but not this fallback.
  if (m_image.isNull()) {
    if (m_bkColor.alpha() != 0) painter.fillRect(rect(), m_bkColor);
    return;
  }
  if (m_nHidden) return;
  painter.drawImage(rect(), m_image);
}

void CImageFrame::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void CImageFrame::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  emit mouseClick();
}

void CImageFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data && data->hasUrls()) {
    for (const QUrl& url : data->urls()) {
      const QFileInfo info(url.toLocalFile());
      // m_nDropKind is tested bit by bit, and one fitting URL is enough: with kind 1, dragging a
      // folder and a file is accepted because of the file.
      const bool fits = ((m_nDropKind & 1) && info.isFile()) || ((m_nDropKind & 2) && info.isDir());
      if (fits) {
        event->acceptProposedAction();
        return;
      }
    }
  }
  event->ignore();
}

void CImageFrame::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void CImageFrame::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls()) {
    event->ignore();
    return;
  }
  QStringList files;
  // Every URL is reported, including ones that do not fit m_nDropKind, each on its own and then
  // all together.
  for (const QUrl& url : data->urls()) {
    files.append(url.toLocalFile());
    emit itemEntered(files.last());
  }
  emit listEntered(files);
  event->accept();
}

QHTMLLabel::QHTMLLabel(QWidget* parent) : QLabel(parent) { setOpenExternalLinks(true); }

void QHTMLLabel::mousePressEvent(QMouseEvent*) {}
