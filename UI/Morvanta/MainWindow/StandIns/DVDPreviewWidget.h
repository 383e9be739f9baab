#pragma once
// The simulated DVD menu of the Preview tab as the main window sees it:
// the document it is handed, its refresh and its player.
#include <QWidget>

#include "CallRecord.h"

class CDvdData;
class QPlayerUI;

class DVDPreviewWidget : public QWidget, public CallRecord {
  Q_OBJECT

 public:
  explicit DVDPreviewWidget(QWidget* parent = nullptr);

  void SetDvdData(CDvdData* data);
  void Update();

  QPlayerUI* m_pPlayer;
  CDvdData* m_pDvdData = nullptr;  // not owned
};
