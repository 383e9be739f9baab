#pragma once
// A tool button painted from a body and a right-hand arrow strip, four
// states each, with an optional icon and per-state caption colours.
#include <QIcon>
#include <QImage>
#include <QToolButton>

class QImageToolButton : public QToolButton {
  Q_OBJECT

 public:
  explicit QImageToolButton(QWidget* parent = nullptr);

  // Body normal, down, hover, disable, then arrow normal, down, hover, disable.
  bool setImages(const QString& bodyNormal, const QString& bodyDown, const QString& bodyHover,
                 const QString& bodyDisable, const QString& arrowNormal, const QString& arrowDown,
                 const QString& arrowHover, const QString& arrowDisable, bool resize, bool stretch);
  bool setImages(const QImage& bodyNormal, const QImage& bodyDown, const QImage& bodyHover,
                 const QImage& bodyDisable, const QImage& arrowNormal, const QImage& arrowDown,
                 const QImage& arrowHover, const QImage& arrowDisable, bool resize, bool stretch);
  bool setIcon(QIcon& icon, QSize size);
  bool setIcon(const QString& path);
  void setImageTop(bool top);
  void setTextAlignment(Qt::AlignmentFlag alignment);
  void setImageAlignment(Qt::AlignmentFlag alignment);
  void setTextColor(unsigned long normal, unsigned long down, unsigned long hover, unsigned long disable);
  void setTextOffset(int x, int y);
  QRect actRect() const;

 protected:
  virtual void ProcessUiImageColor(QImage& image);
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void PaintIconAndCaption(QPainter& painter, const QRect& caption, int state);

  QImage m_images[8];
  int m_textAlign = 0x84;
  int m_imageAlign = 1;
  bool m_bArrowPressed = false;
  bool m_bHover = false;
  bool m_bImageTop = false;
  unsigned long m_crText[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF7F7F7F};
  int m_textOffsetX = 0;
  int m_textOffsetY = 0;
  bool m_bStretch = false;
  QIcon m_icon;
  int m_iconWidth = -1;
  int m_iconHeight = -1;
};

// White captions (grey when disabled) and the eight pictures from the
// application folder's "images/buttons/"; a null button is ignored.
void SetToolButtonImageExQ(QImageToolButton* button, const QString& bodyNormal, const QString& bodyDown,
                           const QString& bodyHover, const QString& bodyDisable, const QString& arrowNormal,
                           const QString& arrowDown, const QString& arrowHover, const QString& arrowDisable,
                           bool resize, bool stretch);
