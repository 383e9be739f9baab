#include "SuperProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QSuperProgressBar::QSuperProgressBar(QWidget*) : QWidget(nullptr) {}

void QSuperProgressBar::setFormat(QString unit) {
  m_unit = unit;
  repaint();
}

bool QSuperProgressBar::setImages(QString background, QString normal, QString over, QString) {
  if (!m_background.load(background)) return false;
  if (!m_normal.load(normal)) return false;
  return m_over.load(over);
}

void QSuperProgressBar::paintEvent(QPaintEvent*) {
  const int W = width(), H = height();
  const QRect inner(QPoint(1, 1), QPoint(W - 2, H - 2));
  const int limitX = int(std::trunc(m_limit / m_maximum * W + 0.5));
  const int valueX = int(std::trunc(m_value / m_maximum * W + 0.5));
  QPainter painter(this);
  if (!m_background.isNull())
    painter.drawImage(inner, m_background);
  else
    painter.fillRect(inner, m_backgroundColor);
  painter.setPen(m_borderColor);
  painter.drawRect(0, 0, W - 1, H - 1);
  if (m_value > 0) {
    const QRect used(QPoint(1, 1), QPoint(std::min(valueX, limitX) - 1, H - 2));
    if (used.width() > 0) {
      if (!m_normal.isNull())
        painter.drawImage(used, m_normal);
      else
        painter.fillRect(used, m_usedColor);
    }
    if (m_value > m_limit) {
      const QRect over(QPoint(limitX, 1), QPoint(std::min(valueX, W) - 2, H - 2));
      if (over.width() > 0) {
        if (!m_over.isNull())
          painter.drawImage(over, m_over);
        else
          painter.fillRect(over, m_overColor);
      }
    }
  }
  painter.setPen(m_limitColor);
  painter.drawLine(limitX, 1, limitX, H - 2);
  painter.drawText(QRect(QPoint(limitX + 2, 1), QPoint(W - 1, H - 2)), 0x81,
                   QString("%1 %2").arg(int(m_limit)).arg(m_unit));
  const int x2 = std::max(std::min(valueX, 3 * W / 2 - 100) - 2, 100);
  painter.setPen(m_valueTextColor);
  painter.drawText(QRect(QPoint(1, 1), QPoint(x2, H - 2)), 0x84,
                   QString("%1 %2").arg(m_value, 0, 'f', 1).arg(m_unit));
}

QPixmap createColorPixmap(QColor color, int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(color);
  return pixmap;
}

QIcon createColorIcon(QColor color, int size) { return QIcon(createColorPixmap(color, size, size)); }
