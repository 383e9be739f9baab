#include "Settings.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>

#include "Config/ConfigApi.h"
#include "International.h"
#include "QImageButton.h"
#include "SkinHelpers.h"
#include "Translate.h"
#include "WideText.h"
#include "WidgetHelpers.h"

namespace {

void UpdateSettingsText(void* data) {
  if (data) static_cast<Settings*>(data)->UpdateUiText();
}

}  // namespace

void Ui_Settings::setupUi(QDialog* dialog) {
  dialog->setObjectName("Settings");
  dialog->resize(390, 175);
  dialog->setWindowTitle("Options");
  cancelBtn = new QImageButton(dialog);
  cancelBtn->setObjectName("cancelBtn");
  cancelBtn->setGeometry(272, 110, 69, 26);
  cancelBtn->setFont(QFont("Arial"));
  cancelBtn->setText("Cancel");
  label = new QLabel(dialog);
  label->setObjectName("label");
  label->setGeometry(10, 40, 91, 20);
  QFont labelFont("Arial", 9);
  labelFont.setWeight(QFont::Normal);
  label->setFont(labelFont);
  label->setStyleSheet("font: 9pt \"Arial\";");
  label->setText("Language:");
  okBtn = new QImageButton(dialog);
  okBtn->setObjectName("okBtn");
  okBtn->setGeometry(200, 110, 69, 26);
  okBtn->setFont(QFont("Arial", 7));
  okBtn->setText("OK");
  langCombobox = new QComboBox(dialog);
  langCombobox->setObjectName("langCombobox");
  langCombobox->setGeometry(120, 40, 241, 24);
  QMetaObject::connectSlotsByName(dialog);
}

Settings::Settings(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  m_initialIndex = MLGetCurrentLanguageIndex();
  const int count = MLGetLanguageCount();
  for (int i = 0; i < count; ++i) ui.langCombobox->addItem(WideToQString(MLGetLanguageName(i)));
  ui.langCombobox->setCurrentIndex(m_initialIndex);
  SetWidgetImage(this, GetSkinDir() + "images/bk_g.png", 0);
  const QString buttons = GetSkinDir() + "images/buttons/";
  for (QImageButton* button : {ui.okBtn, ui.cancelBtn}) {
    button->setImages(buttons + "Child_btn_Normal.png", buttons + "Child_btn_Down.png",
                      buttons + "Child_btn_Hover.png", QString(), false, true);
    button->setTextColor(0xFFE0E0E0, 0x0FFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
  }
  QFont bold = ui.okBtn->font();
  bold.setWeight(QFont::Bold);
  ui.okBtn->setFont(bold);
  ui.cancelBtn->setFont(bold);
  setFixedSize(390, 168);
  MLRegister(UpdateSettingsText, this);
  UpdateUiText();
  m_filling = false;
}

Settings::~Settings() { MLUnregister(UpdateSettingsText); }

void Settings::UpdateUiText() {
  setWindowTitle(ML(L"Settings"));
  ui.cancelBtn->setText(ML(L"Cancel"));
  ui.label->setText(ML(L"Language_Label"));
  ui.okBtn->setText(ML(L"OK"));
}

void Settings::on_langCombobox_currentIndexChanged(int index) {
  if (m_filling) return;
  MLLoadLanguageRes(index);
  MLUpdate();
}

void Settings::on_okBtn_clicked() {
  gSetConfigStr(L"LastLanguage", MLGetLanguageName(MLGetCurrentLanguageIndex()));
  gConfigFlush();
  accept();
}

void Settings::on_cancelBtn_clicked() {
  if (m_initialIndex >= 0) {
    MLLoadLanguageRes(m_initialIndex);
    MLUpdate();
  }
  reject();
}

void Settings::showEvent(QShowEvent*) {}
