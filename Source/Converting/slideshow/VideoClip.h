#pragma once
// One video file placed on a slideshow timeline: its source interval mapped
// onto the clip's interval at the slideshow's size and rate, frames
// repeated or skipped where the rates differ.
#include <cstdint>
#include <string>

#include "ClipSupport.h"
#include "ProcessParam.h"
#include "Slideshow.h"

class VideoClip : public VideoDecoder {
 public:
  VideoClip(const wchar_t* path, const VideoProcessParam* param, const VideoSlideParam* slide);
  ~VideoClip() override;
  VideoClip(const VideoClip&) = delete;
  VideoClip& operator=(const VideoClip&) = delete;

  void Close() override { End(); }
  int Open(const wchar_t*, const DecParam*, int*) override { return 0; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override { return nullptr; }
  double Seek(double seconds, uint32_t flags) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return const_cast<VideoClip*>(this)->TakeFrame(); }
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override { return const_cast<xVideoInfo*>(&m_outInfo); }
  int Seek(int frame, uint32_t flags) override;
  int GetFrameOffset() const override { return m_produced; }

  // 0 (logged) when the source cannot be opened.
  int Start();
  // One output frame on; 0 at the clip's end or when the source runs dry.
  int Next();
  void End();
  // Starts if needed; the current frame (its last one once the source has
  // ended), after the audio-video offset has been brought up to date.
  MEDIA_FRAME* TakeFrame();
  int64_t AvOffset() const { return m_avOffset; }
  const VideoProcessParam& GetProcessParam() const { return m_param; }
  const xVideoInfo& SourceInfo() const { return m_srcInfo; }
  void FlushVideoInfo();

 private:
  void Init();
  void CheckParam();
  bool CreateDecoder();

  VideoDecoder* m_proc = nullptr;
  VideoDecoder* m_source = nullptr;
  xVideoInfo m_outInfo{};
  xVideoInfo m_srcInfo{};
  VideoProcessParam m_param;
  VideoSlideParam m_slide;
  std::wstring m_path;
  int32_t m_outTotal = 0;
  int32_t m_srcTotal = 0;
  int32_t m_consumed = 0;
  int32_t m_produced = 0;
  double m_outDuration = 0;
  double m_srcDuration = 0;
  double m_framesPerSource = 1.0;
  bool m_rateConversion = false;
  bool m_resize = false;
  bool m_started = false;
  MEDIA_FRAME* m_frame = nullptr;
  int32_t m_counter = 0;
  int64_t m_avOffset = 0;
};
