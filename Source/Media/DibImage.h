#pragma once
// A device-independent bitmap: a 40-byte BITMAPINFOHEADER (with a palette
// of 4 << bits bytes behind it for 8 bits or fewer) and a zeroed pixel buffer
// whose rows are padded to 4 bytes.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "PortTypes.h"

class DibImage {
 public:
  DibImage() = default;
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  // 1 when the bitmap has these dimensions (kept as it is when it already
  // had them), 0 when the sizes are not positive or memory runs out.
  virtual int Create(int width, int height, int bits);
  virtual ~DibImage();

  void Clear();
  // Writes a BMP file: the 14-byte file header, the info header (and
  // palette) and the bits, little-endian field by field, replacing the file
  // whole. 1 on success, 0 without bits or when the file cannot be written
  // (a null path counts as the empty one).
  int Save(const char* path) const;

  int32_t nRowSize = 0;
  uint8_t* pBits = nullptr;
  BITMAPINFOHEADER* pHeader = nullptr;
};

// Copies the visible Y rows, then U, then V of a picture frame into the pixel
// area right behind the 40-byte header that info points to (the caller sizes
// it). Nothing when either is null.
void CopyImage(const MEDIA_FRAME* frame, BITMAPINFOHEADER* info);
