#pragma once
// Pictures for the watermark and capture tests: frames whose planes are
// separate allocations of exactly their size (so that the sanitizer sees a
// byte written past a plane), watermark bitmaps, and plane readers.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AVEffect.h"

namespace wmtest {

// A YV12 picture (with alpha when asked) over its own exact-size planes.
struct Picture {
  Picture(int w, int h, bool alpha, uint8_t y = 16, uint8_t u = 128, uint8_t v = 128, uint8_t a = 255)
      : Y(size_t(w) * h, y), U(size_t(Cw(w)) * Ch(h), u), V(size_t(Cw(w)) * Ch(h), v) {
    if (alpha) A.assign(size_t(w) * h, a);
    memset(&frame, 0, sizeof(frame));
    frame.nType = MEDIA_FRAME_VIDEO;
    frame.video.nKind = MEDIA_FRAME_KIND_PICTURE;
    YUVImage& img = frame.video.image;
    img.nFormat = MEDIA_FORMAT_YV12;
    img.nWidth = w;
    img.nHeight = h;
    img.nPitchY = w;
    img.nPitchU = img.nPitchV = Cw(w);
    Bind();
  }
  Picture(const Picture& o) : Y(o.Y), U(o.U), V(o.V), A(o.A), frame(o.frame) { Bind(); }
  Picture& operator=(const Picture&) = delete;

  static int Cw(int w) { return (w + 1) / 2; }
  static int Ch(int h) { return (h + 1) / 2; }
  int W() const { return frame.video.image.nWidth; }
  int H() const { return frame.video.image.nHeight; }
  uint8_t& y(int x, int r) { return Y[size_t(r) * W() + x]; }
  uint8_t& u(int x, int r) { return U[size_t(r) * Cw(W()) + x]; }
  uint8_t& v(int x, int r) { return V[size_t(r) * Cw(W()) + x]; }
  uint8_t& a(int x, int r) { return A[size_t(r) * W() + x]; }
  MEDIA_FRAME* F() { return &frame; }

  std::vector<uint8_t> Y, U, V, A;
  MEDIA_FRAME frame;

 private:
  void Bind() {
    YUVImage& img = frame.video.image;
    img.pY = Y.data();
    img.pU = U.data();
    img.pV = V.data();
    img.pA = A.empty() ? nullptr : A.data();
  }
};

// A 40-byte header followed by its bits.
struct Bitmap {
  Bitmap(int w, int h, int bits) : bytes(sizeof(tagBITMAPINFOHEADER) + size_t(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4 + 64) {
    tagBITMAPINFOHEADER& hdr = Header();
    hdr.biSize = sizeof(tagBITMAPINFOHEADER);
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = uint16_t(bits);
    hdr.biSizeImage = uint32_t(bytes.size() - sizeof(tagBITMAPINFOHEADER));
  }
  tagBITMAPINFOHEADER& Header() { return *reinterpret_cast<tagBITMAPINFOHEADER*>(bytes.data()); }
  tagBITMAPINFO* Info() { return reinterpret_cast<tagBITMAPINFO*>(bytes.data()); }
  uint8_t* Bits() { return bytes.data() + sizeof(tagBITMAPINFOHEADER); }
  // Every 32-bit pixel blue, green, red, alpha.
  void Fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    for (int i = 0; i < Header().biWidth * Header().biHeight; ++i) {
      uint8_t* p = Bits() + 4 * i;
      p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
  }
  std::vector<uint8_t> bytes;
};

// The box of luma samples that differ from `background` (x0, y0, x1, y1
// inclusive); all -1 when none does.
struct Box {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
inline Box ChangedLuma(const MEDIA_FRAME* f, uint8_t background) {
  Box b;
  const YUVImage& img = f->video.image;
  for (int r = 0; r < img.nHeight; ++r)
    for (int c = 0; c < img.nWidth; ++c) {
      if (img.pY[size_t(r) * img.nPitchY + c] == background) continue;
      if (b.x0 < 0 || c < b.x0) b.x0 = c;
      if (b.y0 < 0) b.y0 = r;
      if (c > b.x1) b.x1 = c;
      b.y1 = r;
    }
  return b;
}

}  // namespace wmtest
