#include "Legibility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvgui {
namespace {

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QColor c) {
  return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

// A pixel counts as drawn when it moved this far in some channel.
constexpr int kDrawn = 24;

bool Differs(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) > kDrawn || std::abs(qGreen(a) - qGreen(b)) > kDrawn ||
         std::abs(qBlue(a) - qBlue(b)) > kDrawn;
}

}  // namespace

double ContrastRatio(QColor a, QColor b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

double TextContrast(const QImage& withText, const QImage& withoutText) {
  const QImage a = withText.convertToFormat(QImage::Format_RGB32);
  const QImage b = withoutText.convertToFormat(QImage::Format_RGB32);
  if (a.size() != b.size()) return 0;
  QColor text;
  double best = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!Differs(a.pixel(x, y), b.pixel(x, y))) continue;
      const double c = ContrastRatio(QColor(a.pixel(x, y)), QColor(b.pixel(x, y)));
      if (c > best) {
        best = c;
        text = QColor(a.pixel(x, y));
      }
    }
  }
  if (best == 0) return 0;
  double worst = best;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (Differs(a.pixel(x, y), b.pixel(x, y))) worst = std::min(worst, ContrastRatio(text, QColor(b.pixel(x, y))));
    }
  }
  return worst;
}

}  // namespace mvgui
