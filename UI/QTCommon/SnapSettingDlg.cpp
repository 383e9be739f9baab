#include "SnapSettingDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include "BmpMessageBox.h"
#include "QFormat.h"
#include "QImageButton.h"
#include "SkinHelpers.h"
#include "Translate.h"
#include "WidgetHelpers.h"

void Ui_SnapSettingDlg::setupUi(QDialog* dialog) {
  dialog->resize(390, 168);
  dialog->setFont(QFont("Arial"));
  widget = new QWidget(dialog);
  widget->setObjectName("widget");
  widget->setGeometry(0, 0, 391, 171);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  label_2 = new QLabel("Save Directory:", widget);
  label_2->setAlignment(right);
  label_2->setGeometry(9, 35, 111, 20);
  dirEdit = new QLineEdit(widget);
  dirEdit->setObjectName("dirEdit");
  dirEdit->setGeometry(124, 34, 210, 24);
  browseBtn = new QImageButton(widget);
  browseBtn->setObjectName("browseBtn");
  browseBtn->setText("...");
  browseBtn->setGeometry(335, 34, 31, 23);
  label = new QLabel("Format:", widget);
  label->setAlignment(right);
  label->setGeometry(9, 72, 111, 20);
  formatBox = new QComboBox(widget);
  formatBox->setObjectName("formatBox");
  formatBox->setGeometry(123, 72, 247, 24);
  okBtn = new QImageButton(widget);
  okBtn->setObjectName("okBtn");
  okBtn->setText("OK");
  okBtn->setGeometry(210, 120, 69, 26);
  cancelBtn = new QImageButton(widget);
  cancelBtn->setObjectName("cancelBtn");
  cancelBtn->setText("Cancel");
  cancelBtn->setGeometry(285, 120, 69, 26);
  dialog->setWindowTitle("Snap Settings");
  auto* d = static_cast<CSnapSettingDlg*>(dialog);
  QObject::connect(okBtn, &QImageButton::clicked, dialog, [d] { d->on_okBtn_clicked(); });
  QObject::connect(cancelBtn, &QImageButton::clicked, dialog, [d] { d->on_cancelBtn_clicked(); });
  QObject::connect(browseBtn, &QImageButton::clicked, dialog, [d] { d->on_browseBtn_clicked(); });
}

CSnapSettingDlg::CSnapSettingDlg(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  ui.browseBtn->setGeometry(335, 34, 31, 23);
  ui.formatBox->addItem("BMP");
  ui.formatBox->addItem("JPG");
  const QString app = GetSkinDir();
  SetWidgetImage(this, app + "images/bk_g.png", 0);
  const QString b = app + "images/buttons/";
  for (QImageButton* button : {ui.okBtn, ui.cancelBtn})
    button->setImages(b + "Child_btn_Normal.png", b + "Child_btn_Down.png", b + "Child_btn_Hover.png", QString(),
                      false, true);
  ui.browseBtn->setImages(b + "folder_normal.png", b + "folder_down.png", b + "folder_hover.png", QString(), false,
                          true);
  for (QImageButton* button : {ui.okBtn, ui.cancelBtn, ui.browseBtn})
    button->setTextColor(0xFFE0E0E0, 0x0FFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
  setWindowTitle(ML(L"Snap Setting"));
  ui.label->setText(ML(L"Format_"));
  ui.label_2->setText(ML(L"Save Directory_"));
  ui.okBtn->setText(ML(L"OK"));
  ui.cancelBtn->setText(ML(L"Cancel"));
  setFixedSize(390, 168);
}

void CSnapSettingDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui.dirEdit->setText(m_strSaveDir);
  ui.formatBox->setCurrentIndex(ui.formatBox->findText(m_strFormat, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CSnapSettingDlg::on_browseBtn_clicked() {
  const QString dir = QFileDialog::getExistingDirectory(this, QString(), ui.dirEdit->text(),
                                                        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  if (!dir.isEmpty()) ui.dirEdit->setText(dir);
}

void CSnapSettingDlg::on_okBtn_clicked() {
  const QString folder = ui.dirEdit->text();
  if (QDir(folder).mkpath(folder)) {
    m_strFormat = ui.formatBox->currentText();
    m_strSaveDir = folder;
    accept();
    return;
  }
  BmpMessageBox(this, QFORMAT1(ML(L"create directory XX failed"), folder), "Quenbrik", BMP_MSG_OK,
                BMP_MSG_EX_NONE, BMP_ICON_INFO);
  reject();
}

void CSnapSettingDlg::on_cancelBtn_clicked() { reject(); }
