#pragma once
// The language settings dialog: choosing a language shows it at once in
// every open window; OK keeps it (configuration key LastLanguage), Cancel
// brings the first one back.
#include <QDialog>

class QComboBox;
class QImageButton;
class QLabel;

class Ui_Settings {
 public:
  QImageButton* cancelBtn = nullptr;
  QLabel* label = nullptr;
  QImageButton* okBtn = nullptr;
  QComboBox* langCombobox = nullptr;
  void setupUi(QDialog* dialog);
};

class Settings : public QDialog {
  Q_OBJECT

 public:
  explicit Settings(QWidget* parent = nullptr);
  ~Settings() override;

  void UpdateUiText();
  Ui_Settings ui;

 public slots:
  void on_langCombobox_currentIndexChanged(int index);
  void on_okBtn_clicked();
  void on_cancelBtn_clicked();

 protected:
  // Does nothing: the dialog keeps the place it was given.
  void showEvent(QShowEvent* event) override;

 private:
  int m_initialIndex = -1;
  bool m_filling = true;
};
