#pragma once
// The title panel: one tab per title set, each holding a title strip with
// the commands of the panel (remove, edit, play, file information and
// applying edit settings to all titles).
#include <QString>

#include "ImageTabWidget.h"
#include "MediaFileData.h"
#include "SlideTableWidget.h"

class QMidleBk;

class CSlideTableWidgetEx : public CSlideTableWidget {
  Q_OBJECT

 public:
  explicit CSlideTableWidgetEx(QWidget* parent = nullptr);

  void getExternValue(int value) { m_nSkipQuestion = value; }
  double getMovieLength() const;
  // The length one cell counts: its trim when at least 1 ms, else its duration.
  static double TitleLength(const VIDEOFILE_DATA* data);

  int m_nSkipQuestion = 0;
  bool m_bTabRemoval = false;
  QTableWidgetItemEx* m_pContextItem = nullptr;

 signals:
  bool playVideo(const VIDEOFILE_DATA* pInfo, bool remove_flag);
  void edit_video(VIDEOFILE_DATA* data);

 public slots:
  void on_remove();
  void on_removeAll();
  void on_extern_edit();
  void on_edit();
  void on_play_file();
  void on_showFileInfo();
  void on_showItemInfo(const QTableWidgetItemEx* pItem);
  void applyToAll(const VideoProcessInfo& info);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void selectUnderRightButton(QMouseEvent* event);
};

class QSlideshowTabWidget : public QImageTabWidget {
  Q_OBJECT

 public:
  explicit QSlideshowTabWidget(QWidget* parent = nullptr);

  // A tab "Title %d" with the new count; its index.
  int addTab();
  // The page is not used; an empty caption is "Title 01".
  int addTab(QWidget* page, const QString& caption);
  int removeTab(int index);
  void SetTabID(int tab, int id);
  int GetTabID(int tab) const;
  int getItems(int tab) const;
  double getMovieLength() const;
  void applyToCurrentAll(const VideoProcessInfo& info);
  void applyToAll(const VideoProcessInfo& info);
  void questPausePlayer() { emit pausePlayer(); }
  bool addVideo(int tab, const VIDEOFILE_DATA* data);
  // Every tab and its strip, without questions, renaming or signals.
  void removeAllTabs();
  CSlideTableWidgetEx* strip(int tab) const;
  CSlideTableWidgetEx* currentStrip() const { return strip(currentIndex()); }

  // The last title-set id handed out.
  static int m_nAutoTitleID;

 signals:
  bool playVideo(const VIDEOFILE_DATA* pInfo, bool remove_flag);
  void contentChanged();
  void pausePlayer();
  int titleCount(int count);

 public slots:
  void on_addTabEvent();
  void on_removeTabEvent();
  bool on_playVideo(const VIDEOFILE_DATA* pInfo, bool remove_flag);
  void on_remove();
  void on_removeAll();
  void on_contentChanged() { emit contentChanged(); }
  void on_extern_edit();
  void on_edit_video(VIDEOFILE_DATA* pVideoData);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool ask(const QString& question);
  void showRemoveButton();

  QMidleBk* m_pBackground;
};
