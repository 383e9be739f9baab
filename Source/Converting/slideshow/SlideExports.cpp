// The plain functions of slideshow.dylib.
#include <new>

#include "AudioSlide.h"
#include "LogClient.h"
#include "Slideshow.h"
#include "VideoSlide.h"

// A null record gives null without a log line; only a failed allocation is logged, and both cases
// return null.
MV_CAPI VideoDecoder* SDVideoCreate(const VideoSlideParam* param) {
  if (!param) return nullptr;
  auto* s = new (std::nothrow) VideoSlide(param);
  if (!s) LogEx(L"Allocate memory to VideoSlide failure.");
  return s;
}

MV_CAPI AudioDecoder* SDAudioCreate(const AudioSlideParam* param) {
  if (!param) return nullptr;
  auto* s = new (std::nothrow) AudioSlide(param);
  if (!s) LogEx(L"Allocate memory to AudioSlide failure.");
  return s;
}

// The pointer must have come from SDVideoCreate, since it is cast back to VideoSlide before the
// delete; a null pointer makes the delete do nothing.
MV_CAPI void SDVideoDestroy(VideoDecoder* slide) { delete static_cast<VideoSlide*>(slide); }
MV_CAPI void SDAudioDestroy(AudioDecoder* slide) { delete static_cast<AudioSlide*>(slide); }

// A null handle counts as a refused clip (0), and the caller's record is left untouched.
MV_CAPI int SDAddVideoSource(VideoDecoder* slide, const wchar_t* path, VideoProcessParam* param) {
  return slide ? static_cast<VideoSlide*>(slide)->AddVideoSource(path, param) : 0;
}

MV_CAPI int SDAddAudioSource(AudioDecoder* slide, const wchar_t* path, AudioProcessParam* param) {
  return slide ? static_cast<AudioSlide*>(slide)->AddAudioSource(path, param) : 0;
}
