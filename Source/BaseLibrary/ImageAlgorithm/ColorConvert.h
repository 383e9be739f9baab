#pragma once
// Pixel-format conversions between planar YUV 4:2:0, packed YUY2/UYVY and
// 24/32-bit RGB bitmaps, BT.601 studio range in fixed point.
//
// RGB bitmaps are blue, green, red (and a fourth byte) per pixel; 24-bit rows
// are padded to 4 bytes; bitmaps are bottom-up unless a routine says the
// rows are in memory order. A refused call (null pointers, wrong bit count,
// an empty or odd size where pairs are needed) writes nothing.
#include "Export.h"
#include "PortTypes.h"

// 4:2:0 planes to bitmaps described by the header (width, height, bit count).
MV_EXPORT void Yuv420_2_rgb24(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                              const unsigned char* pY, const unsigned char* pU,
                              const unsigned char* pV, int nYPitch, int nUPitch, int nVPitch);
// The fourth byte of each pixel is left as it was.
MV_EXPORT void Yuv420_2_rgb32(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                              const unsigned char* pY, const unsigned char* pU,
                              const unsigned char* pV, int nYPitch, int nUPitch, int nVPitch);
// Rows in memory order (plane row 0 is the first row in memory), alpha 255.
MV_EXPORT void Yuv420_2_Argb(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                             const unsigned char* pY, const unsigned char* pU,
                             const unsigned char* pV, int nYPitch, int nUPitch, int nVPitch);
// Ten-bit formula, even part of the picture only.
MV_EXPORT void Yuv420_2_rgb24Simple(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                                    const unsigned char* pY, const unsigned char* pU,
                                    const unsigned char* pV, int nYPitch, int nUPitch,
                                    int nVPitch);

// Bitmaps to 4:2:0 planes.
MV_EXPORT void Rgb24_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                              int nYPitch, int nUPitch, int nVPitch,
                              const tagBITMAPINFOHEADER* lpSrcBmi, const unsigned char* lpSrcBits);
MV_EXPORT void Rgb32_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                              int nYPitch, int nUPitch, int nVPitch,
                              const tagBITMAPINFOHEADER* lpSrcBmi, const unsigned char* lpSrcBits);
// Rows in memory order (first row in memory is plane row 0).
MV_EXPORT void Argb_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                             int nYPitch, int nUPitch, int nVPitch,
                             const tagBITMAPINFOHEADER* lpSrcBmi, const unsigned char* lpSrcBits);
// 32-bit pixels without a header: a positive height takes the rows in memory
// order, a negative one takes |height| rows from the last one backward.
// Returns 1 when converted, 0 when refused.
MV_EXPORT int Rgb32_2_yuv420_Ex(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                                int nYPitch, int nUPitch, int nVPitch,
                                const unsigned char* lpSrcBits, int nWidth, int nHeight,
                                int nSrcPitch);
// Plus an alpha plane (Y pitch) from each pixel's fourth byte; order 0 takes
// the rows in memory order, any other value bottom-up.
MV_EXPORT void Rgb32_2_yuv420A(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                               unsigned char* pA, int nYPitch, int nUPitch, int nVPitch,
                               const tagBITMAPINFOHEADER* lpSrcBmi,
                               const unsigned char* lpSrcBits, int nOrder);
MV_EXPORT void Rgb32_2_yuv420A_R(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                                 unsigned char* pA, int nYPitch, int nUPitch, int nVPitch,
                                 const tagBITMAPINFOHEADER* lpSrcBmi,
                                 const unsigned char* lpSrcBits);
// Ten-bit formula, even part of the picture only.
MV_EXPORT void Rgb24_2_yuv420Simple(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                                    int nYPitch, int nUPitch, int nVPitch,
                                    const tagBITMAPINFOHEADER* lpSrcBmi,
                                    const unsigned char* lpSrcBits);

// Packed 4:2:2: order flag non-zero is YUY2 (Y0 U Y1 V), zero is UYVY.
MV_EXPORT void Yuv420_2_YUY2(unsigned char* lpDst, int nDstPitch, int nReserved, int yDst,
                             int nWidth, int nHeight, unsigned uYuy2,
                             const unsigned char* pY, const unsigned char* pU,
                             const unsigned char* pV, int nYPitch, int nUPitch, int nVPitch,
                             int xSrc, int ySrc);
MV_EXPORT void YUY2_2_Yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                             int nYPitch, int nUPitch, int nVPitch, int xDst, int yDst,
                             int nWidth, int nHeight, const unsigned char* lpSrc, int nSrcPitch,
                             unsigned uYuy2, int nReserved, int ySrc);
MV_EXPORT void YUY2_2_Rgb24(unsigned char* lpBitsDst, int nDstHeight, int nDstPitch, int xDst,
                            int yDst, int nWidth, int nHeight, const unsigned char* lpBitsSrc,
                            int nSrcPitch, unsigned uYuy2, int xSrc, int ySrc);
MV_EXPORT void Rgb24_2_YUY2(unsigned char* lpBitsDst, int nPitchDst, int xDst, int yDst,
                            int cxDst, int nHeight, unsigned uYuy2,
                            const unsigned char* lpBitsSrc, int nSrcHeight, int nPitchSrc,
                            int xSrc, int ySrc);

// Rectangle copies. YV12_Blt_fast copies luma rows y .. yEnd - 1 (an even
// count) and the matching chroma rows.
MV_EXPORT void YV12_Blt_fast(unsigned char* pDstY, unsigned char* pDstU, unsigned char* pDstV,
                             int nDstYPitch, int nDstUPitch, int nDstVPitch, int x, int y,
                             int nWidth, int yEnd, const unsigned char* pSrcY,
                             const unsigned char* pSrcU, const unsigned char* pSrcV,
                             int nSrcYPitch, int nSrcUPitch, int nSrcVPitch, int xSrc, int ySrc);
// Swaps the byte order when the two flags differ.
MV_EXPORT void YUY2_Blt_fast(unsigned char* lpDst, int nDstPitch, int nReserved1,
                             int nReserved2, int nWidth, int nHeight, unsigned uDstYuy2,
                             const unsigned char* lpSrc, int nSrcPitch, unsigned uSrcYuy2, int x,
                             int y);

// One pixel, ten-bit formulas; results limited to the legal ranges.
MV_EXPORT void PixelRGB_2_YUV(int r, int g, int b, int* y, int* u, int* v);
MV_EXPORT void PixelYUV_2_RGB(int y, int u, int v, int* r, int* g, int* b);
