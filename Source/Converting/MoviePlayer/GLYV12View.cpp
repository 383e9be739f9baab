/*
 * Turns YUV 4:2:0 pictures into the 24-bit bitmap that the render thread draws. Both public entry
 * points check their input and hand plane pointers and pitches to ShowPlanes. ShowPlanes rebuilds
 * m_Image and the frame size under m_FrameMutex, then asks for a redraw. The lock is released
 * before Update because the render thread copies its state under the same mutex while Update waits
 * for that draw, so holding it would deadlock.
 */
#include <cstdio>

#include "ColorConvert.h"
#include "ColorTables.h"
#include "GLThreadImageView.h"

GLYV12View::GLYV12View() { InitYuvTables(); }

// A render thread that has only just started still finds its body through
// the object's virtual table: it ends before the destructors below this
// one change that table.
GLYV12View::~GLYV12View() { Stop(); }

IYv12View* MakeYv12View() { return new GLYV12View; }

int GLYV12View::Create(WindowRef parent, const VRECT& rect, unsigned long a, unsigned long b) {
  const int created = GLThreadImageView::Create(parent, rect, a, b);
  printf("VideoDisplay::Create\r\n");
  return created;
}

QWidget* GLYV12View::GetHwnd() { return m_hView; }

int GLYV12View::ShowPlanes(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                           int yPitch, int uPitch, int vPitch) {
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    // A null plane or a failed bitmap allocation leaves an empty picture with a zero frame size,
    // so the view draws with no frame.
    if (!y || !u || !v || !m_Image.Create(width, height, 24)) {
      m_Image.Clear();
      m_settings.frameWidth = m_settings.frameHeight = 0;
    } else {
      Yuv420_2_rgb24(m_Image.pHeader, m_Image.pBits, y, u, v, yPitch, uPitch, vPitch);
      m_settings.frameWidth = width;
      m_settings.frameHeight = height;
    }
  }
  Update();
  return 1;
}

int GLYV12View::ShowYUVImage(const YUVImage* p) {
  if (!p) return ShowPlanes(0, 0, nullptr, nullptr, nullptr, 0, 0, 0);
  return ShowPlanes(p->nWidth, p->nHeight, p->pY, p->pU, p->pV, p->nPitchY, p->nPitchU, p->nPitchV);
}

int GLYV12View::ShowYV12Image(tagBITMAPINFO* header, unsigned char* bits) {
  if (!header) return ShowPlanes(0, 0, nullptr, nullptr, nullptr, 0, 0, 0);
  const int w = header->bmiHeader.biWidth, h = header->bmiHeader.biHeight;
  // A zero or negative size, such as a bottom-up height, clears the picture.
  if (w <= 0 || h <= 0) return ShowPlanes(0, 0, nullptr, nullptr, nullptr, 0, 0, 0);
  // With no separate bits, the planes follow the header directly.
  const uint8_t* y = bits ? bits : reinterpret_cast<const uint8_t*>(header) + sizeof(tagBITMAPINFOHEADER);
  // Chroma planes are half size, rounded up: for 5x3, cw is 3 and ch is 2.
  const size_t cw = size_t(w + 1) / 2, ch = size_t(h + 1) / 2;
  const uint8_t* v = y + size_t(w) * size_t(h);
  // YV12 puts V before U: for 4x2, V starts at byte 8 and U at byte 10.
  const uint8_t* u = v + cw * ch;
  return ShowPlanes(w, h, y, u, v, w, int(cw), int(cw));
}
