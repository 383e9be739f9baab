#include "Startup.h"

#include <QIcon>
#include <QPixmap>

#include <clocale>
#include <vector>

#include "AppLog.h"
#include "Config/ConfigApi.h"
#include "DecodeFront/DecodeFront.h"
#include "EventApplication.h"
#include "LogClient.h"
#include "MainApp.h"
#include "QuitSignals.h"

namespace {

// The configuration folder: Preferences, then "Velquor", then "Morvanta".
QString ConfigFolder() {
  std::vector<wchar_t> path(4096, 0);
  sysGetConfigurePathW(path.data(), int(path.size()), L"Velquor", L"Morvanta");
  return QString::fromWCharArray(path.data());
}

std::wstring Wide(const QString& text) { return text.toStdWString(); }

}  // namespace

QString StartupLanguageName() {
  const wchar_t* name = gGetConfigStrPtr(L"LastLanguage");
  if (!name || !name[0]) return QStringLiteral("English");
  return QString::fromWCharArray(name);
}

void SetStartupWindowIcon() {
  QPixmap pixmap("images/Icon.png");
  QApplication::setWindowIcon(QIcon(pixmap));
}

int MorvantaMain(int argc, char** argv) {
  setlocale(LC_CTYPE, "C.UTF-8");
  CEventApplication app(argc, argv);
  // Qt adopts the user's locale; numbers stay in the C locale.
  setlocale(LC_NUMERIC, "C");
  QuitSignals quitSignals;

  const QString configFolder = ConfigFolder();
  LogInit(Wide(configFolder + "/Morvanta.log").c_str(), 1, 0, 0);
  // Product identity ("MorvantaProductMac.sys"): not built yet.
  InitGlobalConfig(Wide(configFolder + "/Morvanta.xml").c_str(), L"Configures", L"1.0", 0);
  // Message-box skin from AppFolder() + "images/...": not built yet.
  // Languages ("Languages/*.xml"): the name is chosen; loading is not built yet.
  const QString language = StartupLanguageName();
  (void)language;
  // Version of the product identity and the splash: not built yet.
  // Encoder plug-ins (EWInitPlugins): not built yet.
  DecLibInit(0);
  SetStartupWindowIcon();

  CMainApp* mainWindow = new CMainApp(nullptr);
  mainWindow->show();
  // The splash would be told to finish with the main window here.

  const int result = QApplication::exec();

  delete mainWindow;
  // Output profiles (PFMUninit): not built yet.
  DecLibRelease();
  // Encoder plug-ins (EWUninitPlugins): not built yet.
  LogUninit();
  dyLogUninit();
  ShutdownGlobalConfig();
  return result;
}
