#pragma once
// The effect library: video and audio decoders wrapped with a title's edit
// settings and watermarks, frame capture to BMP and JPEG, the constant-rate
// decorators, and the PCM converter. Handles are
// the processor objects themselves and can be used as the decoders they
// wrap; every function ignores a null handle.
#include <cstdint>

#include "AudioConverter.h"
#include "Deinterlace.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "FrameCapture.h"
#include "JpegWriter.h"
#include "PictureFilters.h"
#include "PortTypes.h"
#include "ResizeGeometry.h"
#include "Watermark.h"

// Video: resize may be null; frame rate -1 keeps the source's timing, 0
// re-times to the source's own rate. Null for a null source.
MV_CAPI VideoDecoder* PCVideoInit(VideoDecoder* source, const RESIZE_PARAM* resize, double frameRate,
                                  bool keepLastFrame);
MV_CAPI void PCVideoRelease(VideoDecoder* handle);
MV_CAPI double PCVideoSeek(VideoDecoder* handle, double seconds, uint32_t flags);
// 1 when the rectangle was taken; a null rectangle is ignored.
MV_CAPI int PCSetCropRect(VideoDecoder* handle, const tagRECT* rect);
MV_CAPI VideoDecoder* PCSetVideoBrightness(VideoDecoder* handle, int32_t value);
MV_CAPI VideoDecoder* PCSetContrast(VideoDecoder* handle, int32_t value);
MV_CAPI VideoDecoder* PCSetVideoSaturation(VideoDecoder* handle, int32_t value);
MV_CAPI VideoDecoder* PCSetExFilterFlag(VideoDecoder* handle, uint32_t flags);
MV_CAPI VideoDecoder* PCSetFlipFlag(VideoDecoder* handle, uint32_t flags);
MV_CAPI VideoDecoder* PCSetVideoDeintelace(VideoDecoder* handle, DEINTERLACE_STYLE style);

// Watermarks: a 32-bit bitmap with alpha (rows top-down) or planar YUV with
// alpha (bit count 20); other input prints a format message and leaves no
// watermark. Null bits: they follow the 40-byte header. With a rectangle (in
// source pixels) the image watermark is drawn there, without one at 4/5 of
// the output width and the alignment (0 and 5 centred, 1..9 the 3 x 3 grid).
MV_CAPI void PCSetWatermarkImage(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits,
                                 const tagRECT* rect, int32_t opacity);
MV_CAPI void PCSetWatermarkImageAlign(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits,
                                      int32_t align, int32_t opacity);
// Hides (1) or shows (0) the image watermark; returns whether it is shown.
MV_CAPI int32_t PCDisableWatermark(VideoDecoder* handle, int32_t disable);
// The user watermark at a place given in fractions of the output picture;
// row order 1 when the bitmap's rows are stored bottom-up. The all-ones
// pointer for bmi or bits moves the picture it has; a null one removes it.
MV_CAPI void PCSetUserWatermarkImage(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits,
                                     const tagFRECT* place, int32_t opacity, int32_t rowOrder);
// Accepted and ignored.
MV_CAPI void PCSetWatermarkSrcID(VideoDecoder* handle, void* sourceId, const wchar_t* name, const tagRECT* rect,
                                 int32_t opacity);
MV_CAPI void PCSetWatermarkSrcIDAlign(VideoDecoder* handle, void* sourceId, const wchar_t* name, int32_t align,
                                      int32_t opacity);
// Saves the picture shown last (format 0 BMP, else JPEG); 1 when saved, 0
// also before the first picture.
MV_CAPI int32_t PCCaptureImage(VideoDecoder* handle, const wchar_t* path, int32_t format, uint32_t reserved);

// Audio: a target rate of 0 converts nothing (volume only); a non-zero even
// flag evens out the source's stamps first. Null for a null source.
MV_CAPI AudioDecoder* PCAudioInit(AudioDecoder* source, int32_t sampleRate, int32_t channels, int32_t bits,
                                  uint32_t even);
MV_CAPI void PCAudioRelease(AudioDecoder* handle);
MV_CAPI double PCAudioSeek(AudioDecoder* handle, double seconds);
MV_CAPI AudioDecoder* PCSetVolum(AudioDecoder* handle, int32_t percent);

// The constant-rate decorators on their own. A video source without a frame
// rate (and none given) cannot be re-timed: null.
MV_CAPI VideoDecoder* PEVideoCreate(VideoDecoder* source, double frameRate);
MV_CAPI AudioDecoder* PEAudioCreate(AudioDecoder* source);
MV_CAPI void PEVideoDestroy(VideoDecoder* decorator);
MV_CAPI void PEAudioDestroy(AudioDecoder* decorator);
