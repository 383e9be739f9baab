#include "QSlideshowTabWidget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "AppFolder.h"
#include "BmpMessageBox.h"
#include "DocFlags.h"
#include "EditDialogHook.h"
#include "FrameImagePanels.h"
#include "MediaInfoShow.h"

EditDialogFactory& TitleEditDialog() {
  static EditDialogFactory factory;
  return factory;
}

namespace {

bool AskYes(QWidget* parent, const QString& question) {
  return BmpMessageBox(parent, question, "Quenbrik", BMP_MSG_YESNO, BMP_MSG_EX_NONE, BMP_ICON_INFO) ==
         MSG_RESULT_YES;
}

// Copies the groups whose switches the settings carry.
void SetItemEditAllData(VIDEOFILE_DATA* target, const VideoProcessInfo& from) {
  if (!target) return;
  VideoProcessInfo& to = target->EditInfo;
  if (from.bEfffectApplyAll) {
    to.nBrightness = from.nBrightness;
    to.nSaturation = from.nSaturation;
    to.nConstract = from.nConstract;
    to.nFilter = from.nFilter;
    to.nDeinterlacing = from.nDeinterlacing;
    to.bEfffectApplyAll = true;
  }
  if (from.bWatermarkApplyAll) {
    to.bWatermark = from.bWatermark;
    to.bImageWatermark = from.bImageWatermark;
    to.imgWatermark = from.imgWatermark;
    to.strImagePath = from.strImagePath;
    to.strWaterText = from.strWaterText;
    to.fontWaterText = from.fontWaterText;
    to.clrWaterText = from.clrWaterText;
    to.nOpacity = from.nOpacity;
    to.nVerPos = from.nVerPos;
    to.nHorPos = from.nHorPos;
    to.nImgWidth = from.nImgWidth;
    to.nImgHeight = from.nImgHeight;
    to.bWatermarkApplyAll = true;
  }
}

}  // namespace

// ---- the strip with its commands

CSlideTableWidgetEx::CSlideTableWidgetEx(QWidget* parent) : CSlideTableWidget(parent) {}

double CSlideTableWidgetEx::TitleLength(const VIDEOFILE_DATA* data) {
  if (!data) return 0;
  const double trimmed = data->EditInfo.dTrimEnd - data->EditInfo.dTrimBegin;
  return trimmed >= 0.001 ? trimmed : data->dDuration;
}

double CSlideTableWidgetEx::getMovieLength() const {
  double total = 0;
  for (int c = 0; c < columnCount(); ++c)
    if (const QTableWidgetItemEx* it = cell(c)) total += TitleLength(it->m_pData);
  return total;
}

void CSlideTableWidgetEx::on_remove() {
  if (m_nSkipQuestion) {
    m_nSkipQuestion = 0;
  } else if (!AskYes(this, "Delete the selected file(s) ?")) {
    return;
  }
  for (QTableWidgetItem* selected : selectedItems()) {
    auto* it = dynamic_cast<QTableWidgetItemEx*>(selected);
    if (!it) continue;
    emit playVideo(it->m_pData, true);
    if (it == m_pContextItem) m_pContextItem = nullptr;
    delete takeItem(it->row(), it->column());
  }
  clearAllGaps();
  emit contentChanged();
}

void CSlideTableWidgetEx::on_removeAll() {
  if (m_nSkipQuestion) {
    m_nSkipQuestion = 0;
  } else if (!m_bTabRemoval && !AskYes(this, "Remove all files  ?")) {
    return;
  }
  for (int c = columnCount() - 1; c >= 0; --c) {
    QTableWidgetItemEx* it = cell(c);
    if (!it) continue;
    emit playVideo(it->m_pData, true);
    delete takeItem(0, c);
  }
  m_pContextItem = nullptr;
  setColumnCount(0);
  emit contentChanged();
}

void CSlideTableWidgetEx::on_extern_edit() {
  const QList<QTableWidgetItem*> items = selectedItems();
  if (items.size() != 1) return;
  if (auto* it = dynamic_cast<QTableWidgetItemEx*>(items.first())) emit edit_video(it->m_pData);
}

