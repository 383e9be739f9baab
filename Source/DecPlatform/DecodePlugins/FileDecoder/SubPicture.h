#pragma once
// The file decoder library's side of the DVD sub-picture decoder: the record
// it produces, the binding of "subpicdec.dylib" (optional: without it video
// decodes without overlays) and the blending into a picture.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "DemuxHost/DemuxInterface.h"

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
  int32_t nStride;   // the video width
  int32_t nHeight;   // the video height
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

// The five exports of the sub-picture decoder library.
typedef void* (*PFN_ST_DVD_INIT)(int width, int height, unsigned char** palette);
typedef int (*PFN_ST_DVD_PUT_DATA)(void* decoder, MEDIA_BLOCK* block);
typedef SubPicFrame* (*PFN_ST_DVD_GET_NEXT_FRAME)(void* decoder);
typedef void* (*PFN_ST_DVD_RESET)(void* decoder);
typedef void (*PFN_ST_DVD_CLOSE)(void* decoder);

// Null while the library is not loaded; callers test each before use. Set
// and cleared only at library start-up and shut-down, when no decoder exists.
MV_CAPI PFN_ST_DVD_INIT DVDSubPicCreate;
MV_CAPI PFN_ST_DVD_PUT_DATA DVDSubPicPutData;
MV_CAPI PFN_ST_DVD_GET_NEXT_FRAME DVDSubPicGetNextFrame;
MV_CAPI PFN_ST_DVD_RESET DVDSubPicReset;
MV_CAPI PFN_ST_DVD_CLOSE DVDSubPicClose;
MV_CAPI void* g_hDVDLib;

// Binds "subpicdec.dylib" of the application folder (first unbinding what
// is bound); a missing library or entry only logs.
void LoadDVDSubPlugin();
void FreeDVDSubPlugin();

// Blends the visible box of the sub-picture into a YV12 picture whose rows
// are its width apart (chroma (width + 1) / 2), as the work pictures are.
void WriteSubPic(MEDIA_FRAME* picture, const SubPicFrame* subpic);
// Frees the four planes and the record of a sub-picture copy; null ignored.
void ReleaseSubPicFrame(SubPicFrame* subpic);
