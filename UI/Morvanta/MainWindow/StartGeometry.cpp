#include "StartGeometry.h"

QRect MainStartGeometry(QSize screen) {
  const int sw = screen.width(), sh = screen.height();
  int w = kMainMinWidth, h = kMainMinHeight;
  if (sw > 999) {
    if (sw > 1499)
      w = 2 * sw / 3;
    else if (sw > 1199)
      w = 3 * sw / 4;
    else
      w = 5 * sw / 6;
    h = sh * w / sw;
    if (double(h) / double(w) > 0.7501) h = 3 * w / 4;
  }
  return QRect((sw - w) / 2, (sh - h) / 2, w, h);
}
