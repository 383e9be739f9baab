#pragma once
// The preview player panel as the main window sees it: the play request,
// stop, close, the window reference and the owner's signals. It plays
// nothing; it keeps the last request and answers with playResult.
#include <QWidget>

#include "CallRecord.h"
#include "MsgEvent.h"
#include "Programs/MediaInfo.h"
#include "VideoProcessInfo.h"

// The play request; callers zero every field, then set what they have.
struct PLAYER_VIDEOFILE_DATA {
  QString strPath;
  double dStartTime = 0;   // seconds added to the trim begin
  double dPlayLength = 0;  // seconds; 0 means not given
  int nProgram = 0;
  int nStream = 0;
  int nSubPicture = 0;
  VideoProcessInfo* pProcessInfo = nullptr;  // not owned
  MEDIA_FILE_INFO* pMediaInfo = nullptr;     // not owned
  int nExtra = 0;
};

class QPlayerUI : public QWidget, public CallRecord {
  Q_OBJECT

 public:
  explicit QPlayerUI(QWidget* parent = nullptr);

  void setParentWindowRef(HWND window);
  bool PlayFile(PLAYER_VIDEOFILE_DATA& data, bool play);
  void Stop();
  void Close();

  PLAYER_VIDEOFILE_DATA lastRequest;
  bool playResult = true;

 signals:
  void playNext();
  void playPrev();
  void playNow();
  void addConveterList(QDropEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};
