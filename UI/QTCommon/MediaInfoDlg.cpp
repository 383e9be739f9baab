/*
 * Builds a dialog that shows the media information of a list of files, one file at a time, as a
 * tree. The owner fills m_strFiles, and optionally m_pInfos and m_nCurrent, before the first show.
 * showEvent then pads the lists, fills the combo box and selects m_nCurrent, which runs
 * on_fileBox_currentIndexChanged. That slot fetches a file's information on demand and marks it as
 * owned so the destructor releases it. ShowMeidaInfo rebuilds the tree with general rows and one
 * branch per video and audio stream of the first program.
 */
#include "MediaInfoDlg.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTime>
#include <QTreeWidget>

#include <cmath>

#include "DecodeFront/DecodeFront.h"
#include "MediaInfo.h"
#include "QFormat.h"
#include "QImageButton.h"
#include "QImagePanel.h"
#include "SkinHelpers.h"
#include "Translate.h"
#include "WidgetHelpers.h"

namespace {

QTreeWidgetItem* Row(QTreeWidgetItem* branch, const QString& text) {
  // Appends a one-column child row to branch; the tree owns the item.
  auto* item = new QTreeWidgetItem(branch);
  item->setText(0, text);
  return item;
}

}  // namespace

void Ui_MediaInfoDlg::setupUi(QDialog* dialog) {
  // Fixed layout for a 550 by 465 dialog; resizeEvent later stretches the combo box and tree and
  // moves the OK button.
  dialog->resize(550, 465);
  dialog->setMinimumSize(550, 465);
  dialog->setFont(QFont("Arial", 12));
  infoList = new QTreeWidget(dialog);
  infoList->setObjectName("infoList");
  infoList->setFont(QFont("Arial"));
  infoList->setHeaderHidden(true);
  infoList->setGeometry(15, 30, 521, 391);
  label = new QLabel("Select:", dialog);
  label->setObjectName("label");
  label->setFont(QFont("Arial", 9));
  label->setGeometry(18, 5, 61, 20);
  fileBox = new QComboBox(dialog);
  fileBox->setObjectName("fileBox");
  fileBox->setFont(QFont("Arial", 9));
  fileBox->setGeometry(75, 5, 461, 22);
  okBtn = new QImageButton(dialog);
  okBtn->setObjectName("okBtn");
  okBtn->setFont(QFont("Arial", 9));
  okBtn->setGeometry(454, 430, 73, 27);
  QWidget::setTabOrder(fileBox, infoList);
  QWidget::setTabOrder(infoList, okBtn);
  dialog->setWindowTitle("File Information");
  // The slots are bound through lambdas that cast back to CMediaInfoDlg, so setupUi must only be
  // given that dialog.
  QObject::connect(fileBox, qOverload<int>(&QComboBox::currentIndexChanged), dialog, [dialog](int index) {
    static_cast<CMediaInfoDlg*>(dialog)->on_fileBox_currentIndexChanged(index);
  });
  QObject::connect(okBtn, &QImageButton::clicked, dialog,
                   [dialog] { static_cast<CMediaInfoDlg*>(dialog)->on_okBtn_clicked(); });
}

CMediaInfoDlg::CMediaInfoDlg(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  m_nCurrent = 0;
  SetWidgetColor(this, QColor(170, 195, 229));
  SetButtonImageExQ_skin(ui.okBtn, "btn_Normal.png", "btn_Down.png", "btn_Hover.png", QString(), true, false);
  ui.okBtn->setStyleSheet("font:  13px Arial;");
  ui.infoList->setStyleSheet("font:  13px Arial;");
  setWindowTitle(ML(L"Media Info"));
  ui.label->setText(ML(L"Select_"));
  ui.okBtn->setText(ML(L"OK"));
  // With the selector hidden, the file shown is the one chosen by m_nCurrent at the first show.
  ui.label->hide();
  ui.fileBox->hide();
  // The size stays fixed until showEvent lifts the maximum, leaving the dialog resizable down to
  // 550 by 465.
  setFixedSize(550, 465);
  // The background panel is created after the controls and lowered beneath them; resizeEvent keeps
  // it covering the dialog.
  m_pBkPanel = new QImagePanel(this);
  m_pBkPanel->setImage(GetSkinDir() + "images/bk_g.png", IMAGE_FILL_STRETCH);
  m_pBkPanel->setGeometry(contentsRect());
  m_pBkPanel->lower();
}

CMediaInfoDlg::~CMediaInfoDlg() {
  // Only entries marked owned are released; pointers supplied by the owner stay with the owner.
  for (int i = 0; i < m_pInfos.size() && i < m_bOwned.size(); ++i)
    if (m_bOwned[i] && m_pInfos[i]) ReleaseMediaInfo(m_pInfos[i]);
}

// Filled at the first show only: a restore shows the dialog again.
void CMediaInfoDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_bFilled) return;
  m_bFilled = true;
  while (m_pInfos.size() < m_strFiles.size()) m_pInfos.append(nullptr);
  while (m_bOwned.size() < m_pInfos.size()) m_bOwned.append(false);
  for (const QString& path : m_strFiles) ui.fileBox->addItem(QFileInfo(path).fileName());
  // Adding the first item already selects index 0 and loads it; this call then moves the selection
  // to m_nCurrent.
  ui.fileBox->setCurrentIndex(m_nCurrent);
  setMaximumSize(16777215, 16777215);
  setMinimumSize(550, 465);
}

