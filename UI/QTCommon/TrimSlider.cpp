#include "TrimSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ImageSlider.h"

namespace {

QPixmap Filled(int w, int h, QColor color) {
  QPixmap pixmap(w, h);
  pixmap.fill(color);
  return pixmap;
}

int Round(double v) { return int(std::trunc(v + 0.5)); }

}  // namespace

WidgetSlider::WidgetSlider(QWidget* parent) : WidgetItem(parent) {}

void WidgetSlider::SetPixTrimBkg(const QPixmap& pixmap) {
  m_trim.Set(pixmap);
  update();
}

void WidgetSlider::SetPixTrimBkgDis(const QPixmap& pixmap) {
  m_trim.disabled = pixmap;
  update();
}

void WidgetSlider::paintEvent(QPaintEvent* event) {
  WidgetItem::paintEvent(event);
  if (m_trim.normal.isNull()) return;
  const int w = width();
  const QRect range(Round(w * m_begin), 0, Round(w * (m_end - m_begin)), height());
  if (range.width() <= 0) return;
  QPainter painter(this);
  painter.drawPixmap(range, m_trim.For(isEnabled()));
}

// ---------------------------------------------------------------------------

TrimSlider::TrimSlider(QWidget* parent) : QWidget(parent) {
  m_dragMark = m_doubleClickMark = m_clock();
  m_begin = new WidgetItem(this);
  m_end = new WidgetItem(this);
  m_tick = new WidgetItem(this);
  m_bar = new WidgetSlider(this);
  m_tick->raise();
  InitWidget();
}

void TrimSlider::InitWidget() {
  const QPixmap clipper = Filled(m_clipperWidth, m_clipperHeight, QColor(0, 0, 0, 255));
  m_begin->setGeometry(m_margin, m_clipperTop, m_clipperWidth, m_clipperHeight);
  m_begin->SetPixBkg(clipper);
  m_end->setGeometry(width() - m_margin - m_clipperWidth, m_clipperTop, m_clipperWidth, m_clipperHeight);
  m_end->SetPixBkg(clipper);
  m_bar->setGeometry(m_margin + Half(), m_barTop, Span(), m_barHeight);
  m_bar->SetPixBkg(Filled(m_barHeight, m_barHeight, QColor(255, 255, 255, 255)));
  m_bar->SetPixTrimBkg(Filled(m_barHeight, m_barHeight, QColor(0, 0, 255, 255)));
  m_bar->SetTrimBegin(0.0);
  m_bar->SetTrimEnd(1.0);
  m_tick->setGeometry(m_margin + Half(), m_tickTop, m_tickWidth, m_tickHeight);
  m_tick->SetPixBkg(Filled(m_tickWidth, m_tickHeight, QColor(102, 221, 102, 255)));
  m_bar->lower();
  m_tick->raise();
}

int TrimSlider::Span() const { return width() - 2 * m_margin - 2 * Half(); }
int TrimSlider::PointX(double fraction) const { return m_margin + Round(Span() * fraction); }

void TrimSlider::UpdateTrimBeginUi() { m_begin->move(PointX(m_trimBegin), m_begin->y()); }
void TrimSlider::UpdateTrimEndUi() { m_end->move(PointX(m_trimEnd), m_end->y()); }
void TrimSlider::UpdateTickUi() { m_tick->move(PointX(m_value) + Half() - m_tickWidth / 2, m_tick->y()); }

void TrimSlider::SetTick(const QString& normal, const QString& disabled) {
  QPixmap pixmap;
  if (pixmap.load(normal)) m_tick->SetPixBkg(pixmap);
  if (pixmap.load(disabled)) m_tick->SetPixBkgDis(pixmap);
}

void TrimSlider::SetClipper(const QString& begin, const QString& end, const QString& beginDisabled,
                            const QString& endDisabled) {
  QPixmap pixmap;
  if (pixmap.load(begin)) m_begin->SetPixBkg(pixmap);
  if (pixmap.load(beginDisabled)) m_begin->SetPixBkgDis(pixmap);
  if (pixmap.load(end)) m_end->SetPixBkg(pixmap);
  if (pixmap.load(endDisabled)) m_end->SetPixBkgDis(pixmap);
}

void TrimSlider::SetSlider(const QString& trimRange, const QString& background, const QString& trimRangeDisabled,
                           const QString& backgroundDisabled) {
  QPixmap pixmap;
  if (pixmap.load(trimRange)) m_bar->SetPixTrimBkg(pixmap);
  if (pixmap.load(trimRangeDisabled)) m_bar->SetPixTrimBkgDis(pixmap);
  if (pixmap.load(background)) m_bar->SetPixBkg(pixmap);
  if (pixmap.load(backgroundDisabled)) m_bar->SetPixBkgDis(pixmap);
}

void TrimSlider::SetTrimBegin(double x) {
  if (x < 0.0 || x > 1.0 || x > m_trimEnd || CompareDoubleValue(x, m_trimBegin) == 0) return;
  m_trimBegin = x;
  UpdateTrimBeginUi();
  m_bar->SetTrimBegin(x);
  m_bar->repaint();
  emit TrimBeginValueChanged(x, false);
}

