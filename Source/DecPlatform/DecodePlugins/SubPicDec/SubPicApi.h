#pragma once
// The interface of the DVD sub-picture decoder library "subpicdec.dylib":
// the record it produces and its five exports, as the file decoder library
// binds them.
#include <cstdint>

#include "DemuxInterface.h"

// A decoded sub-picture: four full-size planes of one byte per pixel (the
// chroma planes are not subsampled), the box of visible pixels and its time.
struct SubPicFrame {
  int32_t nReserved;
  uint8_t* pY;
  uint8_t* pU;
  uint8_t* pV;
  uint8_t* pA;
  int32_t nOffsetX;  // added to the box when drawing
  int32_t nOffsetY;
  int32_t nStride;  // the video width
  int32_t nHeight;  // the video height
  int32_t nBoxLeft;
  int32_t nBoxTop;
  int32_t nBoxWidth;
  int32_t nBoxHeight;
  int32_t nStrideU;  // not read by the blending
  int32_t nStrideV;
  int32_t nStrideA;
  int64_t llStartTime;  // 100 ns
  int32_t nDuration;    // 100 ns
};

// The palette of a sub-picture stream, the first buffer of its extra data:
// 16 entries of Y, Cr, Cb.
constexpr int kSubPicPaletteBytes = 48;

typedef void* (*PFN_ST_DVD_INIT)(int width, int height, unsigned char** palette);
typedef int (*PFN_ST_DVD_PUT_DATA)(void* decoder, MEDIA_BLOCK* block);
typedef SubPicFrame* (*PFN_ST_DVD_GET_NEXT_FRAME)(void* decoder);
typedef void* (*PFN_ST_DVD_RESET)(void* decoder);
typedef void (*PFN_ST_DVD_CLOSE)(void* decoder);
