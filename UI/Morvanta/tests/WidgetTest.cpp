// Widget backgrounds by pixel probes on the screen, and the start-up helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <unistd.h>

#include <string>

#include "AppFolder.h"
#include "Config/ConfigApi.h"
#include "GuiTestSupport.h"
#include "Startup.h"
#include "TestFiles.h"
#include "WidgetHelpers.h"

namespace {

// Three colours that differ strongly in each channel, so the probes can tell them apart.
const QColor kRed(220, 20, 20);
const QColor kBlue(20, 20, 220);
const QColor kGreen(20, 200, 20);

// 20 x 10: the left half red, the right half blue.
QString MakeHalvesImage() {
  // RGB32, so the file has no transparency of its own; the two halves are 10 x 10 each.
  QImage image(20, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 10, 10, kRed);
  painter.fillRect(10, 0, 10, 10, kBlue);
  // Ends the painting before the image is saved.
  painter.end();
  // Each call writes into its own new temporary folder.
  const QString path = QString::fromStdString(mvtest::MakeTempDir("img")) + "/halves.png";
  EXPECT_TRUE(image.save(path));
  return path;
}

// A pixel to check, in the panel's coordinates; the panel's offset of 20 is added when the
// screenshot is read.
struct Probe {
  int x;
  int y;
  QColor expected;
};

struct ImageModeCase {
  unsigned long mode;
  std::vector<Probe> probes;
};

// The 100 x 40 panel sits on a green parent; transparent parts show green.
const ImageModeCase kImageModes[] = {
    {0, {{5, 5, kRed}, {15, 5, kBlue}, {25, 5, kRed}, {35, 15, kBlue}, {85, 35, kRed}}},
    {1, {{5, 20, kGreen}, {12, 20, kRed}, {45, 5, kRed}, {55, 35, kBlue}, {88, 20, kBlue}, {95, 20, kGreen}}},
    {2, {{2, 2, kRed}, {45, 38, kRed}, {55, 2, kBlue}, {97, 38, kBlue}}},
};

// The probes pin down the three modes. Mode 0 tiles the 20 x 10 image: red again at x 25, blue at
// 35, and row 15 is row 5 of the next tile. Mode 1 scales it to 80 x 40, centred, with 10-pixel
// green bands at each side. Mode 2 stretches it over all 100 x 40.
TEST(WidgetImage, ModesByPixelProbes) {
  mvgui::App();
  const QString file = MakeHalvesImage();
  for (const ImageModeCase& c : kImageModes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    QWidget window;
    window.resize(140, 80);
    // The window is filled green so that any part of the panel left unpainted shows green.
    SetWidgetColor(&window, kGreen);
    QWidget panel(&window);
    panel.setGeometry(20, 20, 100, 40);
    // 1 means the image loaded; the call also turns on the panel's automatic background fill.
    EXPECT_EQ(SetWidgetImage(&panel, file, c.mode), 1);
    EXPECT_TRUE(panel.autoFillBackground());
    const QImage shot = mvgui::Screenshot(&window, QString("widget-image-mode%1").arg(c.mode));
    ASSERT_EQ(shot.size(), window.size());
    for (const Probe& p : c.probes) {
      const QColor actual = shot.pixelColor(20 + p.x, 20 + p.y);
      EXPECT_TRUE(mvgui::Near(actual, p.expected))
          << "at " << p.x << "," << p.y << ": " << actual.name().toStdString() << " expected "
          << p.expected.name().toStdString();
    }
    // A window pixel outside the panel stays green, so the panel's background does not spill over.
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(5, 5), kGreen));
  }
}

// A file that fails to load returns 0 and leaves automatic fill off; mode 3, outside the probed
// modes, still returns 1 for a loadable file.
TEST(WidgetImage, MissingFileGivesZeroAndOtherModesOnlyFill) {
  mvgui::App();
  QWidget panel;
  EXPECT_EQ(SetWidgetImage(&panel, "/no/such/image.png", 0), 0);
  EXPECT_FALSE(panel.autoFillBackground());
  EXPECT_EQ(SetWidgetImage(&panel, MakeHalvesImage(), 3), 1);
  EXPECT_TRUE(panel.autoFillBackground());
}

