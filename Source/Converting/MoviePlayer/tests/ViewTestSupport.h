#pragma once
// GL view tests: pictures of flat colours and stripes, a parent window, and
// the view's surface for input.
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <vector>

#include "GLThreadImageView.h"
#include "GuiTestSupport.h"

namespace viewtest {

struct Yuv {
  uint8_t y, u, v;
};
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};

// A tightly packed 4:2:0 picture.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v;
  YUVImage image{};

  Picture(int w, int h) : width(w), height(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size()) {
    image.pY = y.data(), image.pU = u.data(), image.pV = v.data();
    image.nWidth = w, image.nHeight = h, image.nPitchY = w, image.nPitchU = image.nPitchV = w / 2;
  }
  void Fill(int x0, int y0, int x1, int y1, Yuv c) {
    for (int r = y0; r < y1; ++r)
      for (int x = x0; x < x1; ++x) {
        y[size_t(r) * width + x] = c.y;
        u[size_t(r / 2) * (width / 2) + x / 2] = c.u;
        v[size_t(r / 2) * (width / 2) + x / 2] = c.v;
      }
  }
};

// Left half red, right half blue.
inline Picture RedBlue(int w, int h) {
  Picture p(w, h);
  p.Fill(0, 0, w / 2, h, kRed);
  p.Fill(w / 2, 0, w, h, kBlue);
  return p;
}

// A shown top-level window of this size.
inline QWidget* MakeParent(int w, int h) {
  auto* parent = new QWidget;
  parent->setAttribute(Qt::WA_DontShowOnScreen, false);
  parent->setGeometry(40, 40, w, h);
  parent->show();
  mvgui::WaitFor([parent] { return parent->windowHandle() && parent->windowHandle()->isExposed(); });
  return parent;
}

inline GLThreadImageView* AsGL(IYv12View* view) { return dynamic_cast<GLThreadImageView*>(view); }

inline void WaitExposed(IYv12View* view) {
  GLThreadImageView* gl = AsGL(view);
  mvgui::WaitFor([gl] { return gl->IsSurfaceExposed(); });
  view->Update();
}

}  // namespace viewtest
