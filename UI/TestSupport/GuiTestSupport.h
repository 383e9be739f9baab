#pragma once
// For the window tests: one application object for the whole
// run (made before the first test, deleted after the last) and screenshots
// under <build>/test-artifacts/<program>/.
#include <QColor>
#include <QImage>
#include <QString>

class CEventApplication;
class QWidget;

namespace mvgui {

// The run's application object (a CEventApplication).
CEventApplication* App();

// Processes events until done() or about 20 s have passed; done()'s result.
template <typename Done>
bool WaitFor(Done done);
bool WaitForImpl(bool (*poll)(void*), void* context);

// Shows the widget, waits until it is exposed, grabs its window from the
// screen and saves it as <name>.png in the artifact folder.
QImage Screenshot(QWidget* widget, const QString& name, bool waitForPaint = true);

// Whether each channel of the colour differs by at most tolerance.
bool Near(QColor actual, QColor expected, int tolerance = 8);

template <typename Done>
bool WaitFor(Done done) {
  return WaitForImpl([](void* c) { return (*static_cast<Done*>(c))(); }, &done);
}

}  // namespace mvgui
