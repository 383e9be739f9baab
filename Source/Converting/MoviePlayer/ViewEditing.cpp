// Mouse editing of the crop and movable rectangles (GUI thread).
#include <algorithm>
#include <cstdio>

#include "GLThreadImageView.h"
#include "MsgEvent.h"

namespace {

// The ids are the ones GetMacCursor maps to resize and move shapes; 0 means the part has no
// cursor.
unsigned CursorForPart(int part) {
  switch (part) {
    case FRAME_TOP_LEFT:
    case FRAME_BOTTOM_RIGHT: return 32642;
    case FRAME_TOP_RIGHT:
    case FRAME_BOTTOM_LEFT: return 32643;
    case FRAME_LEFT:
    case FRAME_RIGHT: return 32644;
    case FRAME_TOP:
    case FRAME_BOTTOM: return 32645;
    case FRAME_INSIDE: return 32646;
    default: return 0;
  }
}

// The halves of a point parameter.
int LowUnsigned(uintptr_t l) { return int(l & 0xFFFF); }
int HighUnsigned(uintptr_t l) { return int((l >> 16) & 0xFFFF); }
// The signed halves let a drag past the left or top edge give negative points: 0xFFFF reads as -1.
int LowSigned(uintptr_t l) { return int(int16_t(uint16_t(l & 0xFFFF))); }
int HighSigned(uintptr_t l) { return int(int16_t(uint16_t((l >> 16) & 0xFFFF))); }

}  // namespace

// Sets only the hover cursor. It does so only when a movable rectangle exists, or when crop mode 1
// has a crop rectangle; a left of -1 means no rectangle.
int GLThreadImageView::OnMouseMove(uintptr_t lParam) {
  const int x = LowUnsigned(lParam), y = HighUnsigned(lParam);
  const Settings s = Snapshot();
  if (x >= s.viewWidth || y >= s.viewHeight) return 0;
  tagRECT ref;
  if (s.hasMovable)
    ref = s.movable;
  else if (s.cropMode == 1)
    ref = s.crop;
  else
    return 0;
  if (ref.left == -1) return 0;
  const unsigned id = CursorForPart(ResizeFrame().HitTest(x, y));
  // A point on no part leaves the cursor as it was.
  if (id == 0) return 0;
  SetViewCursor(id);
  m_nCursorID = int32_t(id);
  return 0;
}

int GLThreadImageView::OnLButtonDown(uintptr_t lParam) {
  const int x = LowUnsigned(lParam), y = HighUnsigned(lParam);
  const Settings s = Snapshot();
  // Without a movable rectangle the crop is used even outside crop mode; OnMouseDrag then ignores
  // the drag.
  const tagRECT ref = s.hasMovable ? s.movable : s.crop;
  m_nHitPos = ref.left == -1 ? FRAME_NONE : ResizeFrame().HitTest(x, y);
  // Drags are computed from these press-time values, not step by step, so rounding does not build
  // up over many moves.
  m_rcPressed = ref;
  // A press outside the movable rectangle starts no drag.
  if (!(s.hasMovable && m_nHitPos == FRAME_NONE)) m_ptAnchor = tagPOINT{x, y};
  return 0;
}

int GLThreadImageView::OnLButtonDblClk(uintptr_t lParam) {
  printf("*VideoThreadDisplay::OnLButtonDblClk (%dx%d)\r\n", LowUnsigned(lParam), HighUnsigned(lParam));
  SetFullScreen(!m_bFullScreen);
  return 0;
}

