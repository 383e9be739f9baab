#pragma once
// How a clip placed on a slideshow timeline is described: its interval on
// the timeline and in the source, and the edit settings its effect
// processor gets. Times in seconds.
#include <cstdint>

#include "FileDecoder/DecoderInterfaces.h"
#include "PortTypes.h"
#include "Watermark.h"

struct VideoProcessParam {
  double dStart;        // on the timeline; negative counts as 0
  double dEnd;          // on the timeline; 0: as long as the source interval
  double dSourceBegin;  // in the source; negative counts as 0
  double dSourceEnd;    // in the source; 0: to the end of the source
  tagRECT rtCrop;       // source pixels; all four 0: no crop
  int32_t nBrightness;
  int32_t nContrast;
  int32_t nSaturation;
  uint32_t dwFilterFlags;
  uint32_t dwFlipFlags;
  uint32_t dwDecoderFourCC;  // 0: the library the media information names
  DecParam decParam;
  int32_t nDeinterlace;
  int32_t nResizeMethod;   // IMAGE_RESIZE_METHOD
  int32_t nInterpolation;  // IMAGE_INTERPOLATION
  UserWatermarkParam userWatermark;
};

struct AudioProcessParam {
  double dStart;
  double dEnd;
  double dSourceBegin;
  double dSourceEnd;
  int32_t nVolume;  // percent; 100 unchanged
  uint32_t dwDecoderFourCC;
  DecParam decParam;
};
