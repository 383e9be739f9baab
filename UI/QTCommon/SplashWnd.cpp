#include "SplashWnd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>

#include "DropTargets.h"
#include "ProductInfo.h"
#include "SkinHelpers.h"
#include "Translate.h"
#include "WidgetHelpers.h"

namespace {

const char kParagraphHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
    "<html><head><meta name=\"qrichtext\" content=\"1\" /></head>"
    "<body style=\" font-size:13px; font-weight:400; font-style:normal;\">"
    "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
    "text-indent:0px;\">";

QString LinkParagraph(const QString& caption, const QString& link, const QString& shown) {
  return QString(kParagraphHead) + caption + "<a href=\"" + link.toHtmlEscaped() +
         "\"><span style=\" text-decoration: underline; color:#0000ff;\">" + shown.toHtmlEscaped() +
         "</span></a></p></body></html>";
}

}  // namespace

void Ui_splashWnd::setupUi(QWidget* splashWnd) {
  splashWnd->setObjectName("splashWnd");
  splashWnd->resize(480, 300);
  QFont font("Arial");
  splashWnd->setFont(font);

  homeLabel = new QHTMLLabel(splashWnd);
  homeLabel->setObjectName("homeLabel");
  homeLabel->setGeometry(40, 190, 431, 30);
  QFont small("Arial", 9);
  homeLabel->setFont(small);
  homeLabel->setAutoFillBackground(false);
  homeLabel->setStyleSheet(QString());

  labelCopyright = new QLabel(splashWnd);
  labelCopyright->setObjectName("labelCopyright");
  labelCopyright->setGeometry(40, 260, 428, 30);
  labelCopyright->setFont(QFont("Arial", 10));

  labelEmail = new QHTMLLabel(splashWnd);
  labelEmail->setObjectName("labelEmail");
  labelEmail->setGeometry(40, 225, 431, 30);

  versionLabel = new QLabel(splashWnd);
  versionLabel->setObjectName("versionLabel");
  versionLabel->setGeometry(280, 110, 191, 21);
  versionLabel->setLayoutDirection(Qt::LeftToRight);
  versionLabel->setText("1.0.0.11");

  labelTitel = new QLabel(splashWnd);
  labelTitel->setObjectName("labelTitel");
  labelTitel->setGeometry(40, 40, 411, 91);
  QFont title("Arial", 31);
  title.setWeight(QFont::Bold);
  labelTitel->setFont(title);
  QPalette palette = labelTitel->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, Qt::white);
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(0x76, 0x74, 0x6C));
  labelTitel->setPalette(palette);
}

// Qt 6 splash screens take no parent widget: the parent only centres it.
CSplashWnd::CSplashWnd(QWidget* parent, const char* image) : QSplashScreen(QPixmap(), Qt::WindowFlags()) {
  ui.setupUi(this);
  const QString name = image ? QString::fromUtf8(image) : QStringLiteral("images/splash.jpg");
  QString folder = GetSkinDir();
  if (folder.endsWith('/')) folder.chop(1);
  // Both outcomes of MainProduct show the same window.
  if (gProductData.MainProduct) {
    setPixmap(QPixmap(folder + "/" + name));
    ui.labelTitel->hide();
  } else {
    setPixmap(QPixmap(folder + "/" + name));
    ui.labelTitel->hide();
  }
  const PRODUCT_DATA& d = gProductData;
  const QString query = "?pid=" + d.ID + "&ver=" + d.Version;
  const QString support = d.SupportPage + query;
  const QString home = d.HomePage + "/" + query;

  char version[128] = {0};
  GetProductVersion(QCoreApplication::applicationFilePath().toUtf8().constData(), version);
  ui.versionLabel->move(300, 46);
  ui.versionLabel->setText(QString::fromUtf8(version));

  ui.homeLabel->setText(LinkParagraph(ML(L"home_page_"), home, d.HomePage));
  ui.homeLabel->setToolTip(ML(L"home page tip"));
  ui.labelCopyright->setText(QString(kParagraphHead) + ML(L"copyright") + "</span></p></body></html>");
  ui.labelEmail->setText(LinkParagraph(ML(L"Support_"), support, d.SupportPage));
  CenterToWindow(parent, this);
}

CSplashWnd::~CSplashWnd() = default;

void CSplashWnd::activateWindow() {
  setWindowModality(Qt::ApplicationModal);
  show();
}
