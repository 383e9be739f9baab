/*
 * Plays the clips at one fixed rate and size. Clips are kept in a list ordered by start, and a
 * frame index advances one step per Next. Each clip becomes current when the index reaches its
 * switch index, round(start × rate) + 1, and the previous clip is closed at that moment. Until
 * then a finished clip keeps showing its held last picture. TakeFrame copies the current clip's
 * frame, or a black YV12 frame, and restamps it from the index plus the clip's audio-video offset.
 * Sources can be added only before Start, which Next, TakeFrame and Seek each run on first use.
 */
#include "VideoSlide.h"

#include <new>

#include "AVEffect.h"
#include "LogClient.h"

VideoSlide::VideoSlide(const VideoSlideParam* param) : m_param(*param) {
  m_param.dFrameRate = SaneFrameRate(m_param.dFrameRate);
  m_info.nWidth = m_param.nWidth;
  m_info.nHeight = m_param.nHeight;
  m_info.dFrameRate = m_param.dFrameRate;
  m_info.dwCompression = m_param.dwFourCC;
  m_info.nBitCount = m_param.nBitCount;
  UpdateStream();
  AvMarkClear();
}

VideoSlide::~VideoSlide() {
  Close();
  // Each clip is closed before clear() destroys it.
  for (auto& c : m_clips) c->Close();
  m_clips.clear();
}

void VideoSlide::UpdateStream() {
  m_stream.nType = AV_STREAM_TYPE_VIDEO;
  m_stream.dwFourCC = m_param.dwFourCC;
  m_stream.videoInfo = m_info;
  m_stream.dDuration = m_info.dDuration;
}

void VideoSlide::Close() {
  // The flag makes Close run once; afterwards AddVideoSource refuses and Next returns 0.
  if (m_closed) return;
  m_closed = true;
  ReleaseYV12Frame(m_blank);
  m_blank = nullptr;
  if (m_current) m_current->Close();
}

int VideoSlide::AddVideoSource(const wchar_t* path, VideoProcessParam* param) {
  if (m_started || m_closed || !path || !param) return 0;
  // A rate of 0 is learnt from the first file added; after that it is non-zero, so later files
  // never change it.
  if (std::fabs(m_param.dFrameRate) < 0.001) {
    StreamInfo s{};
    if (!FindSourceStream(path, 0, nullptr, AV_STREAM_TYPE_VIDEO, &s)) {
      LogEx(L"VideoSlide::Get video info failed[%ls].", path);
      return 0;
    }
    m_param.dFrameRate = SaneFrameRate(s.videoInfo.dFrameRate);
    m_info.dFrameRate = m_param.dFrameRate;
  }
  // The clip is given m_param, so it sees the rate settled above.
  auto clip = std::unique_ptr<VideoClip>(new (std::nothrow) VideoClip(path, param, &m_param));
  if (!clip) return 0;
  const VideoProcessParam& settled = clip->GetProcessParam();
  param->dStart = settled.dStart;
  param->dEnd = settled.dEnd;
  param->dSourceBegin = settled.dSourceBegin;
  param->dSourceEnd = settled.dSourceEnd;
  const double start = param->dStart;
  auto at = m_clips.begin();
  while (at != m_clips.end() && (*at)->GetProcessParam().dStart <= start) ++at;
  const VideoProcessParam& p = clip->GetProcessParam();
  m_info.dwFlags |= clip->SourceInfo().dwFlags;
  // An end below 0.0001 counts as unset: start 2 with source 0–3 gives an end of 5.
  const double end = p.dEnd >= 0.0001 ? p.dEnd : p.dStart + p.dSourceEnd - p.dSourceBegin;
  // The show lasts until the latest clip end and never shrinks.
  if (end > m_info.dDuration) m_info.dDuration = end;
  m_clips.insert(at, std::move(clip));
  UpdateStream();
  return 1;
}

VideoClip* VideoSlide::ClipAt(int n) const {
  if (n < 0 || n >= int(m_clips.size())) return nullptr;
  auto it = m_clips.begin();
  std::advance(it, n);
  return it->get();
}

int32_t VideoSlide::SwitchOf(int n) const {
  const VideoClip* c = ClipAt(n);
  if (!c) return INT32_MAX;
  // A start of 10 s at 25 fps gives 251, so that clip is first shown when the index steps from 250
  // to 251.
  return RoundToInt32(c->GetProcessParam().dStart * m_param.dFrameRate) + 1;
}

