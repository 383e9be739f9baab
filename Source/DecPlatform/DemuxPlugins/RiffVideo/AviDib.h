#pragma once
// The picture side of the older AVI reader interface: the picture holders
// (empty on this system: nothing decodes into them), the bitmap-to-24-bit
// converter and the FourCCs a YUV decoder takes.
#include <cstdint>

#include "Export.h"
#include "PortTypes.h"

class MV_EXPORT CNewDib {
 public:
  CNewDib() = default;
  virtual ~CNewDib();
  CNewDib(const CNewDib&) = delete;
  CNewDib& operator=(const CNewDib&) = delete;

  BITMAPINFOHEADER* bitmap_info() const { return m_header; }
  unsigned char* image_data() const { return m_bits; }

 protected:
  BITMAPINFOHEADER* m_header = nullptr;
  unsigned char* m_bits = nullptr;
};

class MV_EXPORT CQDibEx : public CNewDib {
 public:
  ~CQDibEx() override;
};

// Bytes of a bottom-up or top-down bitmap of that header, rows padded to
// four bytes; 0 for sizes that do not fit 32 bits.
uint32_t DibImageSize(const BITMAPINFOHEADER& header);

// The pixels of source (1, 4, 8, 16 or 32 bits a pixel, as format says) as
// 24-bit blue-green-red rows in target, each row padded to four bytes.
// Nothing happens for a null pointer, source equal to target, or another bit
// count.
MV_EXPORT void WriteToRgb24(BITMAPINFO* format, unsigned char* source, unsigned char* target);

// 1 when the FourCC (any case) names a codec that decodes to YUV.
MV_EXPORT int IsYUVEnable(unsigned long fcc);
