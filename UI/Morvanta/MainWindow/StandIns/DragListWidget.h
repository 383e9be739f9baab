#pragma once
// The media library list as the main window sees it: the list control with
// the signals the window connects to.
#include <QStringList>

#include "MediaFileData.h"
#include "QImageListCtrl.h"

class CDragListWidget : public QImageListCtrl {
  Q_OBJECT

 public:
  explicit CDragListWidget(QWidget* parent = nullptr);

 signals:
  void dragEntered(QStringList files);
  bool playVideo(const VIDEOFILE_DATA* file, bool remove);
  void importFiles();
};
