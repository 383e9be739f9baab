/*
 * Two skinned horizontal sliders. QImageSlider draws a QSlider from a groove, a fill and a thumb
 * once setImages has loaded at least the groove and the thumb; without them, each handler falls
 * back to QSlider. Its value and pixel position are converted by valueToPos and posToValue around
 * the thumb's width. Slider is a plain widget holding a value from 0 to 1. A tick item moves
 * across a bar, and a fill frame whose width follows the tick's x. Dragging the tick emits
 * ValueChanged through a time throttle, while direct sets go through SetValueEmit with a tolerance
 * check.
 */
#include "ImageSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A null picture draws nothing.
void DrawTiled(QPainter& painter, const QRect& rect, const QImage& image) {
  if (image.isNull() || rect.width() <= 0 || rect.height() <= 0) return;
  painter.drawTiledPixmap(rect, QPixmap::fromImage(image), QPoint(0, 0));
}

}  // namespace

QImageSlider::QImageSlider(QWidget* parent) : QSlider(parent) {}

QImageSlider::~QImageSlider() = default;

void QImageSlider::setImages(const QString& groove, const QString& filled, const QString& grooveLeft,
                             const QString& grooveRight, const QString& filledLeft, const QString& thumb,
                             const QString& thumbHover) {
  // Each call starts a fresh set. The groove and the thumb must load, and the other pictures may
  // stay null. The hover picture is still dropped with the rest when the set is not usable.
  m_images = std::make_unique<SliderImages>();
  SliderImages& s = *m_images;
  bool usable = s.groove.load(groove);
  if (usable) {
    s.filled.load(filled);
    s.grooveLeft.load(grooveLeft);
    s.grooveRight.load(grooveRight);
    s.filledLeft.load(filledLeft);
    usable = s.thumb.load(thumb);
  }
  s.thumbHover.load(thumbHover);
  if (!usable) m_images.reset();
  update();
}

// Without images, a 6-pixel thumb width is assumed for the mapping.
int QImageSlider::ThumbWidth() const { return m_images ? m_images->thumb.width() : 6; }

QPoint QImageSlider::valueToPos(int value) const {
  const int t = ThumbWidth();
  const int range = maximum() - minimum();
  // Example: range 0–100, width 206, thumb 6 gives 200 pixels of travel; value 50 gives part 0.5,
  // and trunc(100.5) + 3 = 103. An empty range puts the thumb at the left.
  const double part = range == 0 ? 0.0 : double(value - minimum()) / double(range);
  return QPoint(int(std::trunc(part * (width() - t) + 0.5)) + t / 2, 0);
}

int QImageSlider::posToValue(const QPoint& p) const {
  const int t = ThumbWidth();
  const int range = maximum() - minimum();
  const int travel = width() - t;
  if (travel <= 0) return minimum();
  // This is the inverse of valueToPos: x = 103 gives (103 - 3) / 200 * 100 = 50. A pointer left of
  // the thumb's half width gives a negative value, which the clamp turns into the minimum.
  const double d = std::trunc(double(p.x() - t / 2) / double(travel) * range + 0.5);
  return minimum() + int(std::clamp(d, 0.0, double(range)));
}

QRect QImageSlider::thumbnailRect() const {
  const int t = ThumbWidth();
  // The thumb is centred on the value's position; its height is the thumb picture's, or the
  // widget's without images.
  const int h = m_images ? m_images->thumb.height() : height();
  return QRect(valueToPos(value()).x() - t / 2, 0, t, h);
}

void QImageSlider::drawThumbnail(QPainter& painter) {
  if (!m_images) return;
  // The hover picture is shown while the button is held anywhere, not only over the thumb.
  const bool hot = m_pressPoint || m_bHover;
  const QImage& image = hot ? m_images->thumbHover : m_images->thumb;
  if (!image.isNull()) painter.drawImage(thumbnailRect(), image);
}

// Qt paints widgets only inside their paint event: repaint the thumb now.
void QImageSlider::drawThumbnail() { repaint(thumbnailRect()); }

void QImageSlider::paintEvent(QPaintEvent* event) {
  if (!m_images) {
    QSlider::paintEvent(event);
    return;
  }
  const SliderImages& s = *m_images;
  const int W = width(), H = height();
  const int lw = s.grooveLeft.width(), rw = s.grooveRight.width();
  QPainter painter(this);
  // The caps are drawn at their own size at both ends, and the groove is tiled between them. The
  // fill runs from the left cap's end to the thumb's centre, and only above the minimum.
  if (!s.grooveLeft.isNull()) painter.drawImage(0, 0, s.grooveLeft);
  if (!s.grooveRight.isNull()) painter.drawImage(W - rw, 0, s.grooveRight);
  DrawTiled(painter, QRect(lw, 0, W - lw - rw, H), s.groove);
  if (value() > minimum()) {
    if (!s.filledLeft.isNull()) painter.drawImage(0, 0, s.filledLeft);
    const QRect thumb = thumbnailRect();
    const int c = thumb.left() + thumb.width() / 2;
    DrawTiled(painter, QRect(lw, 0, c - lw, H), s.filled);
  }
  drawThumbnail(painter);
}

