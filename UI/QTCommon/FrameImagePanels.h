#pragma once
// Panel borders drawn from eight pieces (corners and edges, named after the
// number pad: 7 8 9 / 4 6 / 1 2 3) and the small panels that use them.
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QToolBox>
#include <QWidget>

struct FrameImageData {
  QPixmap topLeft;      // 7
  QPixmap top;          // 8
  QPixmap topRight;     // 9
  QPixmap left;         // 4
  QPixmap right;        // 6
  QPixmap bottomLeft;   // 1
  QPixmap bottom;       // 2
  QPixmap bottomRight;  // 3
};

// The frame only; nothing inside it. Edges tiled, or stretched.
void drawFrameImages(QPainter& painter, const QRect& rect, const FrameImageData& images, bool stretch);

class QFrameImagePanel : public QWidget {
  Q_OBJECT

 public:
  explicit QFrameImagePanel(QWidget* parent = nullptr);
  void setImages(const FrameImageData& images, bool stretch);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameImageData m_images;
  bool m_bStretch = false;
};

class QImageGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit QImageGroupBox(QWidget* parent = nullptr);
  void setImages(const FrameImageData& images, bool stretch);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameImageData m_images;
  bool m_bStretch = false;
  QColor m_fill = QColor(0, 0, 0, 0);
};

// "images/mainWindow/middle.png" inside a white one-pixel border.
class QMidleBk : public QWidget {
  Q_OBJECT

 public:
  explicit QMidleBk(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

// A tool box with a white one-pixel outline.
class QImageToolBox : public QToolBox {
  Q_OBJECT

 public:
  explicit QImageToolBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
