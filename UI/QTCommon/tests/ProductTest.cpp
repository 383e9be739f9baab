// The product identity readers and the splash window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <dirent.h>

#include "DropTargets.h"
#include "GuiTestSupport.h"
#include "ProductInfo.h"
#include "SplashWnd.h"
#include "TestFiles.h"

namespace {

const char kFullSource[] =
    "ID\tT-77\nCompanyName\tVelquor\nName\tMorvanta\nFullName\tVelquor Morvanta\nSales\tShop\nFormats\tDVD\n"
    "Links/HomePage\thttps://example.org/home\nLinks/ProductPage\thttps://example.org/product\n"
    "Links/OrderPage\thttps://example.org/order\nLinks/SupportPage\thttps://example.org/support\n"
    "Links/SurveyPage\thttps://example.org/survey\nLinks/ServiceMail\tmail@example.org\n"
    "Links/HelpPage\thttps://example.org/help\nNoCss\t3\nAgent\t4\nMainProduct\t1\n";

// A product file made by the tool from source; its name relative to the
// application folder.
std::wstring MakeProduct(const std::string& source) {
  const std::string dir = mvtest::MakeTempDir("product");
  std::ofstream(dir + "/source.txt") << source;
  const std::string out = dir + "/product.sys";
  EXPECT_EQ(mvtest::RunProgram({getenv("MV_TEXTSCRAMBLE"), "--product", "--out", out, dir + "/source.txt"}), 0);
  return QDir(QString::fromStdString(mvtest::AppDir())).relativeFilePath(QString::fromStdString(out)).toStdWString();
}

int OpenFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(ProductInfo, AFileFromTheToolGivesBackEveryField) {
  gProductData = PRODUCT_DATA();
  ASSERT_EQ(LoadProcuctInfo(MakeProduct(kFullSource).c_str()), 1);
  const PRODUCT_DATA& d = gProductData;
  EXPECT_EQ(d.ID, "T-77");
  EXPECT_EQ(d.CompanyName, "Velquor");
  EXPECT_EQ(d.Name, "Morvanta");
  EXPECT_EQ(d.FullName, "Velquor Morvanta");
  EXPECT_EQ(d.Sales, "Shop");
  EXPECT_EQ(d.Formats, "DVD");
  EXPECT_EQ(d.HomePage, "https://example.org/home");
  EXPECT_EQ(d.ProductPage, "https://example.org/product");
  EXPECT_EQ(d.OrderPage, "https://example.org/order");
  EXPECT_EQ(d.SupportPage, "https://example.org/support");
  EXPECT_EQ(d.SurveyPage, "https://example.org/survey");
  EXPECT_EQ(d.ServiceMail, "mail@example.org");
  EXPECT_EQ(d.HelpPage, "https://example.org/help");
  EXPECT_EQ(d.NoCss, 3u);
  EXPECT_EQ(d.Agent, 4u);
  EXPECT_EQ(d.MainProduct, 1u);
}

TEST(ProductInfo, TheShippedFileHasTheProductsIdentity) {
  gProductData = PRODUCT_DATA();
  ASSERT_EQ(LoadProcuctInfo(L"MorvantaProductMac.sys"), 1);
  EXPECT_EQ(gProductData.CompanyName, "Velquor");
  EXPECT_EQ(gProductData.Name, "Morvanta");
  EXPECT_TRUE(gProductData.HomePage.startsWith("https://example.org/"));
  EXPECT_FALSE(gProductData.ID.isEmpty());
}

TEST(ProductInfo, WithoutAnIdNothingIsReadAndTheFileIsClosed) {
  std::string source = kFullSource;
  source.erase(0, source.find('\n') + 1);
  const std::wstring name = MakeProduct(source);
  gProductData = PRODUCT_DATA();
  const int before = OpenFiles();
  EXPECT_EQ(LoadProcuctInfo(name.c_str()), 0);
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_TRUE(gProductData.CompanyName.isEmpty());
  EXPECT_TRUE(gProductData.HomePage.isEmpty());
  EXPECT_EQ(gProductData.NoCss, 0u);
  EXPECT_EQ(LoadProcuctInfo(L"no/such/product.sys"), 0);
}

TEST(ProductInfo, AMissingOrderPageStaysEmpty) {
  std::string source = kFullSource;
  const size_t at = source.find("Links/OrderPage");
  source.erase(at, source.find('\n', at) + 1 - at);
  gProductData = PRODUCT_DATA();
  ASSERT_EQ(LoadProcuctInfo(MakeProduct(source).c_str()), 1);
  EXPECT_TRUE(gProductData.OrderPage.isEmpty());
  EXPECT_EQ(gProductData.ProductPage, "https://example.org/product");
  EXPECT_EQ(gProductData.SupportPage, "https://example.org/support");
}

struct PlistCase {
  const char* what;
  const char* body;  // null: no file
  int found;
  const char* version;
};

TEST(ProductVersion, InfoPlistAsATable) {
  const PlistCase cases[] = {
      {"boolean first",
       "<plist><dict><key>LSRequiresIPhoneOS</key><true/><key>CFBundleVersion</key><string>1.2.3</string>"
       "</dict></plist>",
       1, "1.2.3"},
      {"long version",
       "<plist><dict><key>CFBundleVersion</key><string>12345678901234567890</string></dict></plist>", 1,
       "123456789012345"},
      {"number value", "<plist><dict><key>CFBundleVersion</key><integer>5</integer></dict></plist>", 0, "keep"},
      {"no key", "<plist><dict><key>CFBundleName</key><string>X</string></dict></plist>", 0, "keep"},
      {"no file", nullptr, 0, "keep"},
  };
  for (const PlistCase& c : cases) {
    const std::string dir = mvtest::MakeTempDir("plist");
    if (c.body) std::ofstream(dir + "/Info.plist") << c.body;
    char out[128] = "keep";
    EXPECT_EQ(GetProductVersion((dir + "/Morvanta").c_str(), out), c.found) << c.what;
    EXPECT_STREQ(out, c.version) << c.what;
  }
  char out[16] = {0};
  EXPECT_EQ(GetProductVersion(nullptr, out), 0);
}

// ---------------------------------------------------------------------------

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void handle(const QUrl& url) { urls.append(url); }
};

