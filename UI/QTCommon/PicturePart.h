#pragma once
// A picture part of a slider: draws its picture (the disabled one when
// disabled) over its whole rectangle, and lets its mouse events go on to
// the widget beneath.
#include <QFrame>
#include <QPixmap>

// A picture and the one shown when disabled (the same unless set apart).
struct PicturePair {
  QPixmap normal, disabled;
  void Set(const QPixmap& pixmap) { normal = disabled = pixmap; }
  const QPixmap& For(bool enabled) const { return enabled ? normal : disabled; }
};

class PicturePart : public QFrame {
  Q_OBJECT

 public:
  explicit PicturePart(QWidget* parent = nullptr);
  void SetPixBkg(const QPixmap& pixmap);
  void SetPixBkgDis(const QPixmap& pixmap);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PicturePair m_pictures;
};
