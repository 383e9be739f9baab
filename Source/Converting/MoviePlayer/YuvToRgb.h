#pragma once
// Planar YUV 4:2:0 to packed RGB and packed YUV, and the BMP snapshot
// writers. Every converter takes: Y plane, Y stride, chroma plane A, chroma
// plane B, chroma stride, destination, width, height, destination stride.
// In the RGB members A is V (Cr) and B is U (Cb). Pixel (x, y) uses chroma
// sample x / 2 of chroma row y / 2. A negative height reads the source
// bottom row first and writes the destination top-down.
#include "Export.h"
#include "PortTypes.h"

struct YUVImage;

// Fills the 8-bit tables of yuv2rgb_24 (again gives the same values).
MV_CAPI void init_yuv2rgb();

// 4 bytes R, G, B, 0 per pixel; destination stride in pixels.
MV_CAPI void yuv2rgb_32(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                        int uvStride, unsigned char* dst, int width, int height, int dstStride);
// 3 bytes R, G, B per pixel; destination stride in bytes. Two pixels per
// step: an odd width gets its last pixel converted alone.
MV_CAPI void yuv2rgb_24(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                        int uvStride, unsigned char* dst, int width, int height, int dstStride);
// 16-bit words, red in the low bits; destination stride in pixels (both).
MV_CAPI void yuv2rgb_555(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                         int uvStride, unsigned char* dst, int width, int height, int dstStride);
MV_CAPI void yuv2rgb_565(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                         int uvStride, unsigned char* dst, int width, int height, int dstStride);
// Y0 A Y1 B and A Y0 B Y1 groups; destination stride in bytes. Both
// convert only whole pixel pairs and row pairs: an odd last column or row is
// left as it was (rounding up would read past the source planes).
MV_CAPI void yuy2_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                      int uvStride, unsigned char* dst, int width, int height, int dstStride);
MV_CAPI void uyvy_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                      int uvStride, unsigned char* dst, int width, int height, int dstStride);
// Y plane at stride step, then plane B, then plane A at stride step / 2;
// returns step / 2.
MV_CAPI int yuv12_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                      int uvStride, unsigned char* dst, int width, int height, int step);

// Snapshots: a 24-bit bottom-up BMP file, replaced whole; a file that
// cannot be written is skipped silently. Tightly packed planes (the three
// trailing sizes are ignored).
MV_CAPI void SaveYV12_2_BMP(const char* path, int width, int height, unsigned char* y, unsigned char* u,
                            unsigned char* v, int, int, int);
// The picture with its own strides; a null picture or path does nothing.
MV_CAPI void SaveYUVImage(const YUVImage* picture, const char* path);
// A YV12 buffer right after the 40-byte header: Y, then V, then U.
MV_CAPI void SaveImage(tagBITMAPINFO* header, const char* path);