void CSlideTableWidgetEx::on_edit() {
  if (m_pContextItem) emit edit_video(m_pContextItem->m_pData);
}

void CSlideTableWidgetEx::on_play_file() {
  if (m_pContextItem && m_pContextItem->isSelected()) emit playVideo(m_pContextItem->m_pData, false);
}

void CSlideTableWidgetEx::on_showFileInfo() {
  if (m_pContextItem && m_pContextItem->isSelected()) {
    on_showItemInfo(m_pContextItem);
    return;
  }
  QList<const VIDEOFILE_DATA*> records;
  for (QTableWidgetItem* selected : selectedItems())
    if (auto* it = dynamic_cast<QTableWidgetItemEx*>(selected)) records.append(it->m_pData);
  ShowRecordsInfo(this, records);
}

void CSlideTableWidgetEx::on_showItemInfo(const QTableWidgetItemEx* pItem) {
  if (pItem) ShowRecordsInfo(this, {pItem->m_pData});
}

void CSlideTableWidgetEx::applyToAll(const VideoProcessInfo& info) {
  if (!info.bEfffectApplyAll && !info.bWatermarkApplyAll) return;
  for (int c = 0; c < columnCount(); ++c)
    if (QTableWidgetItemEx* it = cell(c)) SetItemEditAllData(it->m_pData, info);
}

void CSlideTableWidgetEx::mouseDoubleClickEvent(QMouseEvent* event) {
  CSlideTableWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (auto* it = dynamic_cast<QTableWidgetItemEx*>(itemAt(event->position().toPoint())))
    emit playVideo(it->m_pData, false);
}

void CSlideTableWidgetEx::selectUnderRightButton(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  QTableWidgetItem* it = itemAt(event->position().toPoint());
  if (it && !it->isSelected()) {
    clearSelection();
    it->setSelected(true);
  }
}

void CSlideTableWidgetEx::mousePressEvent(QMouseEvent* event) {
  CSlideTableWidget::mousePressEvent(event);
  selectUnderRightButton(event);
}

void CSlideTableWidgetEx::mouseReleaseEvent(QMouseEvent* event) {
  CSlideTableWidget::mouseReleaseEvent(event);
  selectUnderRightButton(event);
}

void CSlideTableWidgetEx::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* remove = menu.addAction("Remove", this, &CSlideTableWidgetEx::on_remove);
  QAction* removeAll = menu.addAction("Remove All", this, &CSlideTableWidgetEx::on_removeAll);
  menu.addSeparator();
  QAction* edit = menu.addAction("Edit...", this, &CSlideTableWidgetEx::on_edit);
  menu.addSeparator();
  QAction* play = menu.addAction("Play", this, &CSlideTableWidgetEx::on_play_file);
  menu.addSeparator();
  QAction* info = menu.addAction("File Infomation...", this, &CSlideTableWidgetEx::on_showFileInfo);
  edit->setEnabled(false);
  play->setEnabled(false);
  info->setEnabled(false);
  m_pContextItem = dynamic_cast<QTableWidgetItemEx*>(itemAt(viewport()->mapFromGlobal(event->globalPos())));
  int cells = 0;
  for (int c = 0; c < columnCount(); ++c)
    if (cell(c)) ++cells;
  if (cells > 0) {
    const int selected = selectedItems().size();
    if (selected == 0) remove->setEnabled(false);
    if (selected == 1) {
      play->setEnabled(true);
      info->setEnabled(true);
      edit->setEnabled(true);
    }
  } else {
    remove->setEnabled(false);
    removeAll->setEnabled(false);
  }
  if (!m_pContextItem) edit->setEnabled(false);
  menu.exec(event->globalPos());
  m_pContextItem = nullptr;
}

// ---- the tab widget

int QSlideshowTabWidget::m_nAutoTitleID = 100;

QSlideshowTabWidget::QSlideshowTabWidget(QWidget* parent)
    : QImageTabWidget(parent), m_pBackground(new QMidleBk(this)) {
  connect(getTabBar(), &QImageTabBar::addTabEvent, this, &QSlideshowTabWidget::on_addTabEvent);
  connect(getTabBar(), &QImageTabBar::removeTabEvent, this, &QSlideshowTabWidget::on_removeTabEvent);
  m_pBackground->lower();
}

