// The main window's project: a new document, closing it, the bridge that
// rebuilds the document from the title panel, and the video standard.
#include "DVDMenuWidget.h"
#include "DVDPreviewWidget.h"
#include "DocFlags.h"
#include "DvdData.h"
#include "MainApp.h"
#include "QSlideshowTabWidget.h"
#include "SuperProgressBar.h"

int g_VideoBitrate = 4500000;

void CMainApp::NewDoc() {
  CloseDoc();
  ui.slideTab->addTab();
  m_pDvdData = new CDvdData;
  ui.widgetMenu->SetDvdData(m_pDvdData);
  ui.widgetPreview->SetDvdData(m_pDvdData);
  m_strProjectFile = QString::asprintf("Untitled %02d.mvproj", ++m_nUntitled);
  DVDDocSetModifyFlag(false, true);
}

void CMainApp::CloseDoc() {
  // The panels get null only once the document is gone.
  delete m_pDvdData;
  m_pDvdData = nullptr;
  ui.widgetMenu->SetDvdData(nullptr);
  ui.widgetPreview->SetDvdData(nullptr);
  ClearAll();
  m_dTotalDuration = 0;
}

void CMainApp::ClearAll() {
  ui.slideTab->removeAllTabs();
  if (m_pSpaceBar) {
    m_pSpaceBar->m_value = 0;
    m_pSpaceBar->repaint();
  }
}

void CMainApp::MakeDVDData() {
  if (!m_pDvdData) return;
  m_pDvdData->ResetContent();
  CDvdData::SetEncodeParam(g_VideoBitrate, 0);
  QSlideshowTabWidget* tabs = ui.slideTab;
  for (int t = 0; t < tabs->count(); ++t) {
    CTitlesetItem* set = m_pDvdData->AddTitleset();
    if (CSlideTableWidgetEx* strip = tabs->strip(t)) {
      for (int c = 0; c < strip->columnCount(); ++c) {
        QTableWidgetItemEx* cell = strip->cell(c);
        VIDEOFILE_DATA* record = cell ? cell->m_pData : nullptr;
        if (!record) continue;
        TitleDescriptor d;
        if (const MEDIA_FILE_INFO* info = record->pMediaInfo) {
          d.ConvInfo.dDuration = info->dDuration;
          if (info->nProgramCount > 0 && info->pPrograms && info->pPrograms[0].nVideoCount > 0 &&
              info->pPrograms[0].pVideoStreams) {
            d.ConvInfo.nRefWidth = info->pPrograms[0].pVideoStreams[0].videoInfo.nWidth;
            d.ConvInfo.nRefHeight = info->pPrograms[0].pVideoStreams[0].videoInfo.nHeight;
          }
          d.EditInfo = record->EditInfo;
        }
        const std::wstring path = record->strFilePath.toStdWString();
        record->nReserved = m_pDvdData->AddTitle(path.c_str(), &d);
        m_pDvdData->AddTitleToTitleset(t, record->nReserved);
      }
    }
    // AddTitleToTitleset may grow the list: find the set again.
    set = m_pDvdData->GetTitleset(t);
    if (!set) continue;
    set->Name = tabs->tabText(t);
    set->TitlesetID = tabs->GetTabID(t);
  }
}

void CMainApp::GetTvStd(int* norm, int* aspect) {
  if (norm) *norm = ui.comboBoxNorm->currentIndex() > 0 ? 1 : 2;
  if (aspect) *aspect = ui.comboBoxNormAspect->currentIndex() > 0 ? 2 : 3;
}

void CMainApp::on_comboBoxNorm_currentIndexChanged(int) {
  int norm = 2, aspect = 3;
  GetTvStd(&norm, &aspect);
  if (m_pDvdData) m_pDvdData->SetVideoParam(norm, aspect);
  ui.widgetMenu->SetDvdParam(norm, aspect);
  DVDDocSetModifyFlag(true, false);
}

void CMainApp::OnTvStdChange() {
  int norm = 2, aspect = 3;
  GetTvStd(&norm, &aspect);
  ui.widgetMenu->SetDvdParam(norm, aspect);
  DVDDocSetModifyFlag(true, false);
}

void CMainApp::on_comboBoxNormAspect_currentIndexChanged(int) { DVDDocSetModifyFlag(true, false); }
