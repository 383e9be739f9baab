#pragma once
// The title panel as the main window sees it: title-set tabs with their
// ids, the tab commands the window uses and the panel's signals. A tab's
// page is an empty widget (no title strip yet).
#include <QString>

#include "CallRecord.h"
#include "ImageTabWidget.h"
#include "MediaFileData.h"

class QSlideshowTabWidget : public QImageTabWidget, public CallRecord {
  Q_OBJECT

 public:
  explicit QSlideshowTabWidget(QWidget* parent = nullptr);

  // A tab "Title %d" with the new count; its index.
  int addTab();
  // The page given, or a new one; an empty caption is "Title 01".
  int addTab(QWidget* page, const QString& caption);
  void SetTabID(int tab, int id);
  int GetTabID(int tab) const;
  // Every tab and its page, without questions or signals.
  void removeAllTabs();

  // The last title-set id handed out.
  static int m_nAutoTitleID;

 signals:
  bool playVideo(const VIDEOFILE_DATA* file, bool remove);
  void contentChanged();
  void pausePlayer();
  int titleCount(int count);
};
