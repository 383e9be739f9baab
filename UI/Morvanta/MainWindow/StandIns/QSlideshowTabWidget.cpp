#include "QSlideshowTabWidget.h"

#include <QVariant>

#include <algorithm>

namespace {
const char kTabId[] = "titlesetId";
}

int QSlideshowTabWidget::m_nAutoTitleID = 100;

QSlideshowTabWidget::QSlideshowTabWidget(QWidget* parent) : QImageTabWidget(parent) {}

int QSlideshowTabWidget::addTab() {
  record("addTab()");
  return addTab(nullptr, QString("Title %1").arg(count() + 1));
}

int QSlideshowTabWidget::addTab(QWidget* page, const QString& caption) {
  record("addTab(page, caption)");
  if (!page) page = new QWidget(this);
  const int index = QTabWidget::addTab(page, caption.isEmpty() ? QString("Title 01") : caption);
  setCurrentIndex(index);
  if (++m_nAutoTitleID > 0x6FFFFFFF) m_nAutoTitleID = 101;
  page->setProperty(kTabId, m_nAutoTitleID);
  emit titleCount(count());
  return index;
}

void QSlideshowTabWidget::SetTabID(int tab, int id) {
  record("SetTabID");
  if (QWidget* page = widget(tab)) page->setProperty(kTabId, id);
  m_nAutoTitleID = std::max(m_nAutoTitleID, id);
}

int QSlideshowTabWidget::GetTabID(int tab) const {
  const QWidget* page = widget(tab);
  return page ? page->property(kTabId).toInt() : 0;
}

void QSlideshowTabWidget::removeAllTabs() {
  record("removeAllTabs");
  while (count() > 0) {
    QWidget* page = widget(0);
    removeTab(0);
    delete page;
  }
}