int GLThreadImageView::OnMouseDrag(uintptr_t lParam) {
  const Settings s = Snapshot();
  // A negative anchor x means no drag was started, or no picture size is known yet.
  if (m_ptAnchor.x < 0 || s.frameWidth <= 0 || s.frameHeight <= 0) return 0;
  const int fw = s.frameWidth, fh = s.frameHeight;
  tagPOINT P{0, 0}, A{0, 0};
  // Both points are in picture pixels, so P - A is the movement in the picture.
  ClientToImage(s, tagPOINT{LowSigned(lParam), HighSigned(lParam)}, P);
  ClientToImage(s, m_ptAnchor, A);
  const int L0 = m_rcPressed.left, T0 = m_rcPressed.top, R0 = m_rcPressed.right, B0 = m_rcPressed.bottom;
  int L = L0, T = T0, R = R0, B = B0;
  if (s.hasMovable) {
    switch (m_nHitPos) {
      // Each dragged edge keeps at least 16 picture pixels to its opposite edge: with L0 = 100 and
      // R0 = 300, a left edge dragged to 290 stops at 284.
      case FRAME_TOP_LEFT: L = std::min(P.x, R0 - 16), T = std::min(P.y, B0 - 16); break;
      case FRAME_TOP_RIGHT: R = std::max(P.x, L0 + 16), T = std::min(P.y, B0 - 16); break;
      case FRAME_BOTTOM_LEFT: L = std::min(P.x, R0 - 16), B = std::max(P.y, T0 + 16); break;
      case FRAME_BOTTOM_RIGHT: R = std::max(P.x, L0 + 16), B = std::max(P.y, T0 + 16); break;
      case FRAME_LEFT: L = std::min(P.x, R0 - 16); break;
      case FRAME_TOP: T = std::min(P.y, B0 - 16); break;
      case FRAME_RIGHT: R = std::max(P.x, L0 + 16); break;
      case FRAME_BOTTOM: B = std::max(P.y, T0 + 16); break;
      case FRAME_INSIDE: {
        // At least m picture pixels (16 view pixels) stay over the picture.
        tagRECT span{0, 0, 0, 0};
        ClientToImage(tagRECT{0, 0, 16, 16}, span);
        const int m = span.right - span.left;
        const int W = R0 - L0, H = B0 - T0;
        // The rectangle may leave the picture, but by no more than W - m or H - m. With fw = 640,
        // m = 8 and W = 200, L stays within -192 ... 632.
        L = std::max(std::min(L0 + (P.x - A.x), fw - m), m - W);
        T = std::max(std::min(T0 + (P.y - A.y), fh - m), m - H);
        R = L + W;
        B = T + H;
        break;
      }
      default: break;
    }
    // Ordered so that left <= right and top <= bottom whatever the drag did.
    const tagRECT moved{std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)};
    {
      std::lock_guard<std::mutex> lock(m_FrameMutex);
      // Only the rectangle changes, under m_FrameMutex; the other settings written by others stay.
      m_settings.movable = moved;
    }
    m_rcMovableOut = moved;
    Update();
    PostMessage(m_hCallbackWnd, WM_MOVABLE_RECT_CHANGED, 0, 0);
    return 0;
  }
  if (s.cropMode != 1) return 0;
  // The pointer is held inside the picture, so crop edges cannot leave the frame.
  P.x = std::clamp(P.x, 0, fw);
  P.y = std::clamp(P.y, 0, fh);
  switch (m_nHitPos) {
    // A press on no part draws a new crop from the anchor to the pointer, in any direction.
    case FRAME_NONE: L = A.x, T = A.y, R = P.x, B = P.y; break;
    case FRAME_TOP_LEFT: L = P.x, T = P.y; break;
    case FRAME_TOP_RIGHT: R = P.x, T = P.y; break;
    case FRAME_BOTTOM_LEFT: L = P.x, B = P.y; break;
    case FRAME_BOTTOM_RIGHT: R = P.x, B = P.y; break;
    case FRAME_LEFT: L = P.x; break;
    case FRAME_TOP: T = P.y; break;
    case FRAME_RIGHT: R = P.x; break;
    case FRAME_BOTTOM: B = P.y; break;
    case FRAME_INSIDE:
      // Moved whole, then pushed back: a 500..600 crop moved by +80 in a 640-wide frame becomes
      // 580..680, then 540..640.
      L += P.x - A.x, R += P.x - A.x, T += P.y - A.y, B += P.y - A.y;
      if (L < 0) R -= L, L = 0;
      if (R > fw) L -= R - fw, R = fw;
      if (T < 0) B -= T, T = 0;
      if (B > fh) T -= B - fh, B = fh;
      break;
    default: break;
  }
  // Normalized and clipped again, since a crop wider than the frame can still pass both pushes
  // above.
  const tagRECT crop{std::max(std::min(L, R), 0), std::max(std::min(T, B), 0), std::min(std::max(L, R), fw),
                     std::min(std::max(T, B), fh)};
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_settings.crop = crop;
  }
  Update();
  PostMessage(m_hCallbackWnd, WM_CROP_RECT_CHANGED, 0, 0);
  return 0;
}
