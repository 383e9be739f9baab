#include "QImageButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

#include "SkinDraw.h"
#include "WideText.h"

QImageButton::QImageButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, &QImageButton::OnThisClicked);
}

void QImageButton::OnThisClicked() { emit dataclicked(m_uUserData); }

bool QImageButton::setImages(const QImage& normal, const QImage& down, const QImage& hover,
                             const QImage& disable, bool resize, bool stretch) {
  m_imgNormal = normal;
  m_imgDown = down;
  m_imgHover = hover;
  m_imgDisable = disable;
  if (resize && m_imgNormal.width() > 0) QPushButton::resize(m_imgNormal.size());
  m_bStretch = stretch;
  update();
  return true;
}

bool QImageButton::setImages(const QString& normal, const QString& down, const QString& hover,
                             const QString& disable, bool resize, bool stretch) {
  auto load = [](QImage& image, const QString& file) {
    QImage loaded;
    if (loaded.load(file)) image = loaded;
  };
  load(m_imgNormal, normal);
  if (!down.isEmpty()) load(m_imgDown, down);
  if (!hover.isEmpty()) load(m_imgHover, hover);
  if (!disable.isEmpty()) load(m_imgDisable, disable);
  ProcessUiImageColor(m_imgNormal);
  if (resize && m_imgNormal.width() > 0) QPushButton::resize(m_imgNormal.size());
  m_bStretch = stretch;
  update();
  return true;
}

bool QImageButton::setImages(const wchar_t* normal, const wchar_t* down, const wchar_t* hover,
                             const wchar_t* disable, bool resize, bool stretch) {
  if (!normal || !normal[0]) return false;
  return setImages(WideToQString(normal), WideToQString(down), WideToQString(hover), WideToQString(disable),
                   resize, stretch);
}

void QImageButton::ProcessUiImageColor(QImage&) {}

void QImageButton::setTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable) {
  m_crText[0] = normal;
  m_crText[1] = down;
  m_crText[2] = hover;
  m_crText[3] = disable;
  update();
}

void QImageButton::setTextOffset(int x, int y) {
  m_textOffsetX = x;
  m_textOffsetY = y;
  update();
}

void QImageButton::setTextAlignment(int flags) {
  m_textAlign = flags;
  update();
}

void QImageButton::setImageAlignment(int flags) {
  m_imageAlign = flags;
  update();
}

void QImageButton::setImageTop(bool top) {
  m_bImageTop = top;
  update();
}

bool QImageButton::setIcon(const QIcon& icon, QSize size) {
  QPushButton::setIcon(icon);
  QPushButton::setIconSize(this->size());
  m_icon = icon;
  m_iconWidth = size.width();
  m_iconHeight = size.height();
  update();
  return true;
}

bool QImageButton::setIcon(const QString& file) {
  QPixmap pixmap(file);
  QIcon icon(pixmap);
  if (icon.isNull()) return false;
  return setIcon(icon, pixmap.size());
}

int QImageButton::State() const {
  if (!isEnabled()) return 3;
  if (isChecked() || isDown()) return 1;
  if (m_bHover) return 2;
  return 0;
}

QRect QImageButton::CaptionRect(const QRect& r, int state) const {
  QRect caption(QPoint(m_textOffsetX, m_textOffsetY), r.bottomRight());
  if (state == 1) caption.translate(1, 1);
  return caption;
}

QColor QImageButton::CaptionColor(int state) const { return QColor::fromRgba(m_crText[state]); }

void QImageButton::PaintIconAndCaption(QPainter& painter, const QRect& r, QRect caption, int textFlags,
                                       int iconShift) {
  const int iconWidth = text().isEmpty() ? r.width() : std::min(r.width() / 2, r.height());
  caption.setLeft(caption.left() + iconShift);
  if (!m_icon.isNull())
    m_icon.paint(&painter, QRect(0, 0, iconWidth, r.height()), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
  painter.drawText(caption, textFlags, text());
}

void QImageButton::paintEvent(QPaintEvent* event) {
  if (m_imgNormal.width() == 0) {
    QPushButton::paintEvent(event);
    return;
  }
  // The layout follows the whole button; the repainted region only clips.
  const QRect r = rect();
  QPainter painter(this);
  painter.setClipRegion(event->region());
  const int state = State();
  const QRect caption = CaptionRect(r, state);
  painter.setPen(CaptionColor(state));
  painter.setFont(font());
  const int textFlags = m_textAlign | Qt::TextShowMnemonic;
  if (m_bImageTop) PaintIconAndCaption(painter, r, caption, textFlags, m_iconWidth);

  const QImage* image = &m_imgNormal;
  if (state == 1 && m_imgDown.width() > 0) image = &m_imgDown;
  if (state == 2 && m_imgHover.width() > 0) image = &m_imgHover;
  if (state == 3 && m_imgDisable.width() > 0) image = &m_imgDisable;
  const QRect source(0, 0, m_imgNormal.width(), m_imgNormal.height());
  QRect target = r;
  if (!m_bStretch) {
    target = QRect(r.topLeft(), m_imgNormal.size());
    if (m_imageAlign == 0x84) {
      if (r.width() > m_imgNormal.width()) target.moveLeft((r.width() - m_imgNormal.width()) / 2);
      if (r.height() > m_imgNormal.height()) target.moveTop((r.height() - m_imgNormal.height()) / 2);
    }
  }
  if (state == 1) target.translate(1, 1);
  painter.drawImage(target, *image, source);

  if (!m_bImageTop) {
    painter.setPen(CaptionColor(state));
    PaintIconAndCaption(painter, r, caption, textFlags, m_iconWidth);
  }
}

void QImageButton::enterEvent(QEnterEvent* event) {
  m_bHover = true;
  QPushButton::enterEvent(event);
  update();
}

void QImageButton::leaveEvent(QEvent* event) {
  m_bHover = false;
  QPushButton::leaveEvent(event);
  update();
}

void QImageButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  m_bHover = false;
  update();
}

QVistaButton::QVistaButton(QWidget* parent) : QImageButton(parent) {
  m_iconWidth = 16;
  m_iconHeight = 16;
}

void QVistaButton::setTextOffset(int x, int y) {
  m_textOffsetX = x;
  m_textOffsetY = y;
  m_textAlign = Qt::AlignLeft;
  update();
  repaint();
}

void QVistaButton::paintEvent(QPaintEvent* event) {
  const QRect r = rect();
  QPainter painter(this);
  painter.setClipRegion(event->region());
  const int state = State();
  DrawVistaButton(&painter, 0, 0, r.width(), r.height(), g_VistaBtnColor[state]);
  painter.setPen(CaptionColor(state));
  painter.setFont(font());
  PaintIconAndCaption(painter, r, CaptionRect(r, state), m_textAlign, m_iconWidth);
  if (hasFocus()) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(2, 2), QPoint(r.width() - 4, r.height() - 4)));
  }
}
