// The main window's project: a new document, closing it, and the project
// and media list files.
#include "DVDMenuWidget.h"
#include "DVDPreviewWidget.h"
#include "DocFlags.h"
#include "DvdData.h"
#include "MainApp.h"
#include "QSlideshowTabWidget.h"
#include "SuperProgressBar.h"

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
}

void CMainApp::ClearAll() {
  ui.slideTab->removeAllTabs();
  if (m_pSpaceBar) {
    m_pSpaceBar->m_value = 0;
    m_pSpaceBar->repaint();
  }
}

// Project files are not read yet: every path fails, so a new project starts.
bool CMainApp::LoadProjectData(const QString&) { return false; }

// Nothing is written yet: every save answers "not saved".
bool CMainApp::on_fileSave_clicked() { return false; }
bool CMainApp::on_fileSaveAs_clicked() { return false; }
void CMainApp::on_fileLoad_clicked() {}
void CMainApp::on_btnSave_clicked() { on_fileSave_clicked(); }
void CMainApp::on_btnLoad_clicked() { on_fileLoad_clicked(); }

void CMainApp::MakeDVDData() {}
void CMainApp::SaveFileList() {}
void CMainApp::LoadFileList() {}
