#pragma once
// The slideshow sources (slideshow.dylib): media files placed on a timeline
// played as one VideoDecoder at a fixed size and rate (black where no clip
// has started) and one AudioDecoder mixing every clip active at the time.
// Sources are added before the first frame is taken.
#include <cstdint>

#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "ProcessParam.h"
#include "Watermark.h"

struct VideoSlideParam {
  int32_t nWidth;
  int32_t nHeight;
  double dFrameRate;  // 0: the first clip's rate; above 200 counts as 30
  uint32_t dwFourCC;  // output pixel format
  int32_t nBitCount;
  WatermarkParam watermark;  // drawn on every clip
};

struct AudioSlideParam {
  int32_t nSampleRate;  // 0 in any of the three: from the first source added
  int32_t nChannels;
  int32_t nBitsPerSample;
  int32_t nReserved;
};

MV_CAPI VideoDecoder* SDVideoCreate(const VideoSlideParam* param);
MV_CAPI AudioDecoder* SDAudioCreate(const AudioSlideParam* param);
MV_CAPI void SDVideoDestroy(VideoDecoder* slide);
MV_CAPI void SDAudioDestroy(AudioDecoder* slide);
// 1 when the clip was added; the record's end fields then hold the
// effective interval.
MV_CAPI int SDAddVideoSource(VideoDecoder* slide, const wchar_t* path, VideoProcessParam* param);
MV_CAPI int SDAddAudioSource(AudioDecoder* slide, const wchar_t* path, AudioProcessParam* param);
