#pragma once
// The frame drawn around the edited rectangle: eight handles and dashed
// edges, and the hit test the mouse handlers run on the frame as last drawn.
#include <cstdint>

#include "PortTypes.h"

class QOpenGLFunctions_1_1;

// Parts of a frame.
enum RESIZE_FRAME_POS : int32_t {
  FRAME_NONE = 0,
  FRAME_TOP_LEFT = 1,
  FRAME_TOP_RIGHT = 2,
  FRAME_BOTTOM_LEFT = 3,
  FRAME_BOTTOM_RIGHT = 4,
  FRAME_LEFT = 5,
  FRAME_TOP = 6,
  FRAME_RIGHT = 7,
  FRAME_BOTTOM = 8,
  FRAME_INSIDE = 9,
};

struct RECTF {
  float left, top, right, bottom;
};
struct POINTF {
  float x, y;
};

// View pixels to GL coordinates: the view spans -1..1, y upwards.
void ClientToGL(int w, int h, const tagPOINT& in, POINTF& out);
void ClientToGL(int w, int h, const tagRECT& in, RECTF& out);

// The s x s handle square of a part (1..8); 1 for parts 1..9 (9 leaves
// out untouched), 0 for any other part.
int GetPaneRect(int L, int T, int R, int B, int s, int part, tagRECT* out);

struct Rgb3 {
  int r, g, b;
};

class GLResizeFrame {
 public:
  virtual ~GLResizeFrame() = default;
  // The first part 1..8 whose handle holds the point, else 9 inside the
  // frame, else 0 (left and top inclusive, right and bottom exclusive).
  int HitTest(int x, int y) const;
  void DrawFrame(QOpenGLFunctions_1_1* gl, Rgb3 first, Rgb3 second) const;
  void DrawLine(QOpenGLFunctions_1_1* gl, int x1, int y1, int x2, int y2, Rgb3 first, Rgb3 second) const;

  tagRECT m_rcFrame{-1, -1, -1, -1};
  int32_t m_nHandleSize = 8;
  int32_t m_nClientWidth = 0;
  int32_t m_nClientHeight = 0;
};

// One GL line and an outline in one colour (floats 0..1).
void vglLine(QOpenGLFunctions_1_1* gl, float x1, float y1, float z1, float r1, float g1, float b1, float x2, float y2,
             float z2, float r2, float g2, float b2);
void vglRectangle(QOpenGLFunctions_1_1* gl, float left, float top, float right, float bottom, float r, float g,
                  float b);
