/*
 * Checks C2DLayout on a 720-wide canvas against fixed tables. For each entry count it checks the
 * first and last thumbnail rectangle and that slots past the written ones stay untouched. It also
 * checks where the navigation squares go, and the column and row split for counts 1 to 28, where
 * counts outside that range leave both outputs as they were.
 */
#include <gtest/gtest.h>

#include "Layout2D.h"

namespace {

bool Eq(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const tagRECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

struct LayoutCase {
  int height;
  int count;
  int written;  // rectangles the layout places
  tagRECT first;
  tagRECT last;
};

// Every slot is filled with this before the call, so a slot still equal to it afterwards was not
// written by the layout.
const tagRECT kSentinel{-7, -7, -7, -7};

TEST(MenuLayout, ThumbnailGrids) {
  // Rows are height, count, rectangles written, first, last. A single thumbnail has left plus
  // right equal to 720, and raising the height from 480 to 576 moves it down by 48, from top 161
  // to 209.
  const LayoutCase cases[] = {
      {480, 1, 1, {265, 161, 455, 309}, {265, 161, 455, 309}},
      {480, 2, 2, {120, 161, 310, 309}, {400, 161, 590, 309}},
      {480, 3, 3, {80, 169, 250, 301}, {470, 169, 640, 301}},
      {480, 4, 4, {160, 100, 301, 210}, {440, 260, 581, 370}},
      {480, 6, 6, {80, 100, 221, 210}, {498, 260, 639, 370}},
      {480, 9, 9, {80, 100, 169, 170}, {550, 300, 639, 370}},
      {480, 12, 12, {80, 100, 169, 170}, {551, 300, 640, 370}},
      {480, 28, 28, {80, 100, 145, 151}, {572, 319, 637, 370}},
      {576, 1, 1, {265, 209, 455, 357}, {265, 209, 455, 357}},
      {576, 9, 9, {80, 100, 210, 202}, {510, 364, 640, 466}},
      // beyond the table: one thumbnail centred as for one entry
      {480, 29, 1, {265, 161, 455, 309}, {265, 161, 455, 309}},
      {480, 0, 0, kSentinel, kSentinel},
      {480, -3, 0, kSentinel, kSentinel},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", " + std::to_string(c.count) + " entries");
    C2DLayout layout;
    layout.SetCanvasParam(720, c.height);
    // Forty slots exceed the largest table count of 28, so the tail check has slots to inspect for
    // every case.
    tagRECT rects[40];
    for (tagRECT& r : rects) r = kSentinel;
    // The call returns 1 for every count here, including zero and negative counts that write
    // nothing.
    EXPECT_EQ(layout.GetRectLayout(rects, c.count), 1);
    if (c.written > 0) {
      EXPECT_TRUE(Eq(rects[0], c.first)) << Text(rects[0]);
      EXPECT_TRUE(Eq(rects[c.written - 1], c.last)) << Text(rects[c.written - 1]);
    }
    for (int i = c.written; i < 40; ++i) EXPECT_TRUE(Eq(rects[i], kSentinel)) << i;
  }
}

TEST(MenuLayout, NavigationSquares) {
  struct ButtonCase {
    int height, n;
    tagRECT first, last;
  };
  // Squares are 50 by 50 and 100 apart: with 4 squares they run from 320 to 670, and their bottom
  // sits 20 above the canvas bottom, at 460 for height 480 and 556 for 576.
  const ButtonCase cases[] = {
      {480, 2, {520, 410, 570, 460}, {620, 410, 670, 460}},
      {480, 4, {320, 410, 370, 460}, {620, 410, 670, 460}},
      {576, 4, {320, 506, 370, 556}, {620, 506, 670, 556}},
  };
  for (const ButtonCase& c : cases) {
    C2DLayout layout;
    layout.SetCanvasParam(720, c.height);
    tagRECT rects[9], buttons[4];
    EXPECT_EQ(layout.GetRectLayout(rects, 9, buttons, c.n), 1);
    EXPECT_TRUE(Eq(buttons[0], c.first)) << Text(buttons[0]);
    EXPECT_TRUE(Eq(buttons[c.n - 1], c.last)) << Text(buttons[c.n - 1]);
  }
}

TEST(MenuLayout, DistributeCountLeavesOtherCountsAlone) {
  C2DLayout layout;
  // Indexed by entry count, and row 0 is never read. Each pair is what GetDistributeCount stores
  // in c and r; for example, 5 entries give 3 and 2.
  const int expected[29][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 2}, {4, 2},
                               {4, 2}, {3, 3}, {4, 3}, {4, 3}, {4, 3}, {5, 3}, {5, 3}, {5, 3},
                               {5, 4}, {5, 4}, {5, 4}, {5, 4}, {5, 4}, {6, 4}, {6, 4}, {6, 4},
                               {6, 4}, {7, 4}, {7, 4}, {7, 4}, {7, 4}};
  for (int n = 1; n <= 28; ++n) {
    int c = -1, r = -1;
    layout.GetDistributeCount(n, c, r);
    EXPECT_EQ(c, expected[n][0]) << n;
    EXPECT_EQ(r, expected[n][1]) << n;
  }
  // Counts outside 1 to 28 leave the preset 42 and 43 in place.
  for (int n : {0, -1, 29, 1000}) {
    int c = 42, r = 43;
    layout.GetDistributeCount(n, c, r);
    EXPECT_EQ(c, 42);
    EXPECT_EQ(r, 43);
  }
}

}  // namespace
