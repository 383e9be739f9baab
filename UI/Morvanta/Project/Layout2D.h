#pragma once
// Where the entry thumbnails and navigation buttons of a menu page go: a
// grid of up to 28 equal rectangles inside the page margins, and a row of
// square buttons along the bottom right.
#include "PortTypes.h"

class C2DLayout {
 public:
  C2DLayout() = default;

  void SetCanvasParam(int width, int height) {
    m_nCanvasWidth = width;
    m_nCanvasHeight = height;
  }
  // Columns and rows for 1..28 entries; other counts leave both unchanged.
  void GetDistributeCount(int count, int& columns, int& rows) const;
  // Fills the first `count` rectangles (at most columns x rows of them).
  int GetRectLayout(tagRECT* rects, int count) const;
  // The same, then n navigation button squares.
  int GetRectLayout(tagRECT* rects, int count, tagRECT* buttons, int n) const;

 private:
  int m_nCanvasWidth = 720;
  int m_nCanvasHeight = 480;
  int m_nTopMargin = 100;
  int m_nBottomMargin = 110;
  int m_nLeftMargin = 80;
  int m_nRightMargin = 80;
  int m_nSpare1 = 25;
  int m_nSpare2 = 50;
  int m_nThumbWidth = 190;
  int m_nThumbHeight = 148;
};
