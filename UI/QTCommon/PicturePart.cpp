#include "PicturePart.h"

#include <QMouseEvent>
#include <QPainter>

PicturePart::PicturePart(QWidget* parent) : QFrame(parent) {}

void PicturePart::SetPixBkg(const QPixmap& pixmap) {
  m_pictures.Set(pixmap);
  update();
}

void PicturePart::SetPixBkgDis(const QPixmap& pixmap) {
  m_pictures.disabled = pixmap;
  update();
}

void PicturePart::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (m_pictures.normal.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(rect(), m_pictures.For(isEnabled()));
}

void PicturePart::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void PicturePart::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void PicturePart::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