int32_t VideoSlide::EndIndex() const { return RoundToInt32(m_info.dDuration * m_param.dFrameRate); }

void VideoSlide::Start() {
  m_started = true;
  // For a zero size, or if the frame cannot be made, there is no blank, and TakeFrame returns null
  // wherever no clip frame exists.
  if (!m_blank && m_param.nWidth > 0 && m_param.nHeight > 0)
    m_blank = CreateYV12Frame(m_param.nWidth, m_param.nHeight, false, true);
  m_index = 0;
  m_current = nullptr;
  m_clipNumber = -1;
  m_nextSwitch = INT32_MAX;
  const double rate = m_param.dFrameRate;
  VideoClip* first = ClipAt(0);
  // The first clip is current from index 0 only if it starts within half a frame of 0 (under 0.02
  // s at 25 fps); otherwise black shows until its switch.
  if (first && rate > 0 && first->GetProcessParam().dStart < 0.5 / rate) {
    m_current = first;
    m_clipNumber = 0;
  }
  m_nextSwitch = SwitchOf(m_clipNumber + 1);
}

int VideoSlide::Next() {
  if (!m_started) Start();
  if (m_closed || m_index >= EndIndex()) return 0;
  // The switch is tested against the index about to be reached.
  if (m_index + 1 == m_nextSwitch) {
    if (m_current) m_current->Close();
    ++m_clipNumber;
    m_current = ClipAt(m_clipNumber);
    m_nextSwitch = SwitchOf(m_clipNumber + 1);
  }
  // The clip's result is ignored, so a finished clip keeps its last picture while the index moves
  // on.
  if (m_current) m_current->Next();
  ++m_index;
  return 1;
}

int VideoSlide::Forward(int count) { return NextTimes(*this, count); }

MEDIA_FRAME* VideoSlide::TakeFrame() {
  if (!m_started) Start();
  MEDIA_FRAME* f = nullptr;
  int64_t offset = 0;
  if (m_current) {
    f = m_current->TakeFrame();
    offset = m_current->AvOffset();
  }
  if (!f) {
    f = m_blank;
    offset = 0;
  }
  if (!f) return nullptr;
  const double rate = m_param.dFrameRate;
  // The caller gets m_out, which the next call overwrites.
  m_out = *f;
  // Index 251 at 25 fps gives 100,400,000 units plus the offset, and each frame lasts 1e7/25 =
  // 400,000 units.
  m_out.llTimeStamp = m_out.llPTS = RoundToInt64(m_index / rate * 1e7) + offset;
  m_out.nDuration = RoundToInt32(1e7 / rate);
  return &m_out;
}

double VideoSlide::Seek(double t, uint32_t flags) {
  if (!m_started) Start();
  const double rate = m_param.dFrameRate;
  const double half = 0.5 / rate;
  int n = 0;
  VideoClip* found = nullptr;
  for (auto& c : m_clips) {
    // The first clip whose end reaches half a frame past t is chosen.
    if (c->GetProcessParam().dEnd >= t + half) {
      found = c.get();
      break;
    }
    ++n;
  }
  if (m_current && m_current != found) m_current->Close();
  if (!found) {
    // Past every clip, the index sits on the last frame with no current clip, and the duration is
    // returned.
    m_index = EndIndex() - 1;
    m_current = nullptr;
    m_clipNumber = int(m_clips.size()) - 1;
    m_nextSwitch = INT32_MAX;
    return m_info.dDuration;
  }
  const double start = found->GetProcessParam().dStart;
  // If t falls before the chosen clip's start, nothing is current, so the blank shows; clipNumber
  // n−1 makes Next switch to that clip at its start.
  if (start >= t + half) {
    m_current = nullptr;
    m_clipNumber = n - 1;
    m_nextSwitch = RoundToInt32(start * rate) + 1;
  } else {
    m_current = found;
    m_clipNumber = n;
    found->Seek(t - start, flags);
    m_nextSwitch = SwitchOf(n + 1);
  }
  // The index becomes round(t × rate), whichever branch was taken.
  m_index = RoundToInt32(t * rate);
  return t;
}

int VideoSlide::Seek(int frame, uint32_t flags) {
  const double rate = m_param.dFrameRate;
  if (rate <= 0) return 0;
  // The frame is turned into seconds and sought, so the result is the index that Seek set.
  Seek(frame / rate, flags);
  return m_index;
}

double VideoSlide::GetOffset() const { return m_param.dFrameRate > 0 ? m_index / m_param.dFrameRate : 0; }
