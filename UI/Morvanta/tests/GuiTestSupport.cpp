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

QImage Screenshot(QWidget* widget, const QString& name) {
  widget->show();
  widget->raise();
  WaitFor([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); });
  // Let the first paint reach the server.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  QScreen* screen = widget->screen();
  if (!screen) return QImage();
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  QImage shot = screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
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
