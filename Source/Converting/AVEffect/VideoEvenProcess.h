#pragma once
// A video decoder on an even clock: each output step is one frame period,
// and the picture shown is the first source frame at or after the output
// time (source frames are skipped or repeated, never blended).
#include <memory>

#include "FileDecoder/DecoderInterfaces.h"

class VideoEvenProcess : public VideoDecoder {
 public:
  // The source must be positioned at its start and have a frame rate (or be
  // given one); it is borrowed, never released.
  VideoEvenProcess(VideoDecoder* source, double rate);
  ~VideoEvenProcess() override;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override;
  double Seek(double seconds, uint32_t flags) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return m_handed; }
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override;
  int Seek(int frame, uint32_t flags) override;
  int GetFrameOffset() const override { return m_index; }

  // The rate a source would be re-timed to: 0 when neither it nor the
  // request gives one.
  static double EffectiveRate(VideoDecoder* source, double rate);

 private:
  int64_t OutputTime(int index) const;
  // Takes the source's current frame and its place on the output clock; an
  // unstamped frame follows the previous one by one source period.
  void TakeCurrent(int64_t unstampedTime);
  void Hand();

  VideoDecoder* m_source;
  double m_rate;
  int m_index = 0;
  MEDIA_FRAME m_out{};
  MEDIA_FRAME* m_handed = nullptr;
  MEDIA_FRAME* m_current = nullptr;
  int64_t m_currentTime = 0;
  int64_t m_sourcePeriod = 0;
  int64_t m_shift = 0;
  std::unique_ptr<StreamInfo> m_info;
};
