#pragma once
// In-place line deinterlacing of a YV12 picture frame, shared by the video
// decoder objects and the effect processors that wrap them.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"

enum DEINTERLACE_STYLE : int32_t {
  DEINTERLACE_NONE = 0,
  DEINTERLACE_DOUBLE_EVEN = 1,   // each even line copied over the odd line below
  DEINTERLACE_DOUBLE_ODD = 2,    // each odd line copied over the even line above
  DEINTERLACE_BLEND_ODD = 3,     // odd lines become the average of their neighbours
  DEINTERLACE_BLEND_EVEN = 4,    // even lines (from the third) likewise
  DEINTERLACE_NONE_2 = 5,
};

// Rows are taken as the frame's width apart in Y and (width + 1) / 2 in U and
// V, as the frames made by CreateYV12Frame lay them out. Styles 0, 5 and
// unknown values, and a null frame, do nothing.
void DeinterlaceImage(MEDIA_FRAME* frame, DEINTERLACE_STYLE style);
