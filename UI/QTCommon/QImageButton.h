#pragma once
// Push buttons of the skin: QImageButton draws four state pictures (normal,
// down, hover, disabled) with a caption colour per state; QVistaButton has
// the same interface and draws a rounded two-tone body itself.
#include <QIcon>
#include <QImage>
#include <QPushButton>

#include <cstdint>

class QImageButton : public QPushButton {
  Q_OBJECT

 public:
  explicit QImageButton(QWidget* parent = nullptr);

  // resize: take the normal picture's size when it has one.
  bool setImages(const QImage& normal, const QImage& down, const QImage& hover, const QImage& disable,
                 bool resize, bool stretch);
  // Loads the normal picture always, the others only when named; a file
  // that does not load leaves that picture as it was.
  bool setImages(const QString& normal, const QString& down, const QString& hover, const QString& disable,
                 bool resize, bool stretch);
  // False when the normal name is null or empty.
  bool setImages(const wchar_t* normal, const wchar_t* down, const wchar_t* hover, const wchar_t* disable,
                 bool resize, bool stretch);

  void setTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable);
  void setTextOffset(int x, int y);
  void setTextAlignment(int flags);
  void setImageAlignment(int flags);
  void setImageTop(bool top);
  bool setIcon(const QIcon& icon, QSize size);
  bool setIcon(const QString& file);

  uint32_t m_uUserData = 0;

 signals:
  void dataclicked(uint data);

 public slots:
  void OnThisClicked();

 protected:
  // 0 normal, 1 down, 2 hover, 3 disabled.
  int State() const;
  // The caption rectangle and colour of a state in a button of rect r.
  QRect CaptionRect(const QRect& r, int state) const;
  QColor CaptionColor(int state) const;
  void PaintIconAndCaption(QPainter& painter, const QRect& r, QRect caption, int textFlags, int iconShift);
  virtual void ProcessUiImageColor(QImage& image);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  QImage m_imgNormal, m_imgDown, m_imgHover, m_imgDisable;
  int m_textAlign = 0x84;
  int m_imageAlign = 1;
  bool m_bHover = false;
  bool m_bImageTop = false;
  uint32_t m_crText[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF7F7F7F};
  int m_textOffsetX = 0;
  int m_textOffsetY = 0;
  bool m_bStretch = false;
  QIcon m_icon;
  int m_iconWidth = -1;
  int m_iconHeight = -1;
};

class QVistaButton : public QImageButton {
  Q_OBJECT

 public:
  explicit QVistaButton(QWidget* parent = nullptr);
  // Also aligns the caption to the left.
  void setTextOffset(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
