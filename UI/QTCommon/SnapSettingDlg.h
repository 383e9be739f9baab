#pragma once
// The picture format and the folder for snapshots of the preview player;
// the folder is created before the dialog accepts.
#include <QDialog>

class QComboBox;
class QImageButton;
class QLabel;
class QLineEdit;

class Ui_SnapSettingDlg {
 public:
  QWidget* widget;
  QLabel* label_2;
  QLineEdit* dirEdit;
  QImageButton* browseBtn;
  QLabel* label;
  QComboBox* formatBox;
  QImageButton* okBtn;
  QImageButton* cancelBtn;

  void setupUi(QDialog* dialog);
};

class CSnapSettingDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CSnapSettingDlg(QWidget* parent = nullptr);

  QString m_strSaveDir;
  QString m_strFormat;  // "BMP" or "JPG"
  Ui_SnapSettingDlg ui;

 public slots:
  void on_okBtn_clicked();
  void on_cancelBtn_clicked();
  void on_browseBtn_clicked();

 protected:
  void showEvent(QShowEvent* event) override;
};
