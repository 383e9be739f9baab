#pragma once
// The menu designer of the Menu tab as the main window sees it: the
// document it is handed, its update, the menu data for a preview or a
// build, and whether it is the active tab.
#include <QWidget>

#include "CallRecord.h"

class CDvdData;

class CDvdMenuWidget : public QWidget, public CallRecord {
  Q_OBJECT

 public:
  explicit CDvdMenuWidget(QWidget* parent = nullptr);

  void SetDvdData(CDvdData* data);
  void Update();
  void GetDataWithMenu();
  void setActive(bool active);
  void SetDvdParam(int norm, int aspect);

  CDvdData* m_pDvdData = nullptr;  // not owned
  bool m_bActive = false;
};
