/*
 * Converts view pixels to GL's -1..1 space, places square handles at the frame's four corners and
 * four edge midpoints, hit-tests the mouse against them, and draws the frame with immediate-mode
 * GL. HitTest and DrawFrame both take the handles from GetPaneRect with the same m_rcFrame and
 * m_nHandleSize, so a hit lands on what was drawn. Drawing needs m_nClientWidth and
 * m_nClientHeight set to the view size, since every GL coordinate is divided by their halves.
 */
#include "ResizeFrame.h"

#include <QOpenGLFunctions_1_1>

// For a 640 x 480 view, (0, 0) maps to (-1, 1), (320, 240) to (0, 0) and (640, 480) to (1, -1).
void ClientToGL(int w, int h, const tagPOINT& in, POINTF& out) {
  const float hw = float(w) / 2, hh = float(h) / 2;
  out.x = (float(in.x) - hw) / hw;
  out.y = (hh - float(in.y)) / hh;
}

void ClientToGL(int w, int h, const tagRECT& in, RECTF& out) {
  POINTF a, b;
  ClientToGL(w, h, tagPOINT{in.left, in.top}, a);
  ClientToGL(w, h, tagPOINT{in.right, in.bottom}, b);
  out = RECTF{a.x, a.y, b.x, b.y};
}

// Right and bottom are exclusive, so the right-side and bottom handles centre on R - 1 and B - 1.
// With L=10, T=20, R=110, B=70 and s=8, FRAME_RIGHT centres on (109, 45), giving {105, 41, 113,
// 49}.
int GetPaneRect(int L, int T, int R, int B, int s, int part, tagRECT* out) {
  int cx, cy;
  switch (part) {
    case FRAME_TOP_LEFT: cx = L, cy = T; break;
    case FRAME_TOP_RIGHT: cx = R - 1, cy = T; break;
    case FRAME_BOTTOM_LEFT: cx = L, cy = B - 1; break;
    case FRAME_BOTTOM_RIGHT: cx = R - 1, cy = B - 1; break;
    case FRAME_LEFT: cx = L, cy = T + (B - T) / 2; break;
    case FRAME_TOP: cx = L + (R - L) / 2, cy = T; break;
    case FRAME_RIGHT: cx = R - 1, cy = T + (B - T) / 2; break;
    case FRAME_BOTTOM: cx = L + (R - L) / 2, cy = B - 1; break;
    case FRAME_INSIDE: return 1;
    default: return 0;
  }
  if (out) *out = tagRECT{cx - s / 2, cy - s / 2, cx - s / 2 + s, cy - s / 2 + s};
  return 1;
}

namespace {
bool Inside(const tagRECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

int GLResizeFrame::HitTest(int x, int y) const {
  const tagRECT& f = m_rcFrame;
  // Corners come first in the enum, so where handles overlap on a small frame the corner wins.
  for (int part = FRAME_TOP_LEFT; part <= FRAME_BOTTOM; ++part) {
    tagRECT pane;
    if (GetPaneRect(f.left, f.top, f.right, f.bottom, m_nHandleSize, part, &pane) && Inside(pane, x, y))
      return part;
  }
  return Inside(f, x, y) ? FRAME_INSIDE : FRAME_NONE;
}

void vglLine(QOpenGLFunctions_1_1* gl, float x1, float y1, float z1, float r1, float g1, float b1, float x2, float y2,
             float z2, float r2, float g2, float b2) {
  gl->glBegin(GL_LINES);
  gl->glColor3f(r1, g1, b1);
  gl->glVertex3f(x1, y1, z1);
  gl->glColor3f(r2, g2, b2);
  gl->glVertex3f(x2, y2, z2);
  gl->glEnd();
}

void vglRectangle(QOpenGLFunctions_1_1* gl, float left, float top, float right, float bottom, float r, float g,
                  float b) {
  vglLine(gl, left, top, 0, r, g, b, right, top, 0, r, g, b);
  vglLine(gl, right, top, 0, r, g, b, right, bottom, 0, r, g, b);
  vglLine(gl, right, bottom, 0, r, g, b, left, bottom, 0, r, g, b);
  vglLine(gl, left, bottom, 0, r, g, b, left, top, 0, r, g, b);
}

void GLResizeFrame::DrawLine(QOpenGLFunctions_1_1* gl, int x1, int y1, int x2, int y2, Rgb3 first,
                             Rgb3 second) const {
  if (x1 == x2 && y1 == y2) return;
  POINTF a, b;
  ClientToGL(m_nClientWidth, m_nClientHeight, tagPOINT{x1, y1}, a);
  ClientToGL(m_nClientWidth, m_nClientHeight, tagPOINT{x2, y2}, b);
  // Each segment is drawn twice with complementary stipple bits at factor 3, so dashes three
  // pixels long alternate between the two colours; GL_LINE_STIPPLE must already be enabled, as
  // DrawFrame does.
  const auto line = [&](Rgb3 c, GLushort pattern) {
    gl->glLineStipple(3, pattern);
    const float r = float(c.r / 255.0), g = float(c.g / 255.0), bl = float(c.b / 255.0);
    vglLine(gl, a.x, a.y, 0, r, g, bl, b.x, b.y, 0, r, g, bl);
  };
  line(first, 0xAAAA);
  line(second, 0x5555);
}

void GLResizeFrame::DrawFrame(QOpenGLFunctions_1_1* gl, Rgb3 first, Rgb3 second) const {
  const int L = m_rcFrame.left, T = m_rcFrame.top, R = m_rcFrame.right, B = m_rcFrame.bottom;
  const int s = m_nHandleSize;
  // Handle outlines are drawn solid.
  gl->glDisable(GL_LINE_STIPPLE);
  for (int part = FRAME_TOP_LEFT; part <= FRAME_BOTTOM; ++part) {
    tagRECT pane;
    if (!GetPaneRect(L, T, R, B, s, part, &pane)) continue;
    RECTF g;
    ClientToGL(m_nClientWidth, m_nClientHeight, pane, g);
    vglRectangle(gl, g.left, g.top, g.right, g.bottom, float(first.r / 255.0), float(first.g / 255.0),
                 float(first.b / 255.0));
  }
  gl->glEnable(GL_LINE_STIPPLE);
  // Edges stop g = s/2 + 1 short of each corner, 5 for s = 8, which clears the corner handles.
  const int g = s / 2 + 1, mx = L + (R - L) / 2, my = T + (B - T) / 2;
  DrawLine(gl, L, T + g, L, my - g, first, second);
  DrawLine(gl, L, my + s, L, B - g, first, second);
  DrawLine(gl, L + g, B, mx - g, B, first, second);
  DrawLine(gl, mx + s, B, R - g, B, first, second);
  DrawLine(gl, R, B - g, R, my + g, first, second);
  DrawLine(gl, R, my - s, R, T + g, first, second);
  DrawLine(gl, R - g, T, mx + g, T, first, second);
  DrawLine(gl, mx - s, T, L + g, T, first, second);
  gl->glDisable(GL_LINE_STIPPLE);
}
