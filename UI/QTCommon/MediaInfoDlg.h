/*
 * Declares the media information dialog and its hand-built form; before showing it, the owner sets
 * the public file list, any pre-fetched information and the starting index.
 */
#pragma once
// What the media information of a file says (general data, then each video
// and audio stream of its first program), in a tree.
#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QImageButton;
class QImagePanel;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
struct MEDIA_FILE_INFO;
struct StreamInfo;

class Ui_MediaInfoDlg {
 public:
  QTreeWidget* infoList;
  QLabel* label;
  QComboBox* fileBox;
  QImageButton* okBtn;

  void setupUi(QDialog* dialog);
};

class CMediaInfoDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMediaInfoDlg(QWidget* parent = nullptr);
  ~CMediaInfoDlg() override;

  bool ShowMeidaInfo(QString path, MEDIA_FILE_INFO* information);

  QStringList m_strFiles;
  // Parallel to m_strFiles; null entries are fetched when selected.
  QList<MEDIA_FILE_INFO*> m_pInfos;
  // Index of the file selected at the first show.
  int m_nCurrent = 0;
  // Parallel to m_pInfos; true where the dialog fetched the entry and must release it.
  QList<bool> m_bOwned;
  QImagePanel* m_pBkPanel;
  Ui_MediaInfoDlg ui;

 public slots:
  void on_fileBox_currentIndexChanged(int index);
  void on_okBtn_clicked();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddGeneral(QTreeWidgetItem* branch, const QString& path, const MEDIA_FILE_INFO* info);
  void AddVideo(QTreeWidgetItem* branch, const StreamInfo& stream);
  void AddAudio(QTreeWidgetItem* branch, const StreamInfo& stream);

  bool m_bFilled = false;
};