class SplashTest : public testing::Test {
 protected:
  void SetUp() override {
    gProductData = PRODUCT_DATA();
    LoadProcuctInfo(L"MorvantaProductMac.sys");
    char version[16] = {0};
    GetProductVersion(QCoreApplication::applicationFilePath().toUtf8().constData(), version);
    gProductData.Version = QString::fromUtf8(version);
  }
};

TEST_F(SplashTest, ShowsThePictureTheVersionAndTheLinks) {
  EXPECT_EQ(gProductData.Version, MV_PROJECT_VERSION);
  CSplashWnd splash(nullptr, nullptr);
  const QImage shot = mvgui::Screenshot(&splash, "splash");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(splash.size(), QSize(480, 300));
  const QImage picture(QString::fromStdString(mvtest::AppDir()) + "/images/splash.jpg");
  ASSERT_EQ(picture.size(), QSize(480, 300));
  for (QPoint p : {QPoint(10, 10), QPoint(470, 20), QPoint(200, 150), QPoint(20, 180)})
    EXPECT_TRUE(mvgui::Near(shot.pixelColor(p), picture.pixelColor(p), 16)) << p.x() << "," << p.y();
  EXPECT_EQ(splash.ui.versionLabel->pos(), QPoint(300, 46));
  EXPECT_EQ(splash.ui.versionLabel->text(), MV_PROJECT_VERSION);
  EXPECT_FALSE(splash.ui.labelTitel->isVisible());
  const QString query = "?pid=" + gProductData.ID + "&ver=" + MV_PROJECT_VERSION;
  EXPECT_TRUE(splash.ui.homeLabel->text().contains(gProductData.HomePage + "/" + query.toHtmlEscaped()));
  EXPECT_TRUE(splash.ui.labelEmail->text().contains(gProductData.SupportPage + query.toHtmlEscaped()));
}

TEST_F(SplashTest, AClickOnTheHomeLinkReachesTheUrlHandler) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "handle");
  CSplashWnd splash(nullptr, nullptr);
  mvgui::Screenshot(&splash, "splash_link");
  QLabel* home = splash.ui.homeLabel;
  for (int x = 2; x < home->width() && catcher.urls.isEmpty(); x += 6) {
    QTest::mouseClick(home, Qt::LeftButton, Qt::NoModifier, QPoint(x, home->height() / 2));
    QCoreApplication::processEvents();
  }
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toString(),
            gProductData.HomePage + "/?pid=" + gProductData.ID + "&ver=" + MV_PROJECT_VERSION);
}

TEST_F(SplashTest, APressClosesIt) {
  CSplashWnd splash(nullptr, nullptr);
  splash.activateWindow();
  EXPECT_EQ(splash.windowModality(), Qt::ApplicationModal);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  QTest::mouseClick(&splash, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(mvgui::WaitFor([&] { return !splash.isVisible(); }));
}

TEST_F(SplashTest, ClosesOnceTheMainWindowShows) {
  CSplashWnd splash(nullptr, nullptr);
  splash.show();
  QCoreApplication::processEvents();
  QWidget window;
  window.resize(300, 200);
  window.show();
  splash.finish(&window);
  EXPECT_TRUE(mvgui::WaitFor([&] { return !splash.isVisible(); }));
}

}  // namespace

#include "ProductTest.moc"