void QImageSlider::mousePressEvent(QMouseEvent* event) {
  if (!m_images) {
    QSlider::mousePressEvent(event);
    return;
  }
  // A press on the thumb only starts a drag; a press elsewhere jumps the value there at once.
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  m_pressPoint = std::make_unique<QPoint>(p);
  emit sliderPressed();
  if (thumbnailRect().contains(p)) return;
  const int v = posToValue(p);
  setValue(v);
  emit sliderMoved(v);
}

void QImageSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!m_images) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  // While pressed, the value follows the pointer's x directly rather than the offset from the grab
  // point, so the thumb's centre snaps under the pointer.
  if (m_pressPoint) {
    m_bHover = true;
    const int v = posToValue(p);
    setValue(v);
    emit sliderMoved(v);
    return;
  }
  m_bHover = false;
  // Only entering the thumb repaints it; leaveEvent repaints when the pointer leaves the widget.
  if (thumbnailRect().contains(p)) {
    m_bHover = true;
    drawThumbnail();
  }
}

void QImageSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_images) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  // sliderReleased is emitted only when this slider saw the press.
  if (m_pressPoint) {
    emit sliderReleased();
    m_pressPoint.reset();
  }
}

void QImageSlider::leaveEvent(QEvent* event) {
  QSlider::leaveEvent(event);
  m_bHover = false;
  if (m_images) repaint();
}

// ---------------------------------------------------------------------------

int CompareDoubleValue(double a, double b) {
  // The two values are equal within 1e-7: a = 0.5 and b = 0.50000005 give d = -5e-8, hence 0.
  const double d = a - b;
  if (d >= 1e-7) return 1;
  if (d > -1e-7) return 0;
  return -1;
}

Slider::Slider(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  m_spareFrame = new QFrame(this);
  m_trackFrame = new QFrame(this);
  m_fillFrame = new QFrame(this);
  // The frames and items are children of this widget. The fill item lives inside the fill frame,
  // so the frame clips it. InitWidget runs last because it uses all of them.
  for (QFrame* f : {m_spareFrame, m_trackFrame, m_fillFrame}) f->setAttribute(Qt::WA_DeleteOnClose);
  m_tick = new PixWidgetItem(this);
  m_fillItem = new PixWidgetItem(m_fillFrame);
  m_trackItem = new PixWidgetItem(m_trackFrame);
  InitWidget();
}

void Slider::InitWidget() {
  m_tick->setGeometry(m_margin, m_tickTop, m_tickWidth, m_tickHeight);
  QPixmap tick(m_tickWidth, m_tickHeight);
  // The default tick is a solid green block of the tick's size, raised above the frames.
  tick.fill(QColor(102, 221, 102, 255));
  m_tick->SetPixBkg(tick);
  m_tick->raise();
  UpdateProgressUi();
}

void Slider::UpdateTickUi() {
  // Example: width 200, tick 10 and margin 5 give 180 pixels of travel; value 0.25 moves the tick
  // to 5 + 45 = 50.
  const int travel = width() - m_tickWidth - 2 * m_margin;
  m_tick->move(m_margin + int(std::trunc(travel * m_value + 0.5)), m_tickTop);
}

void Slider::UpdateProgressUi() {
  // No resource carries this name; only the item's own picture shows.
  static const QString kSheet =
      "background-image: url(:/sliderback/images/buttons/player/sliderprocerssback.png);";
  if (m_fillItem->styleSheet() != kSheet) m_fillItem->setStyleSheet(kSheet);
  const int x = m_tick->x();
  // The fill frame starts at the margin and is as wide as the tick's x. The item is 6 pixels
  // wider, and the frame cuts it off.
  m_fillFrame->setGeometry(m_margin, m_barTop, x, m_barHeight);
  m_fillItem->setGeometry(0, 0, x + 6, m_barHeight);
}

int Slider::MoveTickTo(int x) const {
  // This keeps the tick's left edge between the margin and the last position where the tick still
  // fits before the right margin.
  if (x < m_margin) return m_margin;
  return std::min(x, width() - m_tickWidth - m_margin);
}

