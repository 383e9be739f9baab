/*
 * Converts YV12 planes into a 24-bit DibImage and saves it as a BMP. For a JPEG, it saves the BMP
 * first under the target path plus kJpegTempSuffix, has BMP2JPEG encode it, then removes the
 * temporary file. The xTraceImage overloads run the same conversion and discard the result.
 */
#include "FrameCapture.h"

#include <cstdio>
#include <string>

#include "ColorConvert.h"
#include "DibImage.h"
#include "JpegWriter.h"
#include "PortUtils.h"

namespace {

// A path that does not fit is refused rather than cut short.
bool Utf8Path(const wchar_t* path, int limit, std::string& out) {
  // The buffer is `limit` bytes, so a path whose UTF-8 form does not fit fails to convert; `out`
  // then takes the text up to the first NUL.
  std::string buffer(size_t(limit), '\0');
  if (WtoUTF8(path, -1, &buffer[0], limit, 0) != conversionOK) return false;
  out.assign(buffer.c_str());
  return !out.empty();
}

bool ToRgb(DibImage& dib, int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yPitch,
           int uPitch, int vPitch) {
  // A missing plane or a failed Create fails before any conversion.
  if (!y || !u || !v || !dib.Create(width, height, 24)) return false;
  Yuv420_2_rgb24(dib.pHeader, dib.pBits, y, u, v, yPitch, uPitch, vPitch);
  return true;
}

}  // namespace

int SaveYUVImage(const wchar_t* path, int format, int width, int height, const uint8_t* y, const uint8_t* u,
                 const uint8_t* v, int yPitch, int uPitch, int vPitch) {
  DibImage dib;
  if (!path || !ToRgb(dib, width, height, y, u, v, yPitch, uPitch, vPitch)) return 0;
  std::string target;
  // BMP targets are limited to 512 bytes of UTF-8 and JPEG targets to 1024.
  if (format == 0) return Utf8Path(path, 512, target) ? dib.Save(target.c_str()) : 0;
  if (!Utf8Path(path, 1024, target)) return 0;
  const std::string temp = target + kJpegTempSuffix;
  if (!dib.Save(temp.c_str())) return 0;
  const int written = BMP2JPEG(temp.c_str(), target.c_str());
  // The temporary bitmap is removed whether or not the encoding succeeded.
  remove(temp.c_str());
  return written;
}

void xTraceImage(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int yPitch,
                 int uPitch, int vPitch) {
  DibImage scratch;
  ToRgb(scratch, width, height, y, u, v, yPitch, uPitch, vPitch);
}

void xTraceImage(const YUVImage* image) {
  if (image)
    xTraceImage(image->pY, image->pU, image->pV, image->nWidth, image->nHeight, image->nPitchY, image->nPitchU,
                image->nPitchV);
}

void xTraceImage(const tagBITMAPINFO* bmi) {
  if (!bmi || bmi->bmiHeader.biWidth <= 0 || bmi->bmiHeader.biHeight <= 0) return;
  // After the header come the Y plane (w by h), then V, then U, each cw by (h+1)/2. Example: 5x3
  // gives a 15-byte Y plane and 3x2 chroma planes of 6 bytes.
  const int w = bmi->bmiHeader.biWidth, h = bmi->bmiHeader.biHeight, cw = (w + 1) / 2;
  const uint8_t* y = reinterpret_cast<const uint8_t*>(bmi) + sizeof(tagBITMAPINFOHEADER);
  const uint8_t* v = y + size_t(w) * h;
  const uint8_t* u = v + size_t(cw) * ((h + 1) / 2);
  xTraceImage(y, u, v, w, h, w, cw, cw);
}
