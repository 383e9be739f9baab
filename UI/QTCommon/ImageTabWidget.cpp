/*
 * Draws a tab bar from picture sets and keeps two optional picture buttons, add and remove, placed
 * against the tabs. setTabImage fills m_images either with one shared set (a negative index) or
 * with one set per tab, in tab order. tabSizeHint then sizes the tabs from the normal pictures,
 * and paintEvent draws the down picture for the current tab, the hover picture under the mouse and
 * the normal picture otherwise. Whenever tabs are inserted, removed or laid out, or the current
 * tab changes, replaceButton moves the buttons again. The free functions load four picture files
 * and pass them on, ignoring a null target.
 */
#include "ImageTabWidget.h"

#include <QCursor>
#include <QPainter>

#include <cstdio>

#include "QImageButton.h"

QImageTabBar::QImageTabBar(QWidget* parent) : QTabBar(parent) {
  // Keeps the remove button over the current tab whenever the selection changes.
  connect(this, &QTabBar::currentChanged, this, &QImageTabBar::on_currentChanged);
}

void QImageTabBar::setTabImage(int index, const QImage& normal, const QImage& down, const QImage& hover,
                               const QImage& disable) {
  const int n = m_images.size();
  // Sets can only be replaced or appended at the end; an index past the end, such as 5 with 3
  // sets, is ignored.
  if (index > n) return;
  const ButtonImageData set{normal, down, hover, disable};
  // A negative index switches to one shared set for every tab and drops any per-tab sets.
  if (index < 0) {
    m_bUseSameImage = true;
    m_images.clear();
    m_images.append(set);
  } else if (m_bUseSameImage) {
    std::printf("error to set QImageTabBar::setTabImage m_bUseSameImage is ture.\n");
    std::fflush(stdout);
    return;
  } else if (index == n) {
    m_images.append(set);
  } else {
    m_images[index] = set;
  }
  // The tab sizes come from the pictures: lay the tabs out again.
  setIconSize(iconSize());
  updateGeometry();
  update();
}

void QImageTabBar::setAddTabButton(const QImage& normal, const QImage& down, const QImage& hover,
                                   const QImage& disable) {
  if (!m_addButton) {
    m_addButton = new QImageButton(this);
    connect(m_addButton, &QImageButton::clicked, this, &QImageTabBar::on_addTabEvent);
  }
  m_addButton->setImages(normal, down, hover, disable, true, false);
  // Placed just right of the last tab, bottom-aligned with it; with no tabs, count() - 1 is -1 and
  // tabRect gives an empty rectangle.
  const QRect last = tabRect(count() - 1);
  m_addButton->move(last.right() + 1, last.bottom() - m_addButton->height());
  m_addButton->show();
}

void QImageTabBar::setRemoveTabButton(const QImage& normal, const QImage& down, const QImage& hover,
                                      const QImage& disable) {
  if (!m_removeButton) {
    m_removeButton = new QImageButton(this);
    // Stays hidden until showRemoveButton(true).
    m_removeButton->hide();
    connect(m_removeButton, &QImageButton::clicked, this, &QImageTabBar::on_removeTabEvent);
  }
  m_removeButton->setImages(normal, down, hover, disable, true, false);
  const int current = currentIndex();
  // The right edge sits 4 pixels inside the current tab's width as sized by tabSizeHint, and the
  // button hugs that edge at y 3.
  const int right = tabRect(current).left() + tabSizeHint(current).width() - 4;
  m_removeButton->move(right - m_removeButton->width(), 3);
}

void QImageTabBar::showRemoveButton(bool show) {
  if (m_removeButton) m_removeButton->setVisible(show);
}

void QImageTabBar::setTextAlignment(Qt::AlignmentFlag alignment) {
  m_textAlignment = alignment;
  repaint();
}

QSize QImageTabBar::sizeHint() const {
  QSize size = QTabBar::sizeHint();
  // Reserves twice the add button's width; replaceButton compares the bar's width against this.
  if (m_addButton) size.rwidth() += 2 * m_addButton->width();
  return size;
}

QSize QImageTabBar::tabSizeHint(int index) const {
  // Picture size wins: the shared set sizes every tab, otherwise the tab's own set does. Tabs
  // without a set use the style size, widened to at least the previous tab's style width.
  if (m_bUseSameImage && !m_images.isEmpty()) return m_images[0].normal.size();
  if (index >= 0 && index < m_images.size()) return m_images[index].normal.size();
  QSize size = QTabBar::tabSizeHint(index);
  if (index >= 1) size.setWidth(std::max(size.width(), QTabBar::tabSizeHint(index - 1).width()));
  return size;
}

void QImageTabBar::tabInserted(int index) {
  QTabBar::tabInserted(index);
  replaceButton();
}

void QImageTabBar::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  replaceButton();
}

void QImageTabBar::tabRemoved(int index) {
  // Removing the tab's set keeps m_images aligned with the tabs; a count mismatch would make
  // paintEvent fall back to style painting.
  if (!m_bUseSameImage && index >= 0 && index < m_images.size()) m_images.remove(index);
  QTabBar::tabRemoved(index);
  replaceButton();
}

