#pragma once
// The video slideshow source: at a fixed rate and size, the clip whose
// interval covers the current frame, the previous clip's last frame between
// clips, and black before the first.
#include <cstdint>
#include <list>
#include <memory>

#include "Slideshow.h"
#include "VideoClip.h"

class VideoSlide : public VideoDecoder {
 public:
  explicit VideoSlide(const VideoSlideParam* param);
  ~VideoSlide() override;
  VideoSlide(const VideoSlide&) = delete;
  VideoSlide& operator=(const VideoSlide&) = delete;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 0; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override { return const_cast<StreamInfo*>(&m_stream); }
  double Seek(double seconds, uint32_t flags) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return const_cast<VideoSlide*>(this)->TakeFrame(); }
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override { return const_cast<xVideoInfo*>(&m_info); }
  int Seek(int frame, uint32_t flags) override;
  int GetFrameOffset() const override { return m_index; }

  // 0 after the first frame was taken, for a null path or record, or when
  // the rate cannot be learnt.
  int AddVideoSource(const wchar_t* path, VideoProcessParam* param);
  void SetWatermarkSrcID(void*, const wchar_t*) {}
  int Next();

 private:
  using ClipList = std::list<std::unique_ptr<VideoClip>>;
  void Start();
  MEDIA_FRAME* TakeFrame();
  int32_t EndIndex() const;
  // The switch index of clip number n (none past the list).
  int32_t SwitchOf(int n) const;
  VideoClip* ClipAt(int n) const;
  void UpdateStream();

  bool m_started = false;
  bool m_closed = false;
  int32_t m_index = 0;
  int32_t m_nextSwitch = INT32_MAX;
  int m_clipNumber = -1;
  xVideoInfo m_info{};
  StreamInfo m_stream{};
  ClipList m_clips;
  VideoClip* m_current = nullptr;
  VideoSlideParam m_param;
  MEDIA_FRAME* m_blank = nullptr;
  MEDIA_FRAME m_out{};
};
