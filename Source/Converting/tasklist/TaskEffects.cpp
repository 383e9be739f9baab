// What a task turns into: its effect chain, its slideshow parameters and
// the merge sources.
#include <cstring>

#include "AVEffect.h"
#include "EffectSettings.h"
#include "EncoderHost.h"
#include "Slideshow.h"
#include "TaskEffects.h"
#include "TaskList.h"

namespace {

// Pointer fields are shared with the task; the name buffer is copied whole.
WatermarkParam WatermarkOf(const TaskItem& t) {
  WatermarkParam w{};
  w.pSourceID = t.pWatermarkSourceID;
  memcpy(w.szSourceName, t.szWatermarkSourceName, sizeof(w.szSourceName));
  w.rtPlace = t.rtWatermark;
  w.nOpacity = t.nWatermarkOpacity;
  w.pbmi = t.pWatermarkImage;
  w.pBits = t.pWatermarkBits;
  w.nAlign = t.nWatermarkAlign;
  return w;
}

// Output size, rate and format come from the task's encode parameters; merged runs use the first
// task's.
VideoSlideParam SlideParamOf(const TaskItem& t) {
  VideoSlideParam p{};
  const VideoParam& v = t.encodeParam.video;
  p.nWidth = v.nWidth;
  p.nHeight = v.nHeight;
  p.dFrameRate = v.dFrameRate;
  p.dwFourCC = v.dwInputFormat;
  p.nBitCount = v.nBitCount;
  p.watermark = WatermarkOf(t);
  return p;
}

AudioSlideParam AudioSlideParamOf(const TaskItem& t) {
  const AudioParam& a = t.encodeParam.audio;
  return AudioSlideParam{a.nSampleRate, a.nChannels, a.nBitsPerSample, 0};
}

// Output times of task i on the merged timeline: unset ones follow the
// tasks before it.
template <typename Param>
void PlaceOnTimeline(Param& p, double& sum) {
  // Unset output times follow the tasks before: sources 0..10 and 5..20 with no output times
  // become 0..10 and 10..25, and the sum is 25.
  if (p.dStart < 0) p.dStart = sum;
  if (p.dEnd < 0) p.dEnd = p.dStart + p.dSourceEnd - p.dSourceBegin;
  sum += p.dEnd - p.dStart;
}

}  // namespace

MV_CAPI void InitEncParam(EncodeParam* p) {
  if (!p) return;
  EWDefaultEncodeParam(p);
  p->video.dwFourCC = FourCC("Xvid");
}

// Zeroed, then full volume, output range unset (-1) and default encode parameters.
MV_CAPI void InitTaskItem(TaskItem* t) {
  if (!t) return;
  memset(t, 0, sizeof(*t));
  t->nVolume = 100;
  t->dOutputBegin = -1;
  t->dOutputEnd = -1;
  InitEncParam(&t->encodeParam);
}

// Output times are passed as they are, so -1 stays unset; null task leaves p untouched.
MV_CAPI void GetVideoProcessParam(VideoProcessParam& p, const TaskItem* t) {
  if (!t) return;
  p.dStart = t->dOutputBegin;
  p.dEnd = t->dOutputEnd;
  p.dSourceBegin = t->dSourceBegin;
  p.dSourceEnd = t->dSourceEnd;
  p.rtCrop = t->rtCrop;
  p.nBrightness = t->nBrightness;
  p.nContrast = t->nContrast;
  p.nSaturation = t->nSaturation;
  p.dwFilterFlags = t->dwFilterFlags;
  p.dwFlipFlags = t->dwFlipFlags;
  p.dwDecoderFourCC = t->dwDecoderFourCC;
  p.decParam = t->videoRequest;
  p.nDeinterlace = t->nDeinterlace;
  p.nResizeMethod = t->encodeParam.video.nResizeMode;
  p.nInterpolation = t->encodeParam.video.nInterpolation;
}

MV_CAPI void GetAudioProcessParam(AudioProcessParam& p, const TaskItem* t) {
  if (!t) return;
  p.dStart = t->dOutputBegin;
  p.dEnd = t->dOutputEnd;
  p.dSourceBegin = t->dSourceBegin;
  p.dSourceEnd = t->dSourceEnd;
  p.nVolume = t->nVolume;
  p.dwDecoderFourCC = t->dwDecoderFourCC;
  p.decParam = t->audioRequest;
}

// Null input gives null, and so does a failed processor.
MV_CAPI VideoDecoder* EffectVideoCreate(VideoDecoder* video, TaskItem& t) {
  if (!video) return nullptr;
  const VideoParam& v = t.encodeParam.video;
  const xVideoInfo* src = video->GetStreamInfo() ? &video->GetStreamInfo()->videoInfo : nullptr;
  RESIZE_PARAM resize{v.nWidth, v.nHeight, v.nInterpolation, v.nResizeMode};
  // Resizes when no stream information exists, the size differs, or a resize mode is set: 720x576
  // to 640x480 resizes, and equal sizes with mode 0 pass through.
  const bool resized = !src || v.nWidth != src->nWidth || v.nHeight != src->nHeight || v.nResizeMode != 0;
  VideoDecoder* e = PCVideoInit(video, resized ? &resize : nullptr, -1.0, false);
  if (!e) return nullptr;
  ApplyPictureSettings(e, t.rtCrop, t.nBrightness, t.nContrast, t.nSaturation, t.dwFilterFlags, t.dwFlipFlags,
                       t.nDeinterlace);
  ApplyWatermark(e, WatermarkOf(t));
  return e;
}

