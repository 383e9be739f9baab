#pragma once
// A plain widget that paints one picture in a fill method over a background
// colour, optionally inside a coloured border.
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "SkinDraw.h"

class QImagePanel : public QWidget {
  Q_OBJECT

 public:
  explicit QImagePanel(QWidget* parent = nullptr);

  // The old picture stays when the file does not load.
  bool setImage(const QString& file, IMAGE_FILL_METHOD method);
  bool setImage(const QImage& image, IMAGE_FILL_METHOD method);
  void setBkColor(const QColor& color);
  // A negative top or right takes left, a negative bottom the (new) top.
  void setBorder(const QColor& color, int left, int top, int right, int bottom);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IMAGE_FILL_METHOD m_fillMethod = IMAGE_FILL_NONE;
  QPixmap m_pixmap;
  QColor m_bkColor{0, 0, 0, 0};
  QColor m_borderColor{255, 255, 255, 255};
  int m_border[4] = {0, 0, 0, 0};
};
