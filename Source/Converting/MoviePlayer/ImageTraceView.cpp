/*
 * Hosts one GL view in a top-level window and keeps the view filling it. TraceWindow turns each
 * resize into message 5, with the size packed into lParam, and passes it to ProcessWindowMessage.
 * ProcessWindowMessage unpacks the size and moves the inner view to cover the window. Pictures go
 * straight to the inner view.
 */
#include "ImageTraceView.h"

#include <QResizeEvent>

#include "GLThreadImageView.h"

namespace {

class TraceWindow : public QWidget {
 public:
  explicit TraceWindow(ImageTraceView* owner) : m_owner(owner) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    unsigned long result = 0;
    const QSize s = e->size();
    // Height goes in the high 16 bits and width in the low 16 bits, so 640x480 gives
    // (480<<16)|640; sizes above 65535 wrap.
    m_owner->ProcessWindowMessage(this, 5, 0, (uintptr_t(s.height() & 0xFFFF) << 16) | uintptr_t(s.width() & 0xFFFF),
                                  result, 0);
  }

 private:
  ImageTraceView* m_owner;
};

}  // namespace

ImageTraceView::ImageTraceView() : m_pView(MakeYv12View()) {}

ImageTraceView::~ImageTraceView() {
  m_pView.reset();  // its render thread ends first
  delete m_hWnd;
  m_hWnd = nullptr;
}

int ImageTraceView::Create(WindowRef, const VRECT& rect, unsigned long, unsigned long) {
  m_rcView = rect;
  auto* window = new TraceWindow(this);
  window->setGeometry(rect.x, rect.y, rect.width, rect.height);
  m_hWnd = window;
  window->show();
  // The view is sized from the window after setGeometry, at the window's origin.
  m_pView->Create(window, VRECT{0, 0, window->width(), window->height()}, 0, 0);
  return 1;
}

int ImageTraceView::ProcessWindowMessage(QWidget*, unsigned message, uintptr_t, uintptr_t lParam,
                                         unsigned long& result, unsigned long mapId) {
  // Any other message or map is left unhandled and returns 0.
  if (mapId != 0 || message != 5) return 0;
  // Only a GLThreadImageView can be moved; any other view is left at its size, but the message
  // still counts as handled.
  if (auto* view = dynamic_cast<GLThreadImageView*>(m_pView.get()))
    view->MoveWindow(0, 0, int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
  result = 0;
  return 1;
}

int ImageTraceView::ShowYV12Image(tagBITMAPINFO* header, unsigned char* bits) {
  return m_pView->ShowYV12Image(header, bits);
}

int ImageTraceView::ShowYUVImage(const YUVImage* picture) { return m_pView->ShowYUVImage(picture); }
