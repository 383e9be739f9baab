#include "Startup.h"

#include <QIcon>
#include <QPixmap>

#include <clocale>
#include <cstring>
#include <vector>

#include "AppFolder.h"
#include "AppLog.h"
#include "BmpMessageBox.h"
#include "Config/ConfigApi.h"
#include "DecodeFront/DecodeFront.h"
#include "EncoderHost.h"
#include "EventApplication.h"
#include "International.h"
#include "LogClient.h"
#include "ProductInfo.h"
#include "Profiles.h"
#include "QuitSignals.h"
#include "SplashWnd.h"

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

void LoadMessageBoxSkin(const QString& app) {
  SetBMpMsgBoxSkin(app + "images/bk_g.png", IMAGE_FILL_NONE, app + "images/Icon.png",
                   app + "images/buttons/Child_btn_Normal.png", app + "images/buttons/Child_btn_Down.png",
                   app + "images/buttons/Child_btn_Hover.png", app + "images/buttons/Child_btn_Disable.png",
                   app + "images/MsgIcon_Info.png", app + "images/MsgIcon_Help.png",
                   app + "images/MsgIcon_Warning.png", app + "images/MsgIcon_Error.png");
  SetBMpMsgBoxBtnTextColor(0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000);
}

void StartLanguages() {
  MLInit(L"Languages/*.xml");
  MLLoadLanguageResByName(Wide(StartupLanguageName()).c_str());
}

void SetStartupWindowIcon() {
  QPixmap pixmap("images/Icon.png");
  QApplication::setWindowIcon(QIcon(pixmap));
}

int MorvantaMain(int argc, char** argv, MainWindowMaker make) {
  setlocale(LC_CTYPE, "C.UTF-8");
  CEventApplication app(argc, argv);
  // Qt adopts the user's locale; numbers stay in the C locale.
  setlocale(LC_NUMERIC, "C");
  QuitSignals quitSignals;

  const QString configFolder = ConfigFolder();
  LogInit(Wide(configFolder + "/Morvanta.log").c_str(), 1, 0, 0);
  LoadProcuctInfo(L"MorvantaProductMac.sys");
  InitGlobalConfig(Wide(configFolder + "/Morvanta.xml").c_str(), L"Configures", L"1.0", 0);
  LoadMessageBoxSkin(AppFolder());
  StartLanguages();
  char version[16] = {0};
  GetProductVersion(QCoreApplication::applicationFilePath().toUtf8().constData(), version);
  gProductData.Version = QString::fromUtf8(version, int(strnlen(version, sizeof(version))));
  CSplashWnd splash(nullptr, nullptr);
  splash.show();
  QCoreApplication::processEvents();
  EWInitPlugins();
  DecLibInit(0);
  SetStartupWindowIcon();

  QWidget* mainWindow = make();
  mainWindow->show();
  splash.finish(mainWindow);

  // A quit signal taken while the splash painted came before the loop ran.
  const int result = quitSignals.quitRequested() ? 0 : QApplication::exec();

  delete mainWindow;
  PFMUninit();
  DecLibRelease();
  EWUninitPlugins();
  LogUninit();
  dyLogUninit();
  ShutdownGlobalConfig();
  return result;
}
