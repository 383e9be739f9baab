#pragma once
// The window layer under a GL view: a QWindow (OpenGL surface) in a
// createWindowContainer child of the parent window, whose events become
// the Windows-style messages of ProcessWindowMessage on the GUI thread:
// resize 5, expose 15, move 512 (2768 with the left button held), press 513
// (515 within 200 ms of the last single press), release 514. Points are
// logical pixels from the view's top-left corner, (y << 16) | (x & 0xFFFF).
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>

#include "ImageView.h"

class QWindow;
class CViewWindow;

enum : unsigned {
  VIEW_WM_SIZE = 5,
  VIEW_WM_PAINT = 15,
  VIEW_WM_DISPLAYCHANGE = 126,
  VIEW_WM_MOUSEMOVE = 512,
  VIEW_WM_LBUTTONDOWN = 513,
  VIEW_WM_LBUTTONUP = 514,
  VIEW_WM_LBUTTONDBLCLK = 515,
  VIEW_WM_MOUSEDRAG = 2768,
};

// The hover cursors: 32642 and 32643 diagonal, 32644 horizontal, 32645
// vertical, 32646 four-way; any other id the arrow.
Qt::CursorShape GetMacCursor(unsigned id);

inline uintptr_t MakePointParam(int x, int y) {
  return (uintptr_t(uint32_t(y) & 0xFFFF) << 16) | (uint32_t(x) & 0xFFFF);
}

class L32SubView {
 public:
  L32SubView();
  virtual ~L32SubView();
  L32SubView(const L32SubView&) = delete;
  L32SubView& operator=(const L32SubView&) = delete;

  virtual int ProcessWindowMessage(QWidget* view, unsigned message, uintptr_t wParam, uintptr_t lParam,
                                   unsigned long& result, unsigned long mapId);

  // Makes the surface and its container at rect in the window (GUI thread);
  // the container, or null without a window.
  QWidget* Create(QWidget* window, const VRECT& rect, unsigned long, unsigned long, unsigned int signature);
  void Destroy();
  // w or h of -1 only moves.
  void MoveWindow(int x, int y, int w, int h);

  QWindow* SurfaceWindow() const;
  void SetViewCursor(unsigned id);
  // Whether the surface is exposed (set on the GUI thread).
  bool IsSurfaceExposed() const { return m_bExposed.load(); }

  // Milliseconds of a monotonic clock for the double-click rule; tests
  // replace it.
  std::function<uint32_t()> m_clock;

 protected:
  QWidget* m_hWnd = nullptr;
  QPointer<QWidget> m_hView;
  CViewWindow* m_pSurface = nullptr;
  uint32_t m_dwLastClick = 0;

 private:
  friend class CViewWindow;
  void Dispatch(unsigned message, uintptr_t wParam, uintptr_t lParam);
  void OnPress(int x, int y);

  std::atomic<bool> m_bExposed{false};
};

typedef L32SubView BaseSubView;
