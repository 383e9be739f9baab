/*
 * Hosts an OpenGL QWindow inside a widget container and turns its Qt events into numbered messages
 * sent through ProcessWindowMessage. CViewWindow catches resize, expose and mouse events and calls
 * back into its owning view through Dispatch or OnPress. OnPress keeps the last press time, read
 * from m_clock, so it can tell single presses from double presses. Create must run before the
 * surface's events, cursor or geometry calls do anything. Destroy (also run by the destructor)
 * drops the container and the surface.
 */
#include "SubView.h"

#include <QCursor>
#include <QExposeEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWindow>

#include <chrono>

// The OpenGL surface; it forwards its events to the view that owns it.
class CViewWindow : public QWindow {
 public:
  explicit CViewWindow(L32SubView* owner) : m_owner(owner) { setSurfaceType(QSurface::OpenGLSurface); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSize s = size();
    // Height in the high 16 bits, width in the low 16: a 640 x 480 window gives (480 << 16) | 640.
    m_owner->Dispatch(VIEW_WM_SIZE, 0, (uintptr_t(s.height() & 0xFFFF) << 16) | uintptr_t(s.width() & 0xFFFF));
  }
  void exposeEvent(QExposeEvent*) override {
    // Stored before the paint message, so a handler that reads IsSurfaceExposed sees the new
    // state.
    m_owner->m_bExposed.store(isExposed());
    if (isExposed()) m_owner->Dispatch(VIEW_WM_PAINT, 0, 0);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    m_owner->OnPress(p.x(), p.y());
  }
  // A quick second click arrives as a press and a double-click event:
  // only the presses count.
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    m_owner->Dispatch(VIEW_WM_LBUTTONUP, 0, MakePointParam(p.x(), p.y()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    // The held left button turns a move into a drag, so the editing code can tell the two apart.
    const unsigned msg = (e->buttons() & Qt::LeftButton) ? VIEW_WM_MOUSEDRAG : VIEW_WM_MOUSEMOVE;
    m_owner->Dispatch(msg, 0, MakePointParam(p.x(), p.y()));
  }

 private:
  L32SubView* m_owner;
};

Qt::CursorShape GetMacCursor(unsigned id) {
  switch (id) {
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

L32SubView::L32SubView() {
  m_clock = [] {
    using namespace std::chrono;
    // Truncated to 32 bits; OnPress subtracts in uint32_t, so the 200 ms test still holds when the
    // count wraps.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
}

L32SubView::~L32SubView() { Destroy(); }

int L32SubView::ProcessWindowMessage(QWidget*, unsigned, uintptr_t, uintptr_t, unsigned long&, unsigned long) {
  // The base view handles nothing; a derived view overrides this to receive the dispatched
  // messages.
  return 0;
}

QWidget* L32SubView::Create(QWidget* window, const VRECT& rect, unsigned long, unsigned long, unsigned int) {
  // Kept even when null, so a failed Create still leaves m_hWnd cleared.
  m_hWnd = window;
  if (!window) return nullptr;
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setDepthBufferSize(24);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  m_pSurface = new CViewWindow(this);
  m_pSurface->setFormat(format);
  // The container takes ownership of the surface, which is why Destroy deletes only the container.
  QWidget* container = QWidget::createWindowContainer(m_pSurface, window);
  container->setGeometry(rect.x, rect.y, rect.width, rect.height);
  // The surface exists before the render thread makes its context current.
  m_pSurface->resize(rect.width, rect.height);
  m_pSurface->create();
  container->show();
  m_hView = container;
  return container;
}

void L32SubView::Destroy() {
  // The container owns the surface; a parent that went first took both.
  if (m_hView) delete m_hView.data();
  m_hView = nullptr;
  m_pSurface = nullptr;
  m_hWnd = nullptr;
}

void L32SubView::MoveWindow(int x, int y, int w, int h) {
  if (!m_hView) return;
  // A -1 in either size keeps the current size and changes only the position.
  if (w == -1 || h == -1)
    m_hView->move(x, y);
  else
    m_hView->setGeometry(x, y, w, h);
}

// After the container is gone (deleted by Destroy or by its parent, which clears the QPointer),
// this gives null rather than a stale surface.
QWindow* L32SubView::SurfaceWindow() const { return m_hView ? m_pSurface : nullptr; }

void L32SubView::SetViewCursor(unsigned id) {
  if (m_hView && m_pSurface) m_pSurface->setCursor(QCursor(GetMacCursor(id)));
}

void L32SubView::Dispatch(unsigned message, uintptr_t wParam, uintptr_t lParam) {
  unsigned long result = 0;
  // The handler's result is discarded; the message is only a notification.
  ProcessWindowMessage(m_hView, message, wParam, lParam, result, 0);
}

void L32SubView::OnPress(int x, int y) {
  const uint32_t now = m_clock();
  unsigned message = VIEW_WM_LBUTTONDOWN;
  // A zero m_dwLastClick means no pending press. Presses at 1000, 1150 and 1300 ms give down,
  // double-click, down: the double-click resets the stamp, so the third press starts over.
  if (m_dwLastClick != 0 && uint32_t(now - m_dwLastClick) <= 200) {
    message = VIEW_WM_LBUTTONDBLCLK;
    m_dwLastClick = 0;
  } else {
    // A clock reading of 0 is stored as 1, so that 0 keeps meaning "no press".
    m_dwLastClick = now ? now : 1;
  }
  Dispatch(message, 0, MakePointParam(x, y));
}
