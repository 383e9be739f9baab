/*
 * Records the document it is handed and each update by name, and puts its player at the top left,
 * 320 by 324.
 */
#include "DVDPreviewWidget.h"

#include "QPlayerUI.h"

DVDPreviewWidget::DVDPreviewWidget(QWidget* parent) : QWidget(parent), m_pPlayer(new QPlayerUI(this)) {
  m_pPlayer->setGeometry(0, 0, 320, 324);
}

void DVDPreviewWidget::SetDvdData(CDvdData* data) {
  record(data ? "SetDvdData" : "SetDvdData(null)");
  m_pDvdData = data;
}

void DVDPreviewWidget::Update() { record("Update"); }