void CMediaInfoDlg::on_fileBox_currentIndexChanged(int index) {
  // Ignores -1, which comes from an emptied combo box, and any index past either list.
  if (index < 0 || index >= m_strFiles.size() || index >= m_pInfos.size()) return;
  if (!m_pInfos[index]) {
    // Fetched once per file and cached. A null result is stored and fetched again on the next
    // selection, and ShowMeidaInfo then only clears the tree.
    m_pInfos[index] = GetMediaInfo(m_strFiles[index].toStdWString().c_str(), 0);
    m_bOwned[index] = true;
  }
  ShowMeidaInfo(m_strFiles[index], m_pInfos[index]);
}

void CMediaInfoDlg::on_okBtn_clicked() { accept(); }

bool CMediaInfoDlg::ShowMeidaInfo(QString path, MEDIA_FILE_INFO* info) {
  // The tree is cleared first, so a null info leaves it empty and returns false.
  ui.infoList->clear();
  if (!info) return false;
  auto* top = new QTreeWidgetItem(ui.infoList);
  top->setText(0, path);
  auto* general = Row(top, ML(L"General"));
  AddGeneral(general, path, info);
  // Only the first program's streams are listed, and each branch is titled with the stream's ID.
  if (info->nProgramCount > 0 && info->pPrograms) {
    const ProgramInfo& program = info->pPrograms[0];
    for (int i = 0; i < program.nVideoCount; ++i) {
      const StreamInfo& s = program.pVideoStreams[i];
      AddVideo(Row(top, QFORMATD(ML(L"Video X"), int(s.dwStreamID))), s);
    }
    for (int i = 0; i < program.nAudioCount; ++i) {
      const StreamInfo& s = program.pAudioStreams[i];
      AddAudio(Row(top, QFORMATD(ML(L"Audio X"), int(s.dwStreamID))), s);
    }
  }
  top->setExpanded(true);
  return true;
}

void CMediaInfoDlg::AddGeneral(QTreeWidgetItem* branch, const QString& path, const MEDIA_FILE_INFO* info) {
  Row(branch, QFORMAT1(ML(L"Complete name x"), path));
  // The name is read up to its first null or 64 wide characters; a name of one character or fewer
  // is left out.
  const QString format = QString::fromWCharArray(info->szFormatName, int(wcsnlen(info->szFormatName, 64)));
  if (format.size() > 1) Row(branch, QFORMAT1(ML(L"Format X"), format));
  // The duration is rounded to whole seconds and shown as hh:mm:ss from midnight, so 3725.6 gives
  // 01:02:06; QTime wraps at 24 hours.
  const int seconds = int(std::lround(info->dDuration));
  Row(branch, QFORMAT1(ML(L"Duration X"), QTime(0, 0).addSecs(seconds).toString("hh:mm:ss")));
  // The bitrate is shown divided by 1000, so 1500000 gives 1500.
  Row(branch, ML(L"Bitrate X").arg(info->nBitrate / 1000));
  branch->setExpanded(true);
}

void CMediaInfoDlg::AddVideo(QTreeWidgetItem* branch, const StreamInfo& s) {
  Row(branch, ML(L"Codec Info X").arg(QString::fromWCharArray(s.szCodecName, int(wcsnlen(s.szCodecName, 128)))));
  Row(branch, ML(L"Bitrate X").arg(s.nBitrate / 1000));
  Row(branch, ML(L"Resolution X X").arg(s.videoInfo.nWidth).arg(s.videoInfo.nHeight));
  // Frame rate with two decimals.
  Row(branch, ML(L"Frame Rate X").arg(s.videoInfo.dFrameRate, 0, 'f', 2));
  branch->setExpanded(true);
}

void CMediaInfoDlg::AddAudio(QTreeWidgetItem* branch, const StreamInfo& s) {
  Row(branch, ML(L"Codec Info X").arg(QString::fromWCharArray(s.szCodecName, int(wcsnlen(s.szCodecName, 128)))));
  Row(branch, ML(L"Bitrate X").arg(s.nBitrate / 1000));
  Row(branch, ML(L"Channels X").arg(s.audioInfo.nChannels));
  Row(branch, ML(L"Sample Rate X").arg(s.audioInfo.nSampleRate));
  branch->setExpanded(true);
}

void CMediaInfoDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Anchors the controls with a 15-pixel right margin; the OK button sits 10 pixels above the
  // bottom and the tree ends 20 pixels above the button. At 700 by 500 with a 73 by 27 button, the
  // button moves to (612, 463) and the tree at (15, 30) becomes 670 wide and 413 high.
  const int w = width(), h = height();
  m_pBkPanel->setGeometry(0, 0, w, h);
  const QRect box = ui.fileBox->geometry();
  ui.fileBox->setGeometry(box.x(), box.y(), w - 15 - box.x(), box.height());
  ui.okBtn->move(w - ui.okBtn->width() - 15, h - ui.okBtn->height() - 10);
  const QRect tree = ui.infoList->geometry();
  ui.infoList->setGeometry(tree.x(), tree.y(), w - 15 - tree.x(), ui.okBtn->y() - 20 - tree.y());
}
