#pragma once
// The effect library: video and audio decoders wrapped with a title's edit
// settings, the constant-rate decorators, and the PCM converter. Handles are
// the processor objects themselves and can be used as the decoders they
// wrap; every function ignores a null handle.
#include <cstdint>

#include "AudioConverter.h"
#include "Deinterlace.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "PictureFilters.h"
#include "PortTypes.h"
#include "ResizeGeometry.h"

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
