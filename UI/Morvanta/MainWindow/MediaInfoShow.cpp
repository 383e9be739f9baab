#include "MediaInfoShow.h"

#include "MediaInfoDlg.h"

void ShowRecordsInfo(QWidget* parent, const QList<const VIDEOFILE_DATA*>& records) {
  CMediaInfoDlg dialog(parent);
  dialog.m_nCurrent = 0;
  for (const VIDEOFILE_DATA* r : records) {
    if (!r) continue;
    dialog.m_strFiles.append(r->strFilePath);
    dialog.m_pInfos.append(r->pMediaInfo);
    dialog.m_bOwned.append(false);
  }
  dialog.exec();
}
