/*
 * Paints a tool button from eight pictures: four body states and four states of an arrow strip at
 * the right edge. setImages stores the pictures and can resize the button to the normal body.
 * paintEvent picks a state from enabled, checked, down and hover, falls back to the normal picture
 * where a state picture is missing, and draws the body, then the arrow, with the icon and caption
 * drawn before or after them according to m_bImageTop. The mouse handlers record whether a press
 * hit the arrow strip, so that in MenuButtonPopup mode the release opens the menu. With no normal
 * body picture, plain QToolButton painting and press handling are used.
 */
#include "ImageToolButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "SkinHelpers.h"

namespace {

// Indexes into m_images (body 0..3, arrow 4..7) and into m_crText.
enum { kNormal = 0, kDown = 1, kHover = 2, kDisabled = 3 };

const QImage& Pick(const QImage& wanted, const QImage& fallback) {
  // A state picture counts as present only with a positive width; a null QImage has width 0 and so
  // falls back.
  return wanted.width() > 0 ? wanted : fallback;
}

}  // namespace

QImageToolButton::QImageToolButton(QWidget* parent) : QToolButton(parent) {}

bool QImageToolButton::setImages(const QString& bodyNormal, const QString& bodyDown, const QString& bodyHover,
                                 const QString& bodyDisable, const QString& arrowNormal, const QString& arrowDown,
                                 const QString& arrowHover, const QString& arrowDisable, bool resize,
                                 bool stretch) {
  QImage images[8];
  const QString* paths[8] = {&bodyNormal, &bodyDown,  &bodyHover,  &bodyDisable,
                             &arrowNormal, &arrowDown, &arrowHover, &arrowDisable};
  // A path that fails to load leaves a null picture, and paintEvent then uses the normal picture
  // in its place.
  for (int i = 0; i < 8; ++i) images[i].load(*paths[i]);
  // Only the normal body goes through the colour hook.
  ProcessUiImageColor(images[0]);
  return setImages(images[0], images[1], images[2], images[3], images[4], images[5], images[6], images[7], resize,
                   stretch);
}

bool QImageToolButton::setImages(const QImage& bodyNormal, const QImage& bodyDown, const QImage& bodyHover,
                                 const QImage& bodyDisable, const QImage& arrowNormal, const QImage& arrowDown,
                                 const QImage& arrowHover, const QImage& arrowDisable, bool resize,
                                 bool stretch) {
  const QImage* images[8] = {&bodyNormal, &bodyDown,  &bodyHover,  &bodyDisable,
                             &arrowNormal, &arrowDown, &arrowHover, &arrowDisable};
  for (int i = 0; i < 8; ++i) m_images[i] = *images[i];
  // Resizes only when a normal body exists, so a failed load keeps the current size.
  if (resize && m_images[0].width() > 0) this->resize(m_images[0].size());
  m_bStretch = stretch;
  repaint();
  return true;
}

// A colour hook of the skin; the pictures are used as they are.
void QImageToolButton::ProcessUiImageColor(QImage&) {}

bool QImageToolButton::setIcon(QIcon& icon, QSize size) {
  QToolButton::setIcon(icon);
  // The icon is sized to the button, while m_iconWidth shifts the caption right by the icon's own
  // width.
  setIconSize(this->size());
  m_icon = icon;
  m_iconWidth = size.width();
  m_iconHeight = size.height();
  repaint();
  return true;
}

bool QImageToolButton::setIcon(const QString& path) {
  QIcon icon(path);
  if (icon.isNull()) return false;
  // Width and height come from loading the same path as a pixmap.
  const QSize size = QPixmap(path).size();
  return setIcon(icon, size);
}

void QImageToolButton::setImageTop(bool top) {
  m_bImageTop = top;
  repaint();
}

void QImageToolButton::setTextAlignment(Qt::AlignmentFlag alignment) {
  m_textAlign = alignment;
  repaint();
}

void QImageToolButton::setImageAlignment(Qt::AlignmentFlag alignment) {
  m_imageAlign = alignment;
  repaint();
}

void QImageToolButton::setTextColor(unsigned long normal, unsigned long down, unsigned long hover,
                                    unsigned long disable) {
  m_crText[0] = normal;
  m_crText[1] = down;
  m_crText[2] = hover;
  m_crText[3] = disable;
  repaint();
}

void QImageToolButton::setTextOffset(int x, int y) {
  m_textOffsetX = x;
  m_textOffsetY = y;
  repaint();
}

QRect QImageToolButton::actRect() const {
  // Gives the arrow strip's rectangle at the right edge, centred on the unscaled arrow height.
  // When stretched, it scales by button width over body width: an arrow of 16 by 20, a body 80
  // wide and a button of 160 by 30 give width 32 at x 128 and height 20*30/80 = 7.
  const int W = width(), H = height();
  const int aw = m_images[4].width(), ah = m_images[4].height(), bw = m_images[0].width();
  if (m_bStretch && bw > 0) {
    const int w = aw * W / bw;
    return QRect(W - w, (H - ah) / 2, w, ah * H / bw);
  }
  return QRect(W - aw, (H - ah) / 2, aw, ah);
}