void TrimSlider::SetTrimEnd(double x) {
  if (x < 0.0 || x > 1.0 || x < m_trimBegin || CompareDoubleValue(x, m_trimEnd) == 0) return;
  m_trimEnd = x;
  UpdateTrimEndUi();
  m_bar->SetTrimEnd(x);
  m_bar->repaint();
  emit TrimEndValueChanged(x, false);
}

void TrimSlider::SetValueEmit(double value, bool drag) {
  const double v = std::clamp(value, 0.0, 1.0);
  if (CompareDoubleValue(v, m_value) == 0) return;
  m_value = v;
  UpdateTickUi();
  emit ValueChanged(v, drag);
}

void TrimSlider::SetValue(double value) {
  if (m_bDragging) return;
  SetValueForce(value);
}

void TrimSlider::SetValueForce(double value) { SetValueEmit(value, false); }
void TrimSlider::SetValueDrag(double value) { SetValueEmit(value, true); }
void TrimSlider::IncreasePageStep() { SetValueDrag(m_value + m_pageStep); }
void TrimSlider::DecreasePageStep() { SetValueDrag(m_value - m_pageStep); }

QSize TrimSlider::GetSliderSize() const { return QSize(Span(), m_barHeight); }

int TrimSlider::MoveTickTo(int x) const {
  if (x < m_margin + Half()) return m_margin + Half();
  return std::min(x, width() - m_tickWidth / 2 - m_margin - Half());
}

int TrimSlider::MoveClipperBeginTo(int x) const {
  const int limit = m_end->x() - Half();
  if (x >= limit) return limit;
  if (x < m_margin + Half()) return m_margin + Half();
  return x;
}

int TrimSlider::MoveClipperEndTo(int x) const {
  const int limit = m_begin->x() + Half();
  if (x <= limit) return limit;
  return std::min(x, width() - m_margin - Half());
}

void TrimSlider::emitTickRelease() { emit TrimReleaseTick(); }
void TrimSlider::emitSingalStart() { emit TrimBeginRelease(); }
void TrimSlider::emitSingalStopgetvaule(QString) { emit TrimBeginPress(); }

void TrimSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_bar->setGeometry(m_margin + Half(), m_barTop, Span(), m_barHeight);
  UpdateTrimBeginUi();
  UpdateTrimEndUi();
  UpdateTickUi();
}

void TrimSlider::SetClock(SliderClock clock) {
  m_clock = std::move(clock);
  m_dragMark = m_doubleClickMark = m_clock();
}

bool TrimSlider::DragClockPasses() {
  const int64_t now = m_clock();
  if (now - m_dragMark < m_signalInterval) return false;
  m_dragMark = now;
  return true;
}

void TrimSlider::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  m_held = nullptr;
  for (QWidget* part : {static_cast<QWidget*>(m_tick), static_cast<QWidget*>(m_begin), static_cast<QWidget*>(m_end)}) {
    if (part->geometry().contains(p)) {
      m_held = part;
      break;
    }
  }
  if (!m_held) {
    if (m_bar->geometry().contains(p)) SetValueDrag(double(p.x() - m_margin - Half()) / double(Span()));
    return;
  }
  if (m_held == m_begin) emit TrimBeginPress();
  if (m_held == m_tick) {
    m_bDragging = true;
    emit TrimPressTick();
  }
  const int64_t now = m_clock();
  if (now - m_doubleClickMark < m_doubleClickTime) {
    if (m_held == m_begin) emit TrimBeginDoubleClicked();
    if (m_held == m_end) emit TrimEndDoubleClicked();
  } else {
    m_doubleClickMark = now;
  }
  m_pressPoint = p;
  m_partAtPress = m_held->pos();
}

void TrimSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!m_held) return;
  const int lo = m_margin + Half(), hi = width() - m_margin - Half();
  const int c = std::clamp(event->position().toPoint().x(), lo, std::max(lo, hi));
  const double f = Span() > 0 ? double(c - lo) / double(Span()) : 0.0;
  if (m_held == m_begin) {
    m_begin->move(c - Half(), m_begin->y());
    m_bar->SetTrimBegin(f);
    m_bar->repaint();
    if (DragClockPasses()) emit TrimBeginValueChanged(f, true);
    m_trimBegin = f;
  } else if (m_held == m_end) {
    m_end->move(c - Half(), m_end->y());
    m_bar->SetTrimEnd(f);
    m_bar->repaint();
    if (DragClockPasses()) emit TrimEndValueChanged(f, true);
    m_trimEnd = f;
  } else {
    m_tick->move(c - m_tickWidth / 2, m_tick->y());
    if (DragClockPasses()) emit ValueChanged(f, true);
    m_value = f;
  }
}

void TrimSlider::mouseReleaseEvent(QMouseEvent*) {
  if (m_held == m_begin) {
    emit TrimBeginRelease();
    if (DragClockPasses()) emit TrimBeginValueChanged(m_trimBegin, true);
  } else if (DragClockPasses()) {
    emit TrimEndValueChanged(m_trimEnd, true);
  }
  if (m_held == m_tick) emit TrimReleaseTick();
  m_held = nullptr;
  m_pressPoint = QPoint();
  m_bDragging = false;
}
