#pragma once
// The trim dialogs' timeline: a bar with begin and end clippers above it and
// a play tick; all three positions are fractions 0..1 of the clip.
#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include <cstdint>

#include "PicturePart.h"
#include "SliderClock.h"

// A picture part of the timeline.
class WidgetItem : public PicturePart {
  Q_OBJECT

 public:
  using PicturePart::PicturePart;
};

// The bar; also paints the trimmed range.
class WidgetSlider : public WidgetItem {
  Q_OBJECT

 public:
  explicit WidgetSlider(QWidget* parent = nullptr);
  void SetPixTrimBkg(const QPixmap& pixmap);
  void SetPixTrimBkgDis(const QPixmap& pixmap);
  void SetTrimBegin(double begin) { m_begin = begin; }
  void SetTrimEnd(double end) { m_end = end; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PicturePair m_trim;
  double m_begin = 0.0;
  double m_end = 1.0;
};

class TrimSlider : public QWidget {
  Q_OBJECT

 public:
  explicit TrimSlider(QWidget* parent = nullptr);

  void SetTick(const QString& normal, const QString& disabled);
  void SetClipper(const QString& begin, const QString& end, const QString& beginDisabled,
                  const QString& endDisabled);
  void SetSlider(const QString& trimRange, const QString& background, const QString& trimRangeDisabled,
                 const QString& backgroundDisabled);

  double GetTrimBegin() const { return m_trimBegin; }
  double GetTrimEnd() const { return m_trimEnd; }
  double GetValue() const { return m_value; }
  void SetTrimBegin(double x);
  void SetTrimEnd(double x);
  void SetValue(double value);
  void SetValueForce(double value);
  void SetValueDrag(double value);
  void IncreasePageStep();
  void DecreasePageStep();

  QSize GetSliderSize() const;
  void SetSignalInterval(int ms) { m_signalInterval = ms; }
  // Replaces the clock of the signal interval and the double click; both
  // start again on it.
  void SetClock(SliderClock clock);
  int MoveTickTo(int x) const;
  int MoveClipperBeginTo(int x) const;
  int MoveClipperEndTo(int x) const;
  void emitTickRelease();
  void emitSingalStart();
  void emitSingalStopgetvaule(QString unused);

 signals:
  void TrimBeginValueChanged(double value, bool bDrag);
  void TrimEndValueChanged(double value, bool bDrag);
  void ValueChanged(double value, bool bDrag);
  void TrimBeginDoubleClicked();
  void TrimEndDoubleClicked();
  void TrimBeginPress();
  void TrimBeginRelease();
  void TrimBeginMove();
  void TrimPressTick();
  void TrimReleaseTick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void InitWidget();
  int Span() const;
  int Half() const { return m_clipperWidth / 2; }
  int PointX(double fraction) const;
  void UpdateTrimBeginUi();
  void UpdateTrimEndUi();
  void UpdateTickUi();
  void SetValueEmit(double value, bool drag);
  // The three drag signals share one clock.
  bool DragClockPasses();

  double m_trimBegin = 0.0;
  double m_trimEnd = 1.0;
  double m_value = 0.0;
  double m_pageStep = 0.1;
  int m_signalInterval = 100;
  SliderClock m_clock = SteadyMilliseconds;
  int64_t m_dragMark = 0;
  int64_t m_doubleClickMark = 0;
  int m_doubleClickTime = 200;
  bool m_bDragging = false;
  int m_margin = 1;
  int m_clipperTop = 1;
  int m_clipperWidth = 22;
  int m_clipperHeight = 19;
  int m_barTop = 20;
  int m_barHeight = 4;
  int m_tickTop = 13;
  int m_tickWidth = 12;
  int m_tickHeight = 12;
  WidgetItem* m_begin;
  WidgetItem* m_end;
  WidgetItem* m_tick;
  WidgetSlider* m_bar;
  QWidget* m_held = nullptr;
  QPoint m_pressPoint;
  QPoint m_partAtPress;
};
