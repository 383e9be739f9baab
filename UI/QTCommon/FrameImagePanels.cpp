/*
 * Skinned borders assembled from eight pieces, and small panels that paint them. drawFrameImages
 * pins each corner to its corner of the rectangle at its own size. Each edge fills the gap between
 * its two corners, with a thickness taken from the edge piece. The panel and group box keep a copy
 * of the pieces and redraw with them on every paint.
 */
#include "FrameImagePanels.h"

#include <QPainter>

#include "SkinHelpers.h"

namespace {

void DrawEdge(QPainter& painter, const QRect& target, const QPixmap& piece, bool stretch) {
  // An empty or negative gap, where the corners are wider than the rectangle, draws nothing; so
  // does a missing piece.
  if (piece.isNull() || target.width() <= 0 || target.height() <= 0) return;
  if (stretch)
    painter.drawPixmap(target, piece);
  else
    painter.drawTiledPixmap(target, piece, QPoint(0, 0));
}

void DrawCorner(QPainter& painter, int x, int y, const QPixmap& piece) {
  if (!piece.isNull()) painter.drawPixmap(x, y, piece);
}

}  // namespace

// R and B are one past the last pixel, so right and bottom pieces are placed by subtracting their
// size. For example, a 100×50 rectangle at 0,0 with 8×8 corners and an 8-high top piece gets the
// top edge at QRect(8, 0, 84, 8).
void drawFrameImages(QPainter& painter, const QRect& rect, const FrameImageData& f, bool stretch) {
  const int L = rect.left(), T = rect.top(), W = rect.width(), H = rect.height();
  const int R = L + W, B = T + H;
  DrawCorner(painter, L, T, f.topLeft);
  DrawCorner(painter, R - f.topRight.width(), T, f.topRight);
  DrawCorner(painter, L, B - f.bottomLeft.height(), f.bottomLeft);
  DrawCorner(painter, R - f.bottomRight.width(), B - f.bottomRight.height(), f.bottomRight);
  DrawEdge(painter, QRect(L + f.topLeft.width(), T, W - f.topLeft.width() - f.topRight.width(), f.top.height()),
           f.top, stretch);
  DrawEdge(painter,
           QRect(L + f.bottomLeft.width(), B - f.bottom.height(),
                 W - f.bottomLeft.width() - f.bottomRight.width(), f.bottom.height()),
           f.bottom, stretch);
  DrawEdge(painter,
           QRect(L, T + f.topLeft.height(), f.left.width(), H - f.topLeft.height() - f.bottomLeft.height()),
           f.left, stretch);
  DrawEdge(painter,
           QRect(R - f.right.width(), T + f.topRight.height(), f.right.width(),
                 H - f.topRight.height() - f.bottomRight.height()),
           f.right, stretch);
}

QFrameImagePanel::QFrameImagePanel(QWidget* parent) : QWidget(parent) {}

void QFrameImagePanel::setImages(const FrameImageData& images, bool stretch) {
  m_images = images;
  m_bStretch = stretch;
  // repaint draws at once rather than queuing an update.
  repaint();
}

void QFrameImagePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrameImages(painter, contentsRect(), m_images, m_bStretch);
}

QImageGroupBox::QImageGroupBox(QWidget* parent) : QGroupBox(parent) {}

void QImageGroupBox::setImages(const FrameImageData& images, bool stretch) {
  m_images = images;
  m_bStretch = stretch;
  repaint();
}

void QImageGroupBox::paintEvent(QPaintEvent* event) {
  // Only the top-left corner decides skinning: without it the stock group box paints, even when
  // other pieces are set.
  if (m_images.topLeft.isNull()) {
    QGroupBox::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect r(0, 0, width(), height());
  // m_fill starts fully transparent, so nothing is filled unless it is given alpha.
  if (m_fill.alpha() > 0) painter.fillRect(r, m_fill);
  drawFrameImages(painter, r, m_images, m_bStretch);
}

QMidleBk::QMidleBk(QWidget* parent) : QWidget(parent) {
  // The picture is loaded once, at construction; if it does not load, only the border is drawn.
  m_image.load(GetSkinDir() + "images/mainWindow/middle.png");
}

void QMidleBk::paintEvent(QPaintEvent*) {
  const int W = contentsRect().width(), H = contentsRect().height();
  QPainter painter(this);
  painter.setPen(QColor(255, 255, 255, 255));
  // A one-pixel pen reaches one pixel past the given size, hence W - 1 and H - 1. The picture sits
  // one pixel inside the border.
  painter.drawRect(0, 0, W - 1, H - 1);
  if (!m_image.isNull()) painter.drawImage(QRect(1, 1, W - 2, H - 2), m_image);
}

QImageToolBox::QImageToolBox(QWidget* parent) : QToolBox(parent) {}

void QImageToolBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QColor(255, 255, 255, 255));
  const QRect r = contentsRect();
  painter.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
}
