/*
 * Re-times a video decoder's frames onto an even output rate, stamping output index i at i / rate.
 * Forward pulls source frames until the current one reaches the new index's time, so source frames
 * repeat or are skipped to match the rate. m_current and m_currentTime hold the latest source
 * frame and its time on the output clock. m_out is the restamped copy that callers receive. Seek
 * rebuilds the index from the point the source lands on.
 */
#include "VideoEvenProcess.h"

#include <cmath>
#include <cstring>

#include "StreamClock.h"

namespace {

constexpr double kMinRate = 0.001;
constexpr double kMaxRate = 200;
constexpr double kFallbackRate = 30;

double SourceRate(VideoDecoder* source) {
  const StreamInfo* info = source ? source->GetStreamInfo() : nullptr;
  return info ? info->videoInfo.dFrameRate : 0;
}

}  // namespace

double VideoEvenProcess::EffectiveRate(VideoDecoder* source, double rate) {
  // A NaN or sub-0.001 request falls back to the source's rate. Anything above 200, requested or
  // from the source, becomes 30, so 0 over a 25 fps source gives 25 and 500 gives 30.
  if (!(rate >= kMinRate)) rate = SourceRate(source);
  if (rate > kMaxRate) rate = kFallbackRate;
  return UsableRate(rate) && rate >= kMinRate ? rate : 0;
}

VideoEvenProcess::VideoEvenProcess(VideoDecoder* source, double rate)
    : m_source(source), m_rate(EffectiveRate(source, rate)) {
  if (!UsableRate(m_rate)) m_rate = kFallbackRate;  // callers check EffectiveRate first
  const StreamInfo* info = source ? source->GetStreamInfo() : nullptr;
  if (info) {
    m_info.reset(new StreamInfo(*info));
    m_info->videoInfo.dFrameRate = m_rate;
  }
  m_shift = StreamClockShift(info);
  const double sourceRate = SourceRate(source);
  // Time step for frames without a PTS; at 25 fps it is 400000.
  m_sourcePeriod = SecondsTo100ns(1.0 / (UsableRate(sourceRate) ? sourceRate : m_rate));
  TakeCurrent(0);
  if (m_current) {
    m_out = *m_current;
    m_out.llTimeStamp = 0;
    m_out.llPTS = 0;
    m_out.nDuration = int32_t(SecondsTo100ns(1.0 / m_rate));
    m_handed = &m_out;
  }
}

VideoEvenProcess::~VideoEvenProcess() = default;

void VideoEvenProcess::Close() { m_info.reset(); }

StreamInfo* VideoEvenProcess::GetStreamInfo() const { return m_source ? m_info.get() : nullptr; }

xVideoInfo* VideoEvenProcess::GetVideoInfo() const {
  StreamInfo* info = GetStreamInfo();
  return info ? &info->videoInfo : nullptr;
}

double VideoEvenProcess::GetOffset() const { return m_source ? double(m_index) / m_rate : 0; }

int64_t VideoEvenProcess::OutputTime(int index) const { return SecondsTo100ns(double(index) / m_rate); }

void VideoEvenProcess::TakeCurrent(int64_t unstampedTime) {
  m_current = m_source ? m_source->GetFrame() : nullptr;
  if (!m_current) return;
  m_currentTime = m_current->llPTS == kNoTime ? unstampedTime : m_current->llPTS + m_shift;
}

void VideoEvenProcess::Hand() {
  if (!m_current) {
    m_handed = nullptr;
    return;
  }
  m_out = *m_current;
  m_out.llTimeStamp = m_out.llPTS = OutputTime(m_index);
  m_out.nDuration = int32_t(SecondsTo100ns(1.0 / m_rate));
  m_handed = &m_out;
}

int VideoEvenProcess::Forward(int n) {
  if (!m_source || !m_current || n <= 0) return 0;
  // Round mode 0 truncates. For 30 fps output over a 25 fps source, targets 333333, 666666 and
  // 1000000 pick source frames at 400000, 800000 and 1200000. At index 6 the target 2000000 equals
  // the current time, so the frame is shown again.
  const int64_t target = SecondsTo100ns(double(int64_t(m_index) + n) / m_rate, 0);
  int result = n;
  bool advanced = false;
  while (m_current && m_currentTime < target) {
    if (m_source->Forward(1) <= 0) {
      // A dry source before any step leaves the index unchanged; after any step the full n still
      // counts.
      if (!advanced) result = 0;
      // What the source shows after running dry; its old frame may be gone.
      const int64_t keep = m_currentTime;
      TakeCurrent(keep);
      if (m_current) m_currentTime = keep;
      break;
    }
    advanced = true;
    TakeCurrent(m_currentTime + m_sourcePeriod);
  }
  m_index += result;
  Hand();
  return result;
}

double VideoEvenProcess::Seek(double seconds, uint32_t flags) {
  if (!m_source) return 0;
  double s = (seconds > 0 ? seconds : 0) - double(m_shift) / double(kUnitsPerSecond);
  if (!(s > 0)) s = 0;
  const double reached = m_source->Seek(s, flags);
  const double base = reached >= 0 ? reached : s;
  TakeCurrent(SecondsTo100ns(base) + m_shift);
  if (!m_current) {
    m_handed = nullptr;
    return 0;
  }
  // Rounded to the nearest index: at 25 fps a frame at 2.02 s gives trunc(50.5 + 0.5) = 51, and
  // the method returns 2.04.
  const double index = std::trunc(double(m_currentTime) / double(kUnitsPerSecond) * m_rate + 0.5);
  m_index = index > 0 ? (index < 2147483647.0 ? int(index) : INT32_MAX) : 0;
  Hand();
  return double(m_out.llPTS) / double(kUnitsPerSecond);
}

int VideoEvenProcess::Seek(int frame, uint32_t flags) {
  // The result can differ from frame when the source lands elsewhere.
  Seek(double(frame) / m_rate, flags);
  return m_index;
}