bool Slider::SetValueEmit(double value, bool drag) {
  // Out-of-range values are pinned to 0 or 1. A value within 1e-7 of the current one changes
  // nothing, emits nothing and returns false.
  const double v = std::clamp(value, 0.0, 1.0);
  if (CompareDoubleValue(v, m_value) == 0) return false;
  m_value = v;
  UpdateTickUi();
  UpdateProgressUi();
  emit ValueChanged(v, drag);
  return true;
}

void Slider::SetValue(double value) {
  // While the user holds the tick, outside updates are dropped so they do not fight the drag.
  if (m_held == m_tick) return;
  SetValueForce(value);
}

void Slider::SetValueForce(double value) { SetValueEmit(value, false); }
void Slider::SetValueDrag(double value) { SetValueEmit(value, true); }
void Slider::IncreasePageStep() { SetValueDrag(m_value + m_pageStep); }
void Slider::DecreasePageStep() { SetValueDrag(m_value - m_pageStep); }

QSize Slider::GetSliderSize() const { return QSize(width() - 2 * m_margin, m_barHeight); }

void Slider::SetBk(const QString& path) {
  m_background.load(path);
  update();
}

void Slider::SetThumbnail(const QString& path) {
  QPixmap pixmap;
  if (pixmap.load(path)) m_tick->SetPixBkg(pixmap);
}

void Slider::SetTick(const QString& normal, const QString& disabled) {
  QPixmap pixmap;
  if (pixmap.load(normal)) m_tick->SetPixBkg(pixmap);
  if (pixmap.load(disabled)) m_tick->SetPixBkgDis(pixmap);
}

void Slider::SetSlider(const QString& a, const QString& b, const QString& c, const QString& d,
                       const QString& e) {
  QPixmap pixmap;
  if (pixmap.load(a)) m_trackItem->SetPixBkg(pixmap);
  if (pixmap.load(c)) m_trackItem->SetPixBkgDis(pixmap);
  QPixmap pb, pd, pe;
  // The fill item takes e, and only when b, d and e all load; a and c are the track's normal and
  // disabled pictures.
  if (pb.load(b) && pd.load(d) && pe.load(e)) m_fillItem->SetPixBkg(pe);
}

void Slider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateTickUi();
  UpdateProgressUi();
}

void Slider::paintEvent(QPaintEvent* event) {
  if (m_background.isNull()) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  emit sliderPressed();
  const QPoint p = event->position().toPoint();
  // A press on the tick records the grab point and the tick's position for the drag.
  if (m_tick->geometry().contains(p)) {
    m_held = m_tick;
    m_bDragging = true;
    m_pressPoint = p;
    m_tickAtPress = m_tick->pos();
    return;
  }
  const int W = width();
  // A press on the bar jumps there and is reported as a drag. Example: width 210, margin 5, x =
  // 105 gives 100 / 200 = 0.5. A press on neither the tick nor the bar only emits sliderPressed.
  if (p.x() >= m_margin && p.x() <= W - 1 - m_margin && p.y() >= m_barTop && p.y() <= m_barTop + m_barHeight - 1)
    SetValueDrag(double(p.x() - m_margin) / double(W - 2 * m_margin));
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  emit sliderMoved();
  if (!m_held) return;
  // The tick keeps the offset at which it was grabbed: new x = pointer x + tick x at press - press
  // x.
  const int x = MoveTickTo(event->position().toPoint().x() + m_tickAtPress.x() - m_pressPoint.x());
  m_tick->move(x, m_tick->y());
  const int travel = width() - m_tickWidth - 2 * m_margin;
  // Here the value comes from the tick's x and bypasses SetValueEmit, so the tolerance check does
  // not apply; the signal goes through the throttle.
  const double v = travel > 0 ? double(x - m_margin) / double(travel) : 0.0;
  EmitSingalValueChanged(v);
  m_value = v;
  UpdateProgressUi();
}

void Slider::mouseReleaseEvent(QMouseEvent*) {
  emit sliderReleased();
  // After a tick drag, the last value is offered once more through the throttle.
  if (m_held == m_tick) EmitSingalValueChanged(m_value);
  m_held = nullptr;
  m_pressPoint = QPoint();
  m_bDragging = false;
}

void Slider::EmitSingalValueChanged(double value) {
  const int64_t now = m_clock();
  // A negative m_lastEmission means nothing has been emitted yet. Otherwise an emission less than
  // m_signalInterval after the last one is dropped: with interval 100, last 1000 and now 1050,
  // nothing is sent.
  if (m_lastEmission >= 0 && now - m_lastEmission < m_signalInterval) return;
  emit ValueChanged(value, true);
  m_lastEmission = now;
}
