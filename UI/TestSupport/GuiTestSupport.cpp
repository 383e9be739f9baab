#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include "EventApplication.h"

namespace mvgui {
namespace {

int g_argc = 1;
char g_name[] = "morvanta-test";
char* g_argv[] = {g_name, nullptr};
CEventApplication* g_app = nullptr;

class AppEnvironment : public testing::Environment {
 public:
  void SetUp() override { g_app = new CEventApplication(g_argc, g_argv); }
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
  }
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

CEventApplication* App() { return g_app; }

bool WaitForImpl(bool (*poll)(void*), void* context) {
  QElapsedTimer timer;
  timer.start();
  while (!poll(context)) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

namespace {

// Whether the screen shows what the widget paints, within a small tolerance.
bool SameWithin(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (std::abs(qRed(pa[x]) - qRed(pb[x])) > tolerance ||
          std::abs(qGreen(pa[x]) - qGreen(pb[x])) > tolerance ||
          std::abs(qBlue(pa[x]) - qBlue(pb[x])) > tolerance)
        return false;
    }
  }
  return true;
}

}  // namespace

QImage Screenshot(QWidget* widget, const QString& name, bool waitForPaint) {
  widget->show();
  widget->raise();
  WaitFor([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); });
  QScreen* screen = widget->screen();
  if (!screen) return QImage();
  // The paint reaches the server some time after the expose; on a loaded
  // machine that can take long. Grab until the screen shows what the widget
  // paints. Views drawn by other means (OpenGL) pass false and get a grab
  // after a short settling time.
  const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int limitMs = waitForPaint ? 5000 : 100;
  QImage shot;
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents();
    QThread::msleep(20);
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    shot = screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
               .toImage()
               .convertToFormat(QImage::Format_RGB32);
  } while ((!waitForPaint || !SameWithin(shot, painted, 8)) && timer.elapsed() < limitMs);
  const char* dir = getenv("MV_TEST_ARTIFACT_DIR");
  if (dir && dir[0]) {
    QDir().mkpath(QString::fromUtf8(dir));
    shot.save(QString::fromUtf8(dir) + "/" + name + ".png");
  }
  return shot;
}

bool Near(QColor actual, QColor expected, int tolerance) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

}  // namespace mvgui