CSlideTableWidgetEx* QSlideshowTabWidget::strip(int tab) const {
  return qobject_cast<CSlideTableWidgetEx*>(widget(tab));
}

int QSlideshowTabWidget::addTab() {
  addTab(nullptr, QString("Title %1").arg(count() + 1));
  return count() - 1;
}

int QSlideshowTabWidget::addTab(QWidget* unused, const QString& caption) {
  // The form's placeholder page is never shown; the panel keeps it so that
  // it goes with the panel.
  if (unused && !unused->parentWidget()) {
    unused->setParent(this);
    unused->hide();
  }
  const QString folder = AppFolder();
  setTabWidegtImages(this, count(), folder + "images/buttons/tabs/btnTitle.png",
                     folder + "images/buttons/tabs/btnTitleDown.png", folder + "images/buttons/tabs/btnTitleHover.png",
                     QString());
  auto* page = new CSlideTableWidgetEx(this);
  connect(page, &CSlideTableWidgetEx::playVideo, this, &QSlideshowTabWidget::on_playVideo);
  connect(page, &CSlideTableWidgetEx::edit_video, this, &QSlideshowTabWidget::on_edit_video);
  connect(page, &CSlideTableWidget::contentChanged, this, &QSlideshowTabWidget::on_contentChanged);
  page->setImage(folder + "images/slideshow/itemBox.png", folder + "images/slideshow/tablebk.png");
  const int index = QTabWidget::addTab(page, caption.isEmpty() ? QString("Title 01") : caption);
  setCurrentIndex(index);
  // Past 0x6FFFFFFF the ids start again at 101; a loaded id near the top
  // of the int range must not overflow on the way.
  m_nAutoTitleID = m_nAutoTitleID >= 0x6FFFFFFF ? 101 : m_nAutoTitleID + 1;
  page->m_nTitlesetID = m_nAutoTitleID;
  showRemoveButton();
  emit titleCount(count());
  return index;
}

int QSlideshowTabWidget::removeTab(int index) {
  QWidget* page = widget(index);
  if (CSlideTableWidgetEx* s = strip(index)) {
    s->on_removeAll();
    QTabWidget::removeTab(index);
    delete s;
  } else {
    QTabWidget::removeTab(index);
    if (page) page->deleteLater();
  }
  for (int i = 0; i < count(); ++i) setTabText(i, QString("Title %1").arg(i + 1));
  showRemoveButton();
  return emit titleCount(count());
}

void QSlideshowTabWidget::removeAllTabs() {
  while (count() > 0) {
    QWidget* page = widget(0);
    QTabWidget::removeTab(0);
    delete page;
  }
}

void QSlideshowTabWidget::SetTabID(int tab, int id) {
  if (CSlideTableWidgetEx* s = strip(tab)) s->m_nTitlesetID = id;
  m_nAutoTitleID = std::max(m_nAutoTitleID, id);
}

int QSlideshowTabWidget::GetTabID(int tab) const {
  const CSlideTableWidgetEx* s = strip(tab);
  return s ? s->m_nTitlesetID : 0;
}

int QSlideshowTabWidget::getItems(int tab) const {
  const CSlideTableWidgetEx* s = strip(tab);
  if (!s) return 0;
  int cells = 0;
  for (int c = 0; c < s->columnCount(); ++c)
    if (s->cell(c)) ++cells;
  return cells;
}

double QSlideshowTabWidget::getMovieLength() const {
  double total = 0;
  for (int t = 0; t < count(); ++t)
    if (const CSlideTableWidgetEx* s = strip(t)) total += s->getMovieLength();
  return total;
}

void QSlideshowTabWidget::applyToCurrentAll(const VideoProcessInfo& info) {
  if (CSlideTableWidgetEx* s = currentStrip()) s->applyToAll(info);
}

