#pragma once
// In-place operations on YV12 pictures: brightness, contrast, saturation,
// six picture filters and the two flips. Luma stays within 16..235 and
// chroma within 16..240 wherever a new value is computed.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"

enum : uint32_t {
  FILTER_GRAY = 0x01,
  FILTER_EMBOSS = 0x02,
  FILTER_NEGATIVE = 0x04,
  FILTER_BLACK_WHITE = 0x08,
  FILTER_WHITE_BLACK = 0x10,
  FILTER_OLD_PHOTO = 0x20,
};
enum : uint32_t {
  FLIP_HORIZONTAL = 0x01,
  FLIP_VERTICAL = 0x02,
};

// Brightness, then contrast, then saturation; a value of 0 skips its step.
MV_EXPORT void AdjustImage(MEDIA_FRAME* frame, int brightness, int contrast, int saturation);
MV_EXPORT void AdjustImage(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch, int vPitch,
                           int width, int height, int brightness, int contrast, int saturation);
MV_EXPORT void AdjustBrightness(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch,
                                int vPitch, int width, int height, int value);
MV_EXPORT void AdjustContrast(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch,
                              int vPitch, int width, int height, int value);
MV_EXPORT void AdjustSaturation(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch,
                                int vPitch, int width, int height, int value);

MV_EXPORT void FilterGray(MEDIA_FRAME* frame);
MV_EXPORT void FilterEmboss(MEDIA_FRAME* frame);
MV_EXPORT void FilterNegative(MEDIA_FRAME* frame);
MV_EXPORT void FilterBlackWhite(MEDIA_FRAME* frame);
MV_EXPORT void FilterWhiteBlack(MEDIA_FRAME* frame);
MV_EXPORT void FilterOldPhoto(MEDIA_FRAME* frame);
MV_EXPORT void FlipImageHorz(MEDIA_FRAME* frame);
MV_EXPORT void FlipImageVert(MEDIA_FRAME* frame);
