/*
 * A tool box label that starts a drag on any mouse press. The drag carries the label's tool kind
 * and picture as an "application/toolbox" blob, which CDiagramScene reads on drop.
 */
#include "DragLabel.h"

#include <QDataStream>
#include <QDrag>
#include <QMimeData>

#include "ItemBlob.h"

CDragLabel::CDragLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  setToolTip(QStringLiteral("Drag this label to add new."));
}

QPixmap CDragLabel::DragPicture() {
  QPixmap picture = pixmap();
  if (!picture.isNull()) return picture;
  // With no pixmap set, the label itself is rendered at its size onto a transparent picture.
  picture = QPixmap(size());
  picture.fill(Qt::transparent);
  render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return picture;
}

QMimeData* CDragLabel::MakeDragData(const QPixmap& picture) const {
  const QByteArray bytes = MakeBlob([this, &picture](QDataStream& s) {
    // The order, qint32 kind and then picture, must match what DropToolData reads.
    s << qint32(m_nItemType) << picture;
  });
  auto* data = new QMimeData;
  data->setText(text());
  data->setData(QStringLiteral("application/toolbox"), bytes);
  return data;
}

void CDragLabel::mousePressEvent(QMouseEvent*) {
  const QPixmap picture = DragPicture();
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeDragData(picture));
  drag->setPixmap(picture);
  // The hot spot is the centre, matching DropToolData's centring on the drop point.
  drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
