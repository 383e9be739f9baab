#include "SkinDraw.h"

#include <QColor>
#include <QPainter>

void CenterRect(tagRECT& rect, tagSIZE size) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  int cx = size.cx;
  int cy = size.cy;
  if (cx == 0 || cy == 0) return;
  const int64_t wide = int64_t(h) * cx;
  const int64_t tall = int64_t(w) * cy;
  if (wide < tall) {
    if (h > cy) {
      rect.top += (h - cy) >> 1;
      rect.bottom -= (h - cy) >> 1;
    } else {
      cx = int(int64_t(h) * cx / cy);
    }
    rect.left += (w - cx) >> 1;
    rect.right -= (w - cx) >> 1;
  } else if (wide > tall) {
    if (w > cx) {
      rect.left += (w - cx) >> 1;
      rect.right -= (w - cx) >> 1;
    } else {
      cy = int(int64_t(w) * cy / cx);
    }
    rect.top += (h - cy) >> 1;
    rect.bottom -= (h - cy) >> 1;
  }
}

namespace {

int Component(uint32_t from, uint32_t to, int shift, int i, int last) {
  const int a = int((from >> shift) & 0xFF);
  const int b = int((to >> shift) & 0xFF);
  return a + (b - a) * i / last;
}

}  // namespace

void DrawHorzGradientLine(QPainter* painter, int x, int y, int width, int lines, uint32_t from, uint32_t to) {
  if (!painter || lines <= 0) return;
  if (lines == 1) {
    painter->setPen(QColor::fromRgba(from));
    painter->drawLine(x, y, x + width - 1, y);
    return;
  }
  for (int i = 0; i < lines; ++i) {
    const int last = lines - 1;
    painter->setPen(QColor(Component(from, to, 16, i, last), Component(from, to, 8, i, last),
                           Component(from, to, 0, i, last), Component(from, to, 24, i, last)));
    painter->drawLine(x, y + i, x + width - 1, y + i);
  }
}

const BUTTON_COLOR_DATA g_VistaBtnColor[4] = {
    {0xFF707070, 0xFF81868D, 0xFF777777, 0xFF919191, 0xFFE8E8E8, 0xFFFCFCFC, 0xFFFAFAFA, 0xFFF6F6F6,
     0xFFF3F3F3, 0xFFF2F2F2, 0xFFEBEBEB, 0xFFDDDDDD, 0xFFCFCFCF},
    {0xFF2C628B, 0xFF335570, 0xFF2E6086, 0xFF3A688A, 0xFF95ABB8, 0xFF97AAB4, 0xFF9ABACB, 0xFF78AAC5,
     0xFF5592B5, 0xFFF6F6F6, 0xFFC4E5F6, 0xFF98D1EF, 0xFF68B2DA},
    {0xFF3C7FB1, 0xFF5789B2, 0xFF4283B3, 0xFF699DC3, 0xFFDFEBF3, 0xFFFAFDFE, 0xFFF5FBFE, 0xFFEFF9FE,
     0xFFE8F5FC, 0xFFEAF6FD, 0xFFD9F0FC, 0xFFBEE6FD, 0xFFA7D9F5},
    {0xFFADB2B5, 0xFFB7BBBE, 0xFFAFB4B7, 0xFFC0C3C6, 0xFFF1F2F2, 0xFFFCFCFC, 0xFFFCFCFC, 0xFFFCFCFC,
     0xFFFCFCFC, 0xFFF4F4F4, 0xFFF4F4F4, 0xFFF4F4F4, 0xFFF4F4F4},
};

namespace {

void Pixels(QPainter* painter, uint32_t color, std::initializer_list<QPoint> points) {
  painter->setPen(QColor::fromRgba(color));
  for (const QPoint& p : points) painter->drawPoint(p);
}

}  // namespace

void DrawVistaButton(QPainter* painter, int, int, int w, int h, const BUTTON_COLOR_DATA& c) {
  if (!painter) return;
  const int half = (h - 2) / 2;
  painter->setPen(QColor::fromRgba(c.border));
  painter->drawLine(1, 0, w - 2, 0);
  painter->drawLine(w - 1, 1, w - 1, h - 2);
  painter->drawLine(1, h - 1, w - 2, h - 1);
  painter->drawLine(0, 1, 0, h - 2);
  DrawHorzGradientLine(painter, 1, 1, w - 2, half, c.outerUpperFrom, c.outerUpperTo);
  DrawHorzGradientLine(painter, 1, half + 1, w - 2, (h - 1) - (half + 1), c.outerLowerFrom, c.outerLowerTo);
  DrawHorzGradientLine(painter, 2, 2, w - 4, half, c.innerUpperFrom, c.innerUpperTo);
  DrawHorzGradientLine(painter, 2, half + 1, w - 4, (h - 2) - (half + 1), c.innerLowerFrom, c.innerLowerTo);
  Pixels(painter, c.cornerOuter,
         {{1, 0}, {w - 2, 0}, {w - 1, 1}, {w - 1, h - 2}, {1, h - 1}, {w - 2, h - 1}, {0, 1}, {0, h - 2}});
  Pixels(painter, c.cornerSecond,
         {{2, 0}, {w - 3, 0}, {w - 1, 2}, {w - 1, h - 3}, {2, h - 1}, {w - 3, h - 1}, {0, 2}, {0, h - 3}});
  Pixels(painter, c.innerCorner, {{1, 1}, {w - 2, 1}, {w - 2, h - 2}, {1, h - 2}});
  Pixels(painter, c.innerEdge,
         {{3, 1}, {w - 4, 1}, {w - 2, 3}, {w - 2, h - 4}, {3, h - 2}, {w - 4, h - 2}, {1, 3}, {1, h - 4}});
}
