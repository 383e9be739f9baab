#pragma once
// The media library list: the imported files as icons or as a table, each
// entry owning its media file record; entries are dragged onto title
// strips and files are dropped in from the desktop.
#include <QStringList>

#include <cstdint>

#include "MediaFileData.h"
#include "QImageListCtrl.h"

class QMimeData;

// A library entry: owns its record, which drags name by the entry's serial.
class QListWidgetItemEx : public QImageListCtrlItem {
 public:
  QListWidgetItemEx(const QIcon& icon, const QString& text, QTreeWidget* parent, VIDEOFILE_DATA* record);
  ~QListWidgetItemEx() override;

  VIDEOFILE_DATA* record() const { return m_pData; }
  uint64_t serial() const { return m_nSerial; }

 private:
  VIDEOFILE_DATA* m_pData;  // owned
  uint64_t m_nSerial;
};

class CDragListWidget : public QImageListCtrl {
  Q_OBJECT

 public:
  explicit CDragListWidget(QWidget* parent = nullptr);

  // The record of an entry, or null.
  static VIDEOFILE_DATA* recordOf(QTreeWidgetItem* item);
  // The drag payload of the selected entries; entries whose file has gone
  // are marked invalid first. Null when nothing is selected.
  QMimeData* makeDragData();

  QListWidgetItemEx* m_pContextItem = nullptr;

 signals:
  void dragEntered(QStringList files);
  void importFiles();
  bool playVideo(const VIDEOFILE_DATA* pData, bool remove_flag);
  void focusGet(int num);

 public slots:
  void on_remove();
  void on_removeAll();
  void on_import() { emit importFiles(); }
  void on_play_file();
  void on_showFileInfo();
  void on_showItemInfo(const QImageListCtrlItem* pItem);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void startDrag(Qt::DropActions actions) override;

 private:
  bool ask(const QString& question);
  void destroyItem(QTreeWidgetItem* item);
};

// The import report: the failed paths, then those already present.
void showAfterLoadMessage(QWidget* parent, QStringList& failed, QStringList& existing);
// The texts of that report; empty when there is nothing to report.
QString AfterLoadMessageText(const QStringList& failed, const QStringList& existing);
