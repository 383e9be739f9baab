// The commands of the media library, the title panel and the output
// settings that the frame already connects; they have no effect yet.
#include "MainApp.h"

void CMainApp::sliderContextMenu() {}
void CMainApp::OnfileViewitemEntered(QStringList) {}
void CMainApp::ItemDbClick(QTreeWidgetItem*, int) {}
void CMainApp::on_addBtn_clicked() {}
void CMainApp::getTitleNumber(int) {}
void CMainApp::on_contentChanged() {}
void CMainApp::OnBurnToChange() {}
void CMainApp::OnDstDvdBoxCurrentIndexChanged(int) {}
void CMainApp::OnDstDvdBoxHighlighted(int) {}
void CMainApp::OnDstQualityBoxHighlighted(int) {}
void CMainApp::slideTabFileDelete() {}
void CMainApp::on_clearSlideAll_clicked() {}
void CMainApp::OnFileEdit() {}
void CMainApp::OnFileInfo() {}
void CMainApp::on_comboBoxNorm_currentIndexChanged(int) {}
void CMainApp::on_comboBoxNormAspect_currentIndexChanged(int) {}