void QImageTabBar::on_currentChanged(int) { replaceButton(); }
void QImageTabBar::on_addTabEvent() { emit addTabEvent(); }
void QImageTabBar::on_removeTabEvent() { emit removeTabEvent(); }

void QImageTabBar::replaceButton() {
  const int W = width();
  int shift = 0;
  // When the bar is narrower than sizeHint (which includes the add-button room), shift becomes the
  // add button's width and both buttons are sent behind their siblings.
  if (m_addButton && W < sizeHint().width()) {
    shift = m_addButton->width();
    m_addButton->lower();
    if (m_removeButton) m_removeButton->lower();
  }
  if (m_removeButton) {
    const QRect r = tabRect(currentIndex());
    int right = r.right() + 1 - 4;
    // Only the last tab's remove button is pulled left by shift, keeping it clear of the add
    // button, which is pulled back by the same amount.
    if (currentIndex() == count() - 1) right -= shift;
    m_removeButton->move(right - m_removeButton->width(), 3);
  }
  if (m_addButton) {
    const QRect r = tabRect(count() - 1);
    const int top = r.bottom() - m_addButton->height();
    // Compared against the plain QTabBar hint, without the add room: when the tabs themselves
    // overflow, the add button is pinned 33 pixels in from the bar's right edge; otherwise it
    // follows the last tab.
    if (W < QTabBar::sizeHint().width())
      m_addButton->move(W - 33 - m_addButton->width() + 1, top);
    else
      m_addButton->move(r.right() + 1 - shift, top);
  }
}

void QImageTabBar::paintEvent(QPaintEvent* event) {
  // Falls back to style painting unless every tab has a set or one shared set exists.
  if (m_images.isEmpty() || (m_images.size() != count() && !m_bUseSameImage)) {
    QTabBar::paintEvent(event);
    return;
  }
  // The cursor is mapped to bar coordinates so the hover picture is chosen without tracking move
  // events.
  const QPoint mouse = mapFromGlobal(QCursor::pos());
  QPainter painter(this);
  for (int i = 0; i < count(); ++i) {
    const QRect r = tabRect(i);
    const ButtonImageData& set = m_bUseSameImage ? m_images[0] : m_images[i];
    const bool current = i == currentIndex();
    // Re-places the buttons while painting whenever the current tab does not contain a
    // remove-button-sized rectangle at the bar's origin.
    if (current && m_removeButton && !r.contains(QRect(QPoint(0, 0), m_removeButton->size()))) replaceButton();
    const QImage& image = current ? set.down : r.contains(mouse) ? set.hover : set.normal;
    if (!image.isNull()) painter.drawImage(r.topLeft(), image);
    // The caption is drawn over the picture in the tab's box, with 8 pixels kept free at the
    // right.
    painter.drawText(r.adjusted(0, 0, -8, 0), int(m_textAlignment), tabText(i));
  }
}

QImageTabWidget::QImageTabWidget(QWidget* parent) : QTabWidget(parent) {
  m_tabBar = new QImageTabBar(this);
  // The custom bar is installed before any tab is added, which setTabBar requires.
  setTabBar(m_tabBar);
}

QImageTabWidget::~QImageTabWidget() { delete m_tabBar; }

void QImageTabWidget::setTabImage(int index, const QImage& normal, const QImage& down, const QImage& hover,
                                  const QImage& disable) {
  if (m_tabBar) m_tabBar->setTabImage(index, normal, down, hover, disable);
}

// Paints nothing of its own, so the frame the style would draw is left out; the bar paints itself.
void QImageTabWidget::paintEvent(QPaintEvent*) {}

namespace {

ButtonImageData Load(const QString& normal, const QString& down, const QString& hover, const QString& disable) {
  // Each path is loaded through the QImage constructor; a missing file gives a null picture, which
  // the bar's paintEvent skips.
  return ButtonImageData{QImage(normal), QImage(down), QImage(hover), QImage(disable)};
}

}  // namespace

void setTabWidegtImages(QImageTabWidget* widget, int index, const QString& normal, const QString& down,
                        const QString& hover, const QString& disable) {
  if (!widget) return;
  const ButtonImageData s = Load(normal, down, hover, disable);
  widget->setTabImage(index, s.normal, s.down, s.hover, s.disable);
}

void setTabAddButtonImages(QImageTabBar* bar, const QString& normal, const QString& down, const QString& hover,
                           const QString& disable) {
  if (!bar) return;
  const ButtonImageData s = Load(normal, down, hover, disable);
  bar->setAddTabButton(s.normal, s.down, s.hover, s.disable);
}

void setTabRemoveButtonImages(QImageTabBar* bar, const QString& normal, const QString& down,
                              const QString& hover, const QString& disable) {
  if (!bar) return;
  const ButtonImageData s = Load(normal, down, hover, disable);
  bar->setRemoveTabButton(s.normal, s.down, s.hover, s.disable);
}
