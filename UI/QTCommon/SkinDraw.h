#pragma once
// Drawing helpers of the skinned widgets: how an image fills a rectangle,
// fitting one size into a rectangle, gradient lines and the drawn button
// body.
#include <cstdint>

#include "PortTypes.h"

class QPainter;

// 0 unscaled at the top-left, 1 fitted and centred (never enlarged),
// 2 tiled, 3 stretched; other values draw nothing.
enum IMAGE_FILL_METHOD { IMAGE_FILL_NONE = 0, IMAGE_FILL_CENTER = 1, IMAGE_FILL_TILE = 2, IMAGE_FILL_STRETCH = 3 };

// Fits size into rect in place, centred, keeping size's aspect and never
// enlarging it. A zero size, or a rectangle of the size's aspect, is left
// as it is.
void CenterRect(tagRECT& rect, tagSIZE size);

// lines horizontal lines from (x, y), width pixels wide, their colour going
// from `from` to `to` per ARGB component.
void DrawHorzGradientLine(QPainter* painter, int x, int y, int width, int lines, uint32_t from, uint32_t to);

// Border, corners, outer and inner upper and lower gradients.
struct BUTTON_COLOR_DATA {
  uint32_t border, cornerOuter, cornerSecond, innerCorner, innerEdge;
  uint32_t outerUpperFrom, outerUpperTo, outerLowerFrom, outerLowerTo;
  uint32_t innerUpperFrom, innerUpperTo, innerLowerFrom, innerLowerTo;
};
// Normal, down, hover, disabled.
extern const BUTTON_COLOR_DATA g_VistaBtnColor[4];

// The rounded two-tone body, always from (0, 0); x and y are not used.
void DrawVistaButton(QPainter* painter, int x, int y, int w, int h, const BUTTON_COLOR_DATA& colors);
