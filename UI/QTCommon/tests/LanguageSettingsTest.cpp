// The language settings dialog with a second language made by the tool,
// and the language start-up picks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Config/ConfigApi.h"
#include "GuiTestSupport.h"
#include "International.h"
#include "LanguageFixtures.h"
#include "QImageButton.h"
#include "Settings.h"
#include "Startup.h"
#include "TestFiles.h"
#include "Translate.h"

namespace {

// Texts for a second language; the dialog tests look for these exact strings after switching to
// it.
const langtest::Texts kTestish = {{"Settings", "Einstellungen"}, {"Language_Label", "Sprache:"},
                                  {"OK", "Jawohl"},              {"Cancel", "Abbrechen"},
                                  {"Yes", "Ja"},                 {"No", "Nein"}};

// An application folder of its own with the program's pictures, its
// languages and a configuration file.
class LanguageSettingsTest : public testing::Test {
 protected:
  // Every test gets its own application folder holding English and Testish.
  void SetUp() override { Use(langtest::MakeAppFolder({{"Testish", kTestish}})); }
  void Use(const std::string& folder) {
    app = folder;
    // The real pictures are linked in, not copied, so that dialogs find their images in the
    // temporary folder.
    std::filesystem::create_symlink(mvtest::AppDir() + "/images", app + "/images");
    setenv("MORVANTA_APP_DIR", app.c_str(), 1);
    OpenConfig();
  }
  // The old configuration is shut down first and a new file in a fresh folder is opened, so each
  // call starts with an empty configuration; the start-up test relies on this for each case.
  void OpenConfig() {
    ShutdownGlobalConfig();
    config = mvtest::MakeTempDir("cfg") + "/Morvanta.xml";
    InitGlobalConfig(langtest::Wide(config).c_str(), L"Configures", L"1.0", 0);
  }
  void TearDown() override {
    ShutdownGlobalConfig();
    setenv("MORVANTA_APP_DIR", saved.c_str(), 1);
  }
  static QString Current() { return QString::fromWCharArray(MLGetLanguageName(MLGetCurrentLanguageIndex())); }

  // Captured when the fixture is constructed, before SetUp points MORVANTA_APP_DIR elsewhere, so
  // TearDown can put it back.
  const std::string saved = mvtest::AppDir();
  std::string app;
  std::string config;
};

// A window that shows one translated text.
struct TextWindow {
  // Registers Update for language changes and calls it once, so the label shows the current text
  // at once; the destructor unregisters so no change reaches a destroyed label.
  TextWindow() {
    MLRegister(Update, this);
    Update(this);
  }
  ~TextWindow() { MLUnregister(Update); }
  static void Update(void* data) { static_cast<TextWindow*>(data)->label.setText(ML(L"Settings")); }
  QLabel label;
};

TEST_F(LanguageSettingsTest, ChoosingRetranslatesAtOnceAndCancelBringsTheFirstBack) {
  StartLanguages();
  ASSERT_EQ(Current(), "English");
  TextWindow window;
  EXPECT_EQ(window.label.text(), "Settings");
  Settings dialog;
  ASSERT_EQ(dialog.ui.langCombobox->count(), 2);
  EXPECT_EQ(dialog.ui.langCombobox->itemText(0), "English");
  EXPECT_EQ(dialog.ui.langCombobox->itemText(1), "Testish");
  EXPECT_EQ(dialog.ui.langCombobox->currentIndex(), 0);
  EXPECT_EQ(dialog.ui.label->text(), "Language:");
  EXPECT_EQ(dialog.size(), QSize(390, 168));
  EXPECT_TRUE(dialog.ui.okBtn->font().bold());
  EXPECT_TRUE(dialog.ui.cancelBtn->font().bold());

  // Picking in the combo box switches the language at once, retranslating both the dialog and
  // other registered windows before OK is pressed.
  dialog.ui.langCombobox->setCurrentIndex(1);
  EXPECT_EQ(Current(), "Testish");
  EXPECT_EQ(window.label.text(), "Einstellungen");
  EXPECT_EQ(dialog.windowTitle(), "Einstellungen");
  EXPECT_EQ(dialog.ui.okBtn->text(), "Jawohl");
  EXPECT_EQ(dialog.ui.label->text(), "Sprache:");
  mvgui::Screenshot(&dialog, "settings_testish");

  // Cancel goes back to the language that was current when the dialog opened.
  dialog.ui.cancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Current(), "English");
  EXPECT_EQ(window.label.text(), "Settings");
  EXPECT_EQ(dialog.windowTitle(), "Settings");
}

TEST_F(LanguageSettingsTest, OkStoresTheLanguageAndWritesTheConfiguration) {
  StartLanguages();
  Settings dialog;
  dialog.ui.langCombobox->setCurrentIndex(1);
  dialog.ui.okBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Current(), "Testish");
  int status = -1;
  // Reads the LastLanguage element of the written configuration with xmllint, which prints it
  // followed by a newline.
  EXPECT_EQ(mvtest::RunAndCapture({"xmllint", "--xpath", "string(/Configures/LastLanguage)", config}, &status),
            "Testish\n");
  EXPECT_EQ(status, 0);
}

struct StartCase {
  const wchar_t* lastLanguage;  // null: no key
  const char* expected;
};

TEST_F(LanguageSettingsTest, StartUpLoadsLastLanguageOrEnglish) {
  // With no key or an empty one, English is loaded; a known name loads that language; an unknown
  // name leaves no language current, so the name is empty.
  for (const StartCase& c : {StartCase{nullptr, "English"}, StartCase{L"", "English"},
                             StartCase{L"Testish", "Testish"}, StartCase{L"Klingon", ""}}) {
    OpenConfig();
    if (c.lastLanguage) gSetConfigStr(L"LastLanguage", c.lastLanguage);
    StartLanguages();
    EXPECT_EQ(Current(), c.expected) << (c.lastLanguage ? QString::fromWCharArray(c.lastLanguage).toStdString() : "none");
  }
}

// With an empty Languages folder no language loads, every text shows its key, and OK still
// accepts.
TEST_F(LanguageSettingsTest, WithoutLanguagesTheListIsEmptyAndTextsShowTheirKeys) {
  const std::string empty = mvtest::MakeTempDir("bare");
  std::filesystem::create_directories(empty + "/Languages");
  Use(empty);
  StartLanguages();
  EXPECT_EQ(MLGetLanguageCount(), 0);
  Settings dialog;
  EXPECT_EQ(dialog.ui.langCombobox->count(), 0);
  EXPECT_EQ(dialog.windowTitle(), "Settings");
  EXPECT_EQ(dialog.ui.label->text(), "Language_Label");
  EXPECT_EQ(dialog.ui.cancelBtn->text(), "Cancel");
  dialog.ui.okBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The tool refuses a language whose text drops a %s of the English text: it exits non-zero, names
// the key, and writes no output file.
TEST(TextScrambleLanguages, ALanguageDroppingAPlaceholderOfTheEnglishTextIsRefused) {
  const std::string dir = mvtest::MakeTempDir("drop");
  const std::string english = langtest::WriteSource(dir, "English", {{"Free", "%s free of %s"}, {"OK", "OK"}});
  const std::string other = langtest::WriteSource(dir, "Other", {{"Free", "%s libre"}, {"OK", "D'accord"}});
  std::string output;
  EXPECT_NE(langtest::RunTool("Other", other, dir + "/Other.xml", english, &output), 0);
  EXPECT_NE(output.find("Free"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(dir + "/Other.xml"));
}

}  // namespace
