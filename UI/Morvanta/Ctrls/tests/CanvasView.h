#pragma once
// A 720 x 576 menu canvas in a view at scale 1, canvas (0, 0) at the
// viewport's corner, shown, active and painted once; the mouse and the
// keyboard through QTest on the viewport, in canvas coordinates.
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QGraphicsView>
#include <QPixmap>
#include <QTest>

#include "DiagramScene.h"
#include "DocFlags.h"
#include "GuiTestSupport.h"

namespace canvastest {

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

inline QPixmap Filled(int w, int h, QColor color) {
  QPixmap picture(w, h);
  picture.fill(color);
  return picture;
}

class CanvasView {
 public:
  CanvasView() {
    mvgui::App();
    scene.setSceneRect(0, 0, 720, 576);
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setFixedSize(720, 576);
    view.viewport()->setMouseTracking(true);
    view.viewport()->installEventFilter(&counter);
    view.show();
    view.activateWindow();
    (void)QTest::qWaitForWindowActive(&view);
    mvgui::WaitFor([this] { return counter.paints > 0; });
    DVDDocSetModifyFlag(false, false);
  }

  QWidget* vp() { return view.viewport(); }
  QPoint At(QPointF p) { return view.mapFromScene(p); }
  // Paints now, so that selected items lay out their handles.
  void Paint() {
    vp()->repaint();
    QCoreApplication::processEvents();
  }
  void Press(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(vp(), button, {}, At(p));
    held |= button;
  }
  // Delivered at once, with the buttons held (QTest's move goes through the
  // pointer and arrives late).
  void MoveTo(QPointF p) {
    const QPoint local = At(p);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(vp()->mapToGlobal(local)), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(vp(), &move);
  }
  void Release(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(vp(), button, {}, At(p));
    held &= ~Qt::MouseButtons(button);
  }
  void Click(QPointF p) {
    Press(p);
    Release(p);
  }
  void Drag(QPointF from, QPointF to) {
    Press(from);
    MoveTo(to);
    Release(to);
  }

  Qt::MouseButtons held;
  CDiagramScene scene;
  PaintCounter counter;
  QGraphicsView view;
};

}  // namespace canvastest