void QImageToolButton::PaintIconAndCaption(QPainter& painter, const QRect& caption, int state) {
  const int W = width(), H = height();
  // Without a caption, the icon box is the area left of the arrow strip less a margin (4 pixels
  // more when the icon is drawn first, 2 otherwise); with a caption, it is a square of side
  // min(W/2, H) at the left.
  if (!m_icon.isNull()) {
    QRect box;
    if (text().isEmpty())
      box = QRect(2, 2, W - actRect().width() - (m_bImageTop ? 4 : 2), H - 4);
    else
      box = QRect(0, 0, std::min(W / 2, H), H);
    m_icon.paint(&painter, box, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
  }
  // The colour is the stored 32-bit ARGB value for the state.
  painter.setPen(QColor::fromRgba(QRgb(m_crText[state])));
  painter.drawText(caption, m_textAlign, text());
}

// Laid out from the whole button: a partial repaint must not squeeze it.
void QImageToolButton::paintEvent(QPaintEvent* event) {
  // Without a normal body picture the style draws the button.
  if (m_images[0].width() <= 0) {
    QToolButton::paintEvent(event);
    return;
  }
  const QRect R = rect();
  int state = kNormal;
  // Disabled wins over down, and a checked button paints as down.
  if (!isEnabled())
    state = kDisabled;
  else if (isChecked() || isDown())
    state = kDown;
  else if (m_bHover)
    state = kHover;

  // The caption runs from the text offset plus the icon width (-1 with no icon) to the arrow
  // strip's unscaled left edge.
  QRect caption(QPoint(m_textOffsetX + m_iconWidth, m_textOffsetY),
                QPoint(R.right() - m_images[4].width(), R.bottom()));
  // Shifted one pixel right and down while pressed.
  if (state == kDown) caption.translate(1, 1);

  QPainter painter(this);
  if (m_bImageTop) PaintIconAndCaption(painter, caption, state);

  const QImage* body = &m_images[0];
  const QImage* arrow = &m_images[4];
  switch (state) {
    case kDown:
      body = &Pick(m_images[1], m_images[0]);
      // The down arrow appears only when the press landed on the strip; it has no fallback, so a
      // missing down arrow leaves the strip empty.
      if (m_bArrowPressed) arrow = &m_images[5];
      break;
    case kHover:
      body = &Pick(m_images[2], m_images[0]);
      arrow = &Pick(m_images[6], m_images[4]);
      break;
    case kDisabled:
      body = &Pick(m_images[3], m_images[0]);
      arrow = &Pick(m_images[7], m_images[4]);
      break;
    default:
      break;
  }
  // Stretched, the body fills the whole button; otherwise it is drawn at natural size from the top
  // left, centred on an axis only when the button is larger on that axis and m_imageAlign is 0x84.
  if (m_bStretch) {
    painter.drawImage(R, *body);
  } else {
    QPoint at = R.topLeft();
    if (m_imageAlign == 0x84) {
      if (R.width() > body->width()) at.rx() += (R.width() - body->width()) / 2;
      if (R.height() > body->height()) at.ry() += (R.height() - body->height()) / 2;
    }
    painter.drawImage(at, *body);
  }
  if (!arrow->isNull()) painter.drawImage(actRect(), *arrow);

  if (!m_bImageTop) PaintIconAndCaption(painter, caption, state);
}

void QImageToolButton::mousePressEvent(QMouseEvent* event) {
  // The style's own menu area would open the menu at the press; with the
  // skin the strip opens it at the release.
  if (m_images[0].width() > 0 && popupMode() == QToolButton::MenuButtonPopup)
    QAbstractButton::mousePressEvent(event);
  else
    QToolButton::mousePressEvent(event);
  // A press at or right of the strip's left edge counts as an arrow press; it is recorded here so
  // the release can decide whether to open the menu.
  m_bArrowPressed = event->position().x() >= actRect().left();
  repaint();
}

void QImageToolButton::mouseReleaseEvent(QMouseEvent* event) {
  // In MenuButtonPopup mode, a release after an arrow press opens the menu and skips the base
  // release handling, so no click comes from it.
  if (isDown() && m_bArrowPressed && popupMode() == QToolButton::MenuButtonPopup) {
    showMenu();
    return;
  }
  QToolButton::mouseReleaseEvent(event);
  // Hover is cleared on release and set again by the next enter.
  m_bHover = false;
  repaint();
}

void QImageToolButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  m_bHover = true;
  repaint();
}

void QImageToolButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  m_bHover = false;
  repaint();
}

void SetToolButtonImageExQ(QImageToolButton* button, const QString& bodyNormal, const QString& bodyDown,
                           const QString& bodyHover, const QString& bodyDisable, const QString& arrowNormal,
                           const QString& arrowDown, const QString& arrowHover, const QString& arrowDisable,
                           bool resize, bool stretch) {
  if (!button) return;
  button->setTextColor(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
  // Every name is joined to GetSkinDir() followed by images/buttons/.
  const QString dir = GetSkinDir() + "images/buttons/";
  button->setImages(dir + bodyNormal, dir + bodyDown, dir + bodyHover, dir + bodyDisable, dir + arrowNormal,
                    dir + arrowDown, dir + arrowHover, dir + arrowDisable, resize, stretch);
}