void QSlideshowTabWidget::applyToAll(const VideoProcessInfo& info) {
  for (int t = 0; t < count(); ++t)
    if (CSlideTableWidgetEx* s = strip(t)) s->applyToAll(info);
}

bool QSlideshowTabWidget::addVideo(int tab, const VIDEOFILE_DATA* data) {
  CSlideTableWidgetEx* s = strip(tab);
  if (!s) return false;
  s->addVideo(data);
  return true;
}

void QSlideshowTabWidget::on_addTabEvent() { addTab(nullptr, QString("Title %1").arg(count() + 1)); }

bool QSlideshowTabWidget::ask(const QString& question) { return AskYes(this, question); }

void QSlideshowTabWidget::on_removeTabEvent() {
  const int current = currentIndex();
  CSlideTableWidgetEx* s = strip(current);
  if (!s) return;
  if (getItems(current) > 0 && !ask(QString("The \"%1\"  will be removed, are you sure?").arg(tabText(current))))
    return;
  s->m_bTabRemoval = true;
  removeTab(current);
  getTabBar()->replaceButton();
  emit contentChanged();
}

bool QSlideshowTabWidget::on_playVideo(const VIDEOFILE_DATA* pInfo, bool remove_flag) {
  return emit playVideo(pInfo, remove_flag);
}

void QSlideshowTabWidget::on_remove() {
  CSlideTableWidgetEx* s = currentStrip();
  if (!s) return;
  if (getItems(currentIndex()) > 0 && !s->selectedItems().isEmpty() &&
      !ask(QString("Delete files in\"%1\" ?").arg(tabText(currentIndex()))))
    return;
  s->getExternValue(1);
  s->on_remove();
}

void QSlideshowTabWidget::on_removeAll() {
  CSlideTableWidgetEx* s = currentStrip();
  if (!s) return;
  if (getItems(currentIndex()) > 0 && !ask(QString("Delete all files in\"%1\" ?").arg(tabText(currentIndex()))))
    return;
  s->getExternValue(1);
  s->on_removeAll();
}

void QSlideshowTabWidget::on_extern_edit() {
  if (CSlideTableWidgetEx* s = currentStrip()) s->on_extern_edit();
}

void QSlideshowTabWidget::on_edit_video(VIDEOFILE_DATA* data) {
  emit pausePlayer();
  if (!data) return;
  VideoProcessInfo& e = data->EditInfo;
  e.bEfffectApplyAll = e.bEffectAllTitles = e.bWatermarkApplyAll = e.bWatermarkAllTitles = false;
  const EditDialogFactory& dialog = TitleEditDialog();
  if (!dialog || !dialog(this, data)) return;
  const VideoProcessInfo c = data->EditInfo;
  const bool wAll = c.bWatermarkAllTitles, wCur = c.bWatermarkApplyAll;
  const bool eAll = c.bEffectAllTitles, eCur = c.bEfffectApplyAll;
  auto with = [&c](bool watermark, bool effects) {
    VideoProcessInfo copy = c;
    copy.bWatermarkApplyAll = watermark;
    copy.bEfffectApplyAll = effects;
    return copy;
  };
  if (wAll) {
    if (eAll) {
      applyToAll(with(true, true));
    } else if (eCur) {
      applyToAll(with(true, false));
      applyToCurrentAll(with(false, true));
    } else {
      applyToAll(with(true, false));
    }
  } else if (wCur) {
    if (eAll) {
      applyToCurrentAll(with(true, false));
      applyToAll(with(false, true));
    } else {
      applyToCurrentAll(c);
    }
  } else if (eAll) {
    applyToAll(with(false, true));
  } else if (eCur) {
    applyToCurrentAll(c);
  }
  emit contentChanged();
  DVDDocSetModifyFlag(true, false);
}

void QSlideshowTabWidget::resizeEvent(QResizeEvent* event) {
  QImageTabWidget::resizeEvent(event);
  m_pBackground->setGeometry(0, 26, width(), std::max(0, height() - 26));
  m_pBackground->lower();
}

void QSlideshowTabWidget::showRemoveButton() { getTabBar()->showRemoveButton(count() > 1); }
