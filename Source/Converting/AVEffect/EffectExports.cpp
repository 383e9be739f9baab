// The plain functions of the effect library over its processor objects.
#include "AVEffect.h"
#include "AudioEvenProcess.h"
#include "AudioProcess.h"
#include "VideoEvenProcess.h"
#include "VideoProcess.h"

namespace {

// dynamic_cast makes a handle of another type null, so each entry then does nothing, or returns 0
// or null.
VideoProcess* Video(VideoDecoder* handle) { return dynamic_cast<VideoProcess*>(handle); }
AudioProcess* Audio(AudioDecoder* handle) { return dynamic_cast<AudioProcess*>(handle); }

// The setters store one value and return the handle (null for another object).
template <typename Fn>
VideoDecoder* WithVideo(VideoDecoder* handle, Fn set) {
  // Gives null for a handle that is not a VideoProcess, so callers can chain the setters only on
  // valid handles.
  VideoProcess* p = Video(handle);
  if (p) set(*p);
  return p;
}

}  // namespace

// Null source gives null. Otherwise the caller owns the processor and frees it with
// PCVideoRelease.
VideoDecoder* PCVideoInit(VideoDecoder* source, const RESIZE_PARAM* resize, double frameRate, bool keepLastFrame) {
  if (!source) return nullptr;
  return new VideoProcess(source, resize, frameRate, keepLastFrame);
}

// Deleting null does nothing, so a handle of another type is left alone.
void PCVideoRelease(VideoDecoder* handle) { delete Video(handle); }

double PCVideoSeek(VideoDecoder* handle, double seconds, uint32_t flags) {
  VideoProcess* p = Video(handle);
  return p ? p->Seek(seconds, flags) : 0.0;
}

// 1 only when both the handle and the rectangle are present.
int PCSetCropRect(VideoDecoder* handle, const tagRECT* rect) {
  VideoProcess* p = Video(handle);
  if (!p || !rect) return 0;
  p->SetCropRect(rect);
  return 1;
}

// The setters from here on return the handle, or null when it is not a VideoProcess.
VideoDecoder* PCSetVideoBrightness(VideoDecoder* handle, int32_t value) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetBrightness(value); });
}

VideoDecoder* PCSetContrast(VideoDecoder* handle, int32_t value) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetContrast(value); });
}

VideoDecoder* PCSetVideoSaturation(VideoDecoder* handle, int32_t value) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetSaturation(value); });
}

VideoDecoder* PCSetExFilterFlag(VideoDecoder* handle, uint32_t flags) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetExFilterFlag(flags); });
}

VideoDecoder* PCSetFlipFlag(VideoDecoder* handle, uint32_t flags) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetFlipFlag(flags); });
}

VideoDecoder* PCSetVideoDeintelace(VideoDecoder* handle, DEINTERLACE_STYLE style) {
  return WithVideo(handle, [&](VideoProcess& p) { p.SetDeintelace(style); });
}

void PCSetWatermarkImage(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits, const tagRECT* rect,
                         int32_t opacity) {
  // Does nothing for a handle that is not a VideoProcess.
  if (VideoProcess* p = Video(handle)) p->SetWatermarkImage(bmi, bits, rect, opacity);
}

void PCSetWatermarkImageAlign(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits, int32_t align,
                              int32_t opacity) {
  if (VideoProcess* p = Video(handle)) p->SetWatermarkImageAlign(bmi, bits, align, opacity);
}

int32_t PCDisableWatermark(VideoDecoder* handle, int32_t disable) {
  VideoProcess* p = Video(handle);
  return p ? p->DisableWatermark(disable) : 0;
}

void PCSetUserWatermarkImage(VideoDecoder* handle, const tagBITMAPINFO* bmi, const uint8_t* bits,
                             const tagFRECT* place, int32_t opacity, int32_t rowOrder) {
  if (VideoProcess* p = Video(handle)) p->SetUserWatermarkImage(bmi, bits, place, opacity, rowOrder);
}

void PCSetWatermarkSrcID(VideoDecoder*, void*, const wchar_t*, const tagRECT*, int32_t) {}

void PCSetWatermarkSrcIDAlign(VideoDecoder*, void*, const wchar_t*, int32_t, int32_t) {}

// The last flag is not passed on; the result is CaptureImage's, or 0 for another object.
int32_t PCCaptureImage(VideoDecoder* handle, const wchar_t* path, int32_t format, uint32_t) {
  VideoProcess* p = Video(handle);
  return p ? p->CaptureImage(path, format) : 0;
}

// Any nonzero `even` turns evening on. `bits` is passed through, but AudioProcess always outputs
// 16-bit.
AudioDecoder* PCAudioInit(AudioDecoder* source, int32_t sampleRate, int32_t channels, int32_t bits, uint32_t even) {
  if (!source) return nullptr;
  return new AudioProcess(source, sampleRate, channels, bits, even != 0);
}

// Frees only an AudioProcess; PEAudioDestroy frees the bare even wrapper.
void PCAudioRelease(AudioDecoder* handle) { delete Audio(handle); }

double PCAudioSeek(AudioDecoder* handle, double seconds) {
  AudioProcess* p = Audio(handle);
  return p ? p->Seek(seconds) : 0.0;
}

// Same shape as the video setters: the handle back, or null for another object.
AudioDecoder* PCSetVolum(AudioDecoder* handle, int32_t percent) {
  AudioProcess* p = Audio(handle);
  if (p) p->SetVolume(percent);
  return p;
}

VideoDecoder* PEVideoCreate(VideoDecoder* source, double frameRate) {
  // Refuses a source and rate for which EffectiveRate gives no positive rate.
  if (!source || VideoEvenProcess::EffectiveRate(source, frameRate) <= 0) return nullptr;
  return new VideoEvenProcess(source, frameRate);
}

// A bare evening wrapper: no conversion and no volume.
AudioDecoder* PEAudioCreate(AudioDecoder* source) { return source ? new AudioEvenProcess(source) : nullptr; }

// Each destroy deletes only its own type; a handle of another type becomes null and is left alone.
void PEVideoDestroy(VideoDecoder* decorator) { delete dynamic_cast<VideoEvenProcess*>(decorator); }

void PEAudioDestroy(AudioDecoder* decorator) { delete dynamic_cast<AudioEvenProcess*>(decorator); }