MV_CAPI AudioDecoder* EffectAudioCreate(AudioDecoder* audio, TaskItem& t) {
  if (!audio) return nullptr;
  const AudioParam& a = t.encodeParam.audio;
  // Converts to the encoder's sample rate, channels and bit depth before volume is applied.
  AudioDecoder* e = PCAudioInit(audio, a.nSampleRate, a.nChannels, a.nBitsPerSample, 0);
  PCSetVolum(e, t.nVolume);
  return e;
}

MV_CAPI void EffectVideoDestroy(VideoDecoder* effect) { PCVideoRelease(effect); }
MV_CAPI void EffectAudioDestroy(AudioDecoder* effect) { PCAudioRelease(effect); }

VideoDecoder* CreateMergeVideoSliderDecoder(std::vector<TaskItem>& tasks) {
  // The first task decides: no video in it means no merged video, whatever the others ask.
  if (tasks.empty() || tasks[0].encodeParam.bNoVideo) return nullptr;
  const VideoSlideParam sp = SlideParamOf(tasks[0]);
  VideoDecoder* slide = SDVideoCreate(&sp);
  if (!slide) return nullptr;
  double sum = 0;
  for (TaskItem& t : tasks) {
    VideoProcessParam p{};
    GetVideoProcessParam(p, &t);
    // Places each task after the previous ones before adding it as a slide source.
    PlaceOnTimeline(p, sum);
    SDAddVideoSource(slide, t.szSourcePath, &p);
  }
  return slide;
}

AudioDecoder* CreateMergeAudioSliderDecoder(std::vector<TaskItem>& tasks) {
  if (tasks.empty() || tasks[0].encodeParam.bNoAudio) return nullptr;
  const AudioSlideParam sp = AudioSlideParamOf(tasks[0]);
  AudioDecoder* slide = SDAudioCreate(&sp);
  if (!slide) return nullptr;
  double sum = 0;
  for (TaskItem& t : tasks) {
    AudioProcessParam p{};
    GetAudioProcessParam(p, &t);
    PlaceOnTimeline(p, sum);
    SDAddAudioSource(slide, t.szSourcePath, &p);
  }
  return slide;
}

// Single-task slides keep the task's output times as given, unset ones included.
MV_CAPI VideoDecoder* CreateVideoSliderDecoder(TaskItem* t) {
  if (!t) return nullptr;
  const VideoSlideParam sp = SlideParamOf(*t);
  VideoDecoder* slide = SDVideoCreate(&sp);
  VideoProcessParam p{};
  GetVideoProcessParam(p, t);
  if (slide) SDAddVideoSource(slide, t->szSourcePath, &p);
  return slide;
}

MV_CAPI AudioDecoder* CreateAudioSliderDecoder(TaskItem* t) {
  if (!t) return nullptr;
  const AudioSlideParam sp = AudioSlideParamOf(*t);
  AudioDecoder* slide = SDAudioCreate(&sp);
  AudioProcessParam p{};
  GetAudioProcessParam(p, t);
  if (slide) SDAddAudioSource(slide, t->szSourcePath, &p);
  return slide;
}

// Both outputs are nulled first, so a null task leaves them null.
MV_CAPI void CreateSliderDecoder(TaskItem* t, VideoDecoder*& video, AudioDecoder*& audio) {
  video = nullptr;
  audio = nullptr;
  if (!t) return;
  // Unset start becomes 0 and unset end follows the source span: source 5..20 gives 0..15.
  const auto place = [](auto& p) {
    if (p.dStart < 0) p.dStart = 0;
    if (p.dEnd < 0) p.dEnd = p.dSourceEnd + p.dStart - p.dSourceBegin;
  };
  if (!t->encodeParam.bNoVideo) {
    const VideoSlideParam sp = SlideParamOf(*t);
    video = SDVideoCreate(&sp);
    VideoProcessParam p{};
    GetVideoProcessParam(p, t);
    // Deinterlacing is turned off for these slides whatever the task asks.
    p.nDeinterlace = 0;
    place(p);
    if (video) SDAddVideoSource(video, t->szSourcePath, &p);
  }
  if (!t->encodeParam.bNoAudio) {
    const AudioSlideParam sp = AudioSlideParamOf(*t);
    audio = SDAudioCreate(&sp);
    AudioProcessParam p{};
    GetAudioProcessParam(p, t);
    place(p);
    if (audio) SDAddAudioSource(audio, t->szSourcePath, &p);
  }
}

// Releases the slide decoders built by the merge creators.
MV_CAPI void DestroyMergeVideoSliderDecoder(VideoDecoder* video) { SDVideoDestroy(video); }
MV_CAPI void DestroyMergeAudioSliderDecoder(AudioDecoder* audio) { SDAudioDestroy(audio); }
