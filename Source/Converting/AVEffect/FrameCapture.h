#pragma once
// Saving a YV12 picture as a 24-bit BMP file, or as a JPEG through the
// library's own writer and a temporary BMP beside the JPEG.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"
#include "PortTypes.h"

// The temporary bitmap of a JPEG capture is the JPEG path followed by this.
constexpr char kJpegTempSuffix[] = ".tmp~yuv~2~rgb~temp.bmp";

// Format 0 writes a BMP, any other a JPEG. 1 when the file was written.
MV_EXPORT int SaveYUVImage(const wchar_t* path, int format, int width, int height, const uint8_t* y,
                           const uint8_t* u, const uint8_t* v, int yPitch, int uPitch, int vPitch);

// Tracing hooks: the picture is converted to RGB and thrown away.
MV_EXPORT void xTraceImage(const YUVImage* image);
MV_EXPORT void xTraceImage(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                           int yPitch, int uPitch, int vPitch);
// YV12 bits (Y, V, U) right after the 40-byte header.
MV_EXPORT void xTraceImage(const tagBITMAPINFO* bmi);
