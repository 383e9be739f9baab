/*
 * Places menu thumbnails and buttons. A table picks columns and rows for the entry count.
 * Thumbnails are scaled to fit one cell while keeping the thumbnail aspect, the leftover width and
 * height become the spacing between them, and the button row sits below the bottom margin.
 */
#include "Layout2D.h"

void C2DLayout::GetDistributeCount(int count, int& columns, int& rows) const {
  struct Grid {
    int upTo, columns, rows;
  };
  static const Grid kGrids[] = {{1, 1, 1},   {2, 2, 1},   {3, 3, 1},   {4, 2, 2},
                                {6, 3, 2},   {8, 4, 2},   {9, 3, 3},   {12, 4, 3},
                                {15, 5, 3},  {20, 5, 4},  {24, 6, 4},  {28, 7, 4}};
  // Counts below 1 or above 28 return early, so the caller's values stay. For example, 5 entries
  // take the first row with upTo of at least 5, {6, 3, 2}, giving 3 columns and 2 rows.
  if (count < 1) return;
  for (const Grid& g : kGrids) {
    if (count <= g.upTo) {
      columns = g.columns;
      rows = g.rows;
      return;
    }
  }
}

int C2DLayout::GetRectLayout(tagRECT* rects, int count) const {
  int c = 1, r = 1;
  GetDistributeCount(count, c, r);
  // More rows get smaller gaps: more than 3 rows use 15/22, exactly 3 use 20/30.
  int hgap = 25, vgap = 50;
  if (r > 3) {
    hgap = 15;
    vgap = 22;
  } else if (r == 3) {
    hgap = 20;
    vgap = 30;
  }
  const int aw = m_nCanvasWidth - m_nLeftMargin - m_nRightMargin;
  const int ah = m_nCanvasHeight - m_nTopMargin - m_nBottomMargin;
  const double ratio = double(m_nThumbHeight) / double(m_nThumbWidth);

  int w = 0, h = 0;
  const int cellWidth = (aw - hgap * (c - 1)) / c;
  // A thumbnail narrower than its cell keeps its own size. Otherwise it shrinks to the cell width.
  // For 6 entries on 720x480, the area is 560x270 and the cell is (560 - 50) / 3 = 170 wide, so w
  // = 170 and h = 132.
  if (m_nThumbWidth < cellWidth) {
    w = m_nThumbWidth;
    h = m_nThumbHeight;
  } else {
    w = cellWidth;
    h = int(cellWidth * ratio);
  }
  const int cellHeight = (ah - vgap * (r - 1)) / r;
  // The same example has a cell (270 - 50) / 2 = 110 high, so 132 is too tall and the thumbnail
  // becomes 141x110.
  if (h > cellHeight) {
    w = int(cellHeight / ratio);
    h = cellHeight;
  }

  int left = m_nLeftMargin;
  int u = 0;
  if (c == 1) {
    u = (aw - w) / 2;
  } else if (c == 2) {
    left = r == 1 ? m_nLeftMargin * 3 / 2 : m_nLeftMargin * 2;
    u = (aw - 2 * w) / 2;
  } else {
    // Spacing comes from leftover width, not from the gaps. In the example, u = (560 - 3 * 141) /
    // 2 = 68 and v = 270 - 2 * 110 = 50, so the first rectangle starts at (80, 100).
    u = (aw - c * w) / (c - 1);
  }
  const int v = r == 1 ? (ah - h) / 2 : (ah - r * h) / (r - 1);

  if (!rects) return 1;
  int written = 0;
  for (int j = 0; j < r && written < count; ++j) {
    for (int k = 0; k < c && written < count; ++k) {
      const int x = c == 1 ? left + u + k * (w + u) : left + k * (w + u);
      const int y = r == 1 ? m_nTopMargin + v : m_nTopMargin + j * (h + v);
      rects[written++] = tagRECT{x, y, x + w, y + h};
    }
  }
  return 1;
}

int C2DLayout::GetRectLayout(tagRECT* rects, int count, tagRECT* buttons, int n) const {
  GetRectLayout(rects, count);
  if (!buttons) return 1;
  // Buttons run from 40 to 90 pixels below the bottom margin line, which is 410 to 460 on a
  // 480-high canvas. With n = 4 on a 720 width, their left edges are 320, 420, 520 and 620, each
  // 50 wide.
  const int top = m_nCanvasHeight - m_nBottomMargin + 40;
  const int bottom = m_nCanvasHeight - m_nBottomMargin + 90;
  for (int i = 0; i < n; ++i) {
    const int left = m_nCanvasWidth - n * 100 + i * 100;
    buttons[i] = tagRECT{left, top, left + 50, bottom};
  }
  return 1;
}
