#include "ToolBarCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "QImageButton.h"

#include "SkinHelpers.h"

namespace {

// Posted to the bar by a mouse release outside it while expanded.
const QEvent::Type kCloseUpEvent = QEvent::Type(2001);

}  // namespace

QToolBarCtrl::QToolBarCtrl(QWidget* parent) : QWidget(parent) {
  m_expandButton = new QImageButton(this);
  setShowToolBarAllBtn();
  m_expandButton->setText(">>>");
  m_expandButton->resize(31, 25);
  m_expandButton->hide();
  m_expandButton->setToolTip("Expand/Closeup Tool Bar");
  m_expandButton->setCheckable(true);
  connect(m_expandButton, &QImageButton::clicked, this, &QToolBarCtrl::on_expand_clicked);
}

QToolBarCtrl::~QToolBarCtrl() {
  if (m_bExpanded) qApp->removeEventFilter(this);
}

void QToolBarCtrl::setShowToolBarAllBtn() {
  const QString dir = GetSkinDir() + "images/buttons/";
  m_expandButton->setImages(dir + "toolBarBtn_normal.png", dir + "toolBarBtn_down.png",
                            dir + "toolBarBtn_Hover.png", dir, false, false);
}

void QToolBarCtrl::addWidget(QWidget* w) {
  w->setParent(this);
  m_rowHeight = std::max(m_rowHeight, w->height());
  m_widgets.append(w);
}

void QToolBarCtrl::on_expand_clicked() {
  if (m_expandButton->isChecked())
    expand();
  else
    closeup();
}

void QToolBarCtrl::expand() {
  if (m_bExpanded) return;
  m_bExpanded = true;
  m_heightBeforeExpand = height();
  const int W = width();
  int x = 2, y = 7, rowMax = 0;
  for (QWidget* widget : m_widgets) {
    const int w = widget->width(), h = widget->height();
    rowMax = std::max(rowMax, h);
    if (x + w > W) {
      y += rowMax + 5;
      rowMax = h;
      x = w;
    } else {
      x += w;
    }
  }
  resize(W, y + rowMax + 5);
  qApp->installEventFilter(this);
}

void QToolBarCtrl::closeup() {
  if (!m_bExpanded) return;
  qApp->removeEventFilter(this);
  m_expandButton->hide();
  m_expandButton->setChecked(false);
  m_bExpanded = false;
  if (m_heightBeforeExpand > 0) resize(width(), m_heightBeforeExpand);
  update();
}

bool QToolBarCtrl::event(QEvent* e) {
  const bool result = QWidget::event(e);
  if (e->type() == QEvent::WindowDeactivate || e->type() == kCloseUpEvent) closeup();
  return result;
}

bool QToolBarCtrl::eventFilter(QObject* obj, QEvent* e) {
  if (obj == this && e->type() == QEvent::Resize) {
    closeup();
  } else if (e->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(e);
    if (!contentsRect().contains(mapFromGlobal(mouse->globalPosition().toPoint())))
      QCoreApplication::postEvent(this, new QEvent(kCloseUpEvent));
  }
  return false;
}

void QToolBarCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resetCtrlPos();
}

void QToolBarCtrl::resetCtrlPos() {
  const int W = width(), H = height(), bw = m_expandButton->width();
  int x = 1, y = 7, rowMax = 0;
  int stop = m_widgets.size();
  for (int i = 0; i < m_widgets.size(); ++i) {
    QWidget* widget = m_widgets[i];
    const int w = widget->width(), h = widget->height();
    if (x + w + bw > W) {
      if (m_bExpanded) {
        x += bw;
      } else if (H < y + 2 * m_rowHeight + 5) {
        m_expandButton->move(x, y);
        m_expandButton->show();
        stop = i;
        break;
      }
    }
    rowMax = std::max(rowMax, h);
    if (x + w > W) {
      y += rowMax + 5;
      rowMax = 0;
      x = 0;
    }
    widget->move(x, y);
    widget->show();
    x += (i == 1 || i == 3 || i == 4) ? w + 9 : w + 1;
  }
  for (int i = stop; i < m_widgets.size(); ++i) m_widgets[i]->hide();
}

void QToolBarCtrl::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_bExpanded) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(137, 212, 255, 150));
  painter.setPen(QColor(137, 212, 255, 255));
  painter.drawRect(0, 0, width() - 1, height() - 1);
}