TEST(WidgetColor, ArgbValueFillsTheBackground) {
  mvgui::App();
  QWidget window;
  window.resize(60, 40);
  // The value is read as ARGB, alpha 0xFF with red, green and blue 0x14, 0x28 and 0xDC, as the
  // probe expects.
  SetWidgetColor(&window, 0xFF1428DCu);
  const QImage shot = mvgui::Screenshot(&window, "widget-color");
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(30, 20), QColor(0x14, 0x28, 0xDC)));
}

// Debian's image plug-ins stand in for a static JPEG plug-in.
TEST(Startup, JpegImagesLoad) {
  // JPEG is lossy, so the centre pixel is compared with 12 passed to mvgui::Near.
  mvgui::App();
  const QString path = QString::fromStdString(mvtest::MakeTempDir("jpeg")) + "/splash.jpg";
  QImage image(64, 32, QImage::Format_RGB32);
  image.fill(kBlue);
  ASSERT_TRUE(image.save(path, "JPG"));
  QImage loaded;
  ASSERT_TRUE(loaded.load(path));
  EXPECT_EQ(loaded.size(), QSize(64, 32));
  EXPECT_TRUE(mvgui::Near(loaded.pixelColor(32, 16), kBlue, 12));
}

// Changes the process's working folder for its lifetime and restores the previous one when
// destroyed; QDir::currentPath sees the chdir, so the two agree.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : m_old(QDir::currentPath()) { EXPECT_EQ(chdir(dir.c_str()), 0); }
  ~InFolder() { QDir::setCurrent(m_old); }

 private:
  QString m_old;
};

// SetStartupWindowIcon reads images/Icon.png relative to the working folder.
TEST(Startup, WindowIconComesFromTheWorkingFolder) {
  mvgui::App();
  const std::string withIcon = mvtest::MakeTempDir("icon");
  QDir().mkpath(QString::fromStdString(withIcon) + "/images");
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(kBlue);
  ASSERT_TRUE(icon.save(QString::fromStdString(withIcon) + "/images/Icon.png"));
  {
    InFolder in(withIcon);
    SetStartupWindowIcon();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
  }
  {
    // The application folder has no say: elsewhere there is no icon.
    InFolder in(mvtest::MakeTempDir("noicon"));
    // Because an icon was set just before, a null icon here shows that the call replaces the
    // earlier icon rather than keeping it.
    SetStartupWindowIcon();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
  }
}

// Needs InitGlobalConfig to succeed first. An empty or absent LastLanguage yields "English", a
// non-empty value is returned as given, and with the store shut down the answer is English again.
TEST(Startup, LanguageIsEnglishUnlessLastLanguageNamesOne) {
  const std::wstring file = QString::fromStdString(mvtest::MakeTempDir("cfg") + "/Morvanta.xml").toStdWString();
  ASSERT_EQ(InitGlobalConfig(file.c_str(), L"Configures", L"1.0", 0), 1);
  EXPECT_EQ(StartupLanguageName(), "English");
  gSetConfigStr(L"LastLanguage", L"");
  EXPECT_EQ(StartupLanguageName(), "English");
  gSetConfigStr(L"LastLanguage", L"Fran\u00e7ais");
  EXPECT_EQ(StartupLanguageName(), QString::fromUtf8("Fran\u00e7ais"));
  ShutdownGlobalConfig();
  EXPECT_EQ(StartupLanguageName(), "English");  // no store
}

// AppFolder must be the built folder with a trailing "/".
TEST(Startup, ApplicationFolderIsTheBuiltOne) {
  EXPECT_EQ(AppFolder(), QString::fromStdString(mvtest::AppDir()) + "/");
}

}  // namespace
