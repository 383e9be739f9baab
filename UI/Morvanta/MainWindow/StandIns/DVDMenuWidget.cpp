/*
 * Records each call the window makes by name, marking a null document and the active state, and
 * keeps the document and flag it was given.
 */
#include "DVDMenuWidget.h"

CDvdMenuWidget::CDvdMenuWidget(QWidget* parent) : QWidget(parent) {}

void CDvdMenuWidget::SetDvdData(CDvdData* data) {
  record(data ? "SetDvdData" : "SetDvdData(null)");
  m_pDvdData = data;
}

void CDvdMenuWidget::Update() { record("Update"); }
void CDvdMenuWidget::GetDataWithMenu() { record("GetDataWithMenu"); }

void CDvdMenuWidget::setActive(bool active) {
  record(active ? "setActive(true)" : "setActive(false)");
  m_bActive = active;
}

// The recorded text carries both values, e.g. "SetDvdParam(0, 1)".
void CDvdMenuWidget::SetDvdParam(int norm, int aspect) { record(QString("SetDvdParam(%1, %2)").arg(norm).arg(aspect)); }
