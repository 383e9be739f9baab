#pragma once
// Skinned sliders: QImageSlider is a QSlider painted from seven pictures
// (plain QSlider without them); Slider is a 0..1 slider built from picture
// items with a draggable tick and a throttled change signal.
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSlider>


#include <cstdint>
#include <memory>

#include "PicturePart.h"
#include "SliderClock.h"

// Groove middle, filled middle, groove left cap, groove right cap, filled
// left cap, thumb, thumb while hovered or held.
struct SliderImages {
  QImage groove, filled, grooveLeft, grooveRight, filledLeft, thumb, thumbHover;
};

class QImageSlider : public QSlider {
  Q_OBJECT

 public:
  explicit QImageSlider(QWidget* parent = nullptr);
  ~QImageSlider() override;

  void setImages(const QString& groove, const QString& filled, const QString& grooveLeft,
                 const QString& grooveRight, const QString& filledLeft, const QString& thumb,
                 const QString& thumbHover);
  QPoint valueToPos(int value) const;
  int posToValue(const QPoint& p) const;
  QRect thumbnailRect() const;
  void drawThumbnail(QPainter& painter);
  void drawThumbnail();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int ThumbWidth() const;

  std::unique_ptr<SliderImages> m_images;
  std::unique_ptr<QPoint> m_pressPoint;
  bool m_bHover = false;
};

// A picture part of the slider.
class PixWidgetItem : public PicturePart {
  Q_OBJECT

 public:
  using PicturePart::PicturePart;
};

// 1 when a - b >= 1e-7, -1 when a - b <= -1e-7 (or not a number), else 0.
int CompareDoubleValue(double a, double b);

class Slider : public QWidget {
  Q_OBJECT

 public:
  explicit Slider(QWidget* parent = nullptr);

  void SetValue(double value);
  void SetValueForce(double value);
  void SetValueDrag(double value);
  void IncreasePageStep();
  void DecreasePageStep();
  double GetValue() const { return m_value; }
  QSize GetSliderSize() const;
  void SetBk(const QString& path);
  void SetThumbnail(const QString& path);
  void SetTick(const QString& normal, const QString& disabled);
  void SetSlider(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e);
  // Replaces the clock of the signal interval.
  void SetClock(SliderClock clock) { m_clock = std::move(clock); }

 signals:
  void ValueChanged(double value, bool bDrag);
  void sliderPressed();
  void sliderMoved();
  void sliderReleased();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void InitWidget();
  void UpdateTickUi();
  void UpdateProgressUi();
  int MoveTickTo(int x) const;
  void EmitSingalValueChanged(double value);
  bool SetValueEmit(double value, bool drag);

  double m_value = 0.0;
  double m_pageStep = 0.1;
  int m_signalInterval = 100;
  SliderClock m_clock = SteadyMilliseconds;
  int64_t m_lastEmission = -1;  // none yet
  bool m_bDragging = false;
  int m_margin = 1;
  int m_barTop = 0;
  int m_barHeight = 11;
  int m_tickTop = 1;
  int m_tickWidth = 12;
  int m_tickHeight = 16;
  QFrame* m_spareFrame;
  QFrame* m_trackFrame;
  QFrame* m_fillFrame;
  PixWidgetItem* m_tick;
  PixWidgetItem* m_fillItem;
  PixWidgetItem* m_trackItem;
  QWidget* m_held = nullptr;
  QPoint m_pressPoint;
  QPoint m_tickAtPress;
  QPixmap m_background;
};
