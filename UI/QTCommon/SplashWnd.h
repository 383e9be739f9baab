#pragma once
// The splash window shown at start-up, which serves later as the About box:
// the splash picture, the version, the home and support links and the
// copyright line.
#include <QSplashScreen>

class QLabel;
class QHTMLLabel;

class Ui_splashWnd {
 public:
  QHTMLLabel* homeLabel;
  QLabel* labelCopyright;
  QHTMLLabel* labelEmail;
  QLabel* versionLabel;
  QLabel* labelTitel;

  void setupUi(QWidget* splashWnd);
};

class CSplashWnd : public QSplashScreen {
  Q_OBJECT

 public:
  // A null image is "images/splash.jpg"; both are under the application folder.
  CSplashWnd(QWidget* parent, const char* image);
  ~CSplashWnd() override;

  // Application-modal, then shown: the About box.
  void activateWindow();

  Ui_splashWnd ui;
};
