#include "QImagePanel.h"

#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

QImagePanel::QImagePanel(QWidget* parent) : QWidget(parent) {}

bool QImagePanel::setImage(const QString& file, IMAGE_FILL_METHOD method) {
  QPixmap pixmap;
  const bool loaded = pixmap.load(file);
  if (loaded) m_pixmap = pixmap;
  m_fillMethod = method;
  update();
  return loaded;
}

bool QImagePanel::setImage(const QImage& image, IMAGE_FILL_METHOD method) {
  m_pixmap = QPixmap::fromImage(image);
  m_fillMethod = method;
  update();
  return true;
}

void QImagePanel::setBkColor(const QColor& color) {
  m_bkColor = color;
  update();
}

void QImagePanel::setBorder(const QColor& color, int left, int top, int right, int bottom) {
  if (top < 0) top = left;
  if (right < 0) right = left;
  if (bottom < 0) bottom = top;
  m_borderColor = color;
  m_border[0] = left;
  m_border[1] = top;
  m_border[2] = right;
  m_border[3] = bottom;
  update();
}

void QImagePanel::paintEvent(QPaintEvent* event) {
  const int borders = m_border[0] + m_border[1] + m_border[2] + m_border[3];
  if (borders < 0 && m_pixmap.isNull() && m_bkColor.alpha() == 0) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QRect area = contentsRect();
  if (borders > 0) {
    const QRect inner(area.left() + m_border[0], area.top() + m_border[1],
                      area.width() - m_border[0] - m_border[2], area.height() - m_border[1] - m_border[3]);
    painter.setClipRegion(QRegion(area).subtracted(QRegion(inner)));
    painter.fillRect(area, m_borderColor);
    painter.setClipRect(inner);
    area = inner;
  }
  const bool fill = m_bkColor.alpha() != 0;
  if (m_pixmap.isNull()) {
    if (fill) painter.fillRect(area, m_bkColor);
    return;
  }
  switch (m_fillMethod) {
    case IMAGE_FILL_NONE:
      if (fill) painter.fillRect(area, m_bkColor);
      painter.drawPixmap(area.topLeft(), m_pixmap);
      break;
    case IMAGE_FILL_CENTER: {
      if (fill) painter.fillRect(area, m_bkColor);
      tagRECT rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
      CenterRect(rect, tagSIZE{m_pixmap.width(), m_pixmap.height()});
      painter.drawPixmap(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), m_pixmap);
      break;
    }
    case IMAGE_FILL_TILE:
      painter.drawTiledPixmap(area, m_pixmap, QPoint(0, 0));
      break;
    case IMAGE_FILL_STRETCH:
      painter.drawPixmap(area, m_pixmap);
      break;
  }
}
