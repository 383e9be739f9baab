// The main window's media library: importing files by dialog or drop, the
// entries' records, removal, views, playing and copying to a title strip.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BmpMessageBox.h"
#include "ConfigText.h"
#include "DragListWidget.h"
#include "DropTargets.h"
#include "MainApp.h"
#include "MediaInfoShow.h"
#include "MediaRecord.h"
#include "MediaTexts.h"
#include "QPlayerUI.h"
#include "QSlideshowTabWidget.h"
#include "SkinHelpers.h"
#include "UserFolders.h"

namespace {

constexpr int kPathChars = 4096;

// The duration as whole seconds, within 0 .. 4294967295.
QString DurationText(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  seconds = std::min(seconds, 4294967295.0);
  return FormatTime(int(std::min<long long>(static_cast<long long>(seconds), 0x7FFFFFFF)));
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

bool CMainApp::ExistsInListWidget(QString path) {
  for (int i = 0; i < ui.listWidget->topLevelItemCount(); ++i) {
    const VIDEOFILE_DATA* r = CDragListWidget::recordOf(ui.listWidget->topLevelItem(i));
    if (r && r->strFilePath == path) return true;
  }
  return false;
}

int CMainApp::AddFile(QString path) {
  QStringList failed, existing;
  return AddFile(path, failed, existing, false);
}

int CMainApp::AddFile(QString path, QStringList& failed, QStringList& existing, bool select) {
  if (ExistsInListWidget(path)) {
    existing << path;
    return 0;
  }
  if (!QFileExists(path)) return AddLostFile(path);
  VideoRecordPtr record = MakeMediaRecord(path);
  if (!record) {
    failed << path;
    return 0;
  }
  const QString name = RecordFileName(path);
  const MEDIA_FILE_INFO* info = record->pMediaInfo;
  const QString duration = DurationText(record->dDuration);
  const QString format = QString::fromWCharArray(info->szFormatName);
  QString tip = QString("%1\r\n%2 [%3]").arg(name, format, duration);
  if (info->nProgramCount > 0 && info->pPrograms) {
    const ProgramInfo& p = info->pPrograms[0];
    if (p.nVideoCount > 0 && p.pVideoStreams) {
      const StreamInfo& v = p.pVideoStreams[0];
      tip += "\r\nVideo: " + QString("%1, %2x%3 Pixel")
                                 .arg(QString::fromWCharArray(v.szCodecName))
                                 .arg(v.videoInfo.nWidth)
                                 .arg(v.videoInfo.nHeight);
    }
    if (p.nAudioCount > 0 && p.pAudioStreams) {
      const StreamInfo& a = p.pAudioStreams[0];
      tip += "\r\nAudio: " + QString("%1, %2Hz, %3 Channles, %4 Bits")
                                 .arg(QString::fromWCharArray(a.szCodecName))
                                 .arg(a.audioInfo.nSampleRate)
                                 .arg(a.audioInfo.nChannels)
                                 .arg(a.audioInfo.nBitsPerSample);
    }
  }
  const QIcon icon(QPixmap::fromImage(record->imgThumb));
  auto* item = new QListWidgetItemEx(icon, name, ui.listWidget, record.release());
  item->setToolTip(0, tip);
  item->setText(1, FormatSize(QFileInfo(path).size()));
  item->setText(2, duration);
  item->setText(3, format);
  if (select) {
    item->setSelected(true);
    ui.listWidget->scrollTo(item, QAbstractItemView::EnsureVisible);
  }
  return 1;
}

int CMainApp::AddLostFile(QString path) {
  VideoRecordPtr record = MakeMissingRecord(path, false);
  const QString name = RecordFileName(path);
  auto* item = new QListWidgetItemEx(QIcon(QPixmap::fromImage(MissingFilePicture())), name, ui.listWidget,
                                     record.release());
  item->setToolTip(0, QString("%1 (Invalid file)\r\n%2").arg(name, path));
  return 1;
}

void CMainApp::ImportFiles(const QStringList& files, bool fromDialog) {
  QProgressDialog progress(tr("Loading files..."), tr("Cancel"), 0, int(files.size()), this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setWindowTitle("Quenbrik Progress Dialog");
  ui.listWidget->setSortingEnabled(false);
  ui.listWidget->clearSelection();
  QStringList failed, existing;
  for (int i = 0; i < files.size(); ++i) {
    progress.setValue(i);
    progress.setLabelText(QString("Loading file: %1 ...").arg(files[i]));
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) break;
    AddFile(files[i], failed, existing, true);
  }
  ui.listWidget->setSortingEnabled(true);
  ui.listWidget->update();
  SaveFileList();
  showAfterLoadMessage(&progress, failed, existing);
  if (fromDialog) QCoreApplication::processEvents();
  // Both views lay the new entries out.
  const QRect g = ui.listWidget->geometry();
  ui.listWidget->setGeometry(g.adjusted(0, 0, -1, 0));
  ui.listWidget->setGeometry(g);
}

// The dialog's types, in Qt's filter form.
QString CMainApp::ImportFilter() {
  return tr("All Supported Files (*.ts *.tp *.trp *.wmv *.asf *.mp3 *.mkv *.m2ts *.mpg *.mpeg *.vob *.dat *.mp4 "
            "*.m4v *.3gp *.3g2 *.avi *.mov *.flv);;High-Definition Files (*.ts *.tp *.trp *.m2ts);;MPEG Files "
            "(*.mpg *.mpeg *.vob *.dat *.mpa);;MPEG-4 Files (*.mp4);;MPEG-4 Video Files (*.m4v);;3GP Files "
            "(*.3gp);;3GPP2 Files (*.3g2);;AVI Files (*.avi);;MOV Files (*.mov);;FLV Files (*.flv);;All Files "
            "(*)");
}

void CMainApp::on_addBtn_clicked() {
  bool found = false;
  QString start = ConfigText(L"AddVideoPath", &found);
  if (!found) {
    std::vector<wchar_t> movies(kPathChars, 0);
    sysGetMoviePath(movies.data(), kPathChars);
    start = QString::fromWCharArray(movies.data());
  }
  const QStringList files = QFileDialog::getOpenFileNames(this, QString(), start, ImportFilter());
  if (files.isEmpty()) return;
  StoreConfigText(L"AddVideoPath", FolderOf(files.first()));
  ImportFiles(files, true);
}

void CMainApp::OnfileViewitemEntered(QStringList files) {
  if (files.isEmpty()) return;
  StoreConfigText(L"AddVideoPath", FolderOf(files.first()));
  ImportFiles(files, false);
}

void CMainApp::on_delBtn_clicked() {
  if (BmpMessageBox(this, "Delete file ?", "Quenbrik", BMP_MSG_YESNO, BMP_MSG_EX_NONE, BMP_ICON_INFO) !=
      MSG_RESULT_YES)
    return;
  for (QImageListCtrlItem* item : ui.listWidget->selectedItems()) {
    const VIDEOFILE_DATA* r = CDragListWidget::recordOf(item);
    if (r && r == m_pPlayingFile) on_playVideo(r, true);
    if (item == ui.listWidget->m_pContextItem) ui.listWidget->m_pContextItem = nullptr;
    delete item;
  }
}

void CMainApp::on_btnViewMode_clicked() {
  if (ui.btnViewMode->isChecked()) {
    ui.listWidget->setViewMode(QImageListCtrl::DetailsMode);
    SetButtonImageExQ(ui.btnViewMode, "btnShowMode_normal.png", "btnShowMode_down.png", "btnShowMode_hover.png",
                      QString(), false, false);
  } else {
    ui.listWidget->setViewMode(QImageListCtrl::IconMode);
    SetButtonImageExQ(ui.btnViewMode, "btnShowMode_normal2.png", "btnShowMode_down2.png", "btnShowMode_hover2.png",
                      QString(), false, false);
  }
}

void CMainApp::ItemDbClick(QTreeWidgetItem* item, int) {
  if (const VIDEOFILE_DATA* r = CDragListWidget::recordOf(item)) PlayFile(r);
}

void CMainApp::on_itemDoubleClicked(QListWidgetItem*) {}
void CMainApp::OnListitemDoubleClicked(QListWidgetItem*) {}

void CMainApp::on_removed_item(const VIDEOFILE_DATA* pData) { on_playVideo(pData, true); }

void CMainApp::on_btnAddToTitle_clicked() {
  CSlideTableWidgetEx* strip = ui.slideTab->currentStrip();
  if (!strip) return;
  for (QImageListCtrlItem* item : ui.listWidget->selectedItems()) {
    const VIDEOFILE_DATA* r = CDragListWidget::recordOf(item);
    if (r && !r->bInvalid) strip->addVideo(r);
  }
}

void CMainApp::OnFileInfo() {
  if (ui.listWidget->topLevelItemCount() == 0) return;
  QList<const VIDEOFILE_DATA*> records;
  for (QImageListCtrlItem* item : ui.listWidget->selectedItems()) records.append(CDragListWidget::recordOf(item));
  ShowRecordsInfo(this, records);
}
