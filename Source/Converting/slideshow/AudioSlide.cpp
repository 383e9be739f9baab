/*
 * Mixes many audio clips placed on a timeline into one interleaved 16-bit PCM stream.
 * AddAudioSource, allowed only before Start, settles each clip, extends the total duration and
 * keeps waiting clips sorted by start. Each GetNextSamples call moves the waiting clips that begin
 * within the request into the active list. It then has every active clip fill a scratch buffer
 * from its offset and sums the results with clamping. A clip that delivers short is finished and
 * its slot nulled; the next CheckClipList removes the null. GetNextFrame wraps the samples in one
 * reusable MEDIA_FRAME with 100 ns timestamps.
 */
#include "AudioSlide.h"

#include <climits>
#include <cstring>
#include <new>

#include "AudioConverter.h"
#include "LogClient.h"

namespace {
// Initial size of the scratch buffer in samples; a larger request grows it to twice n.
constexpr int kMixSamples = 131072;
// Buffer size of the output frame; GetNextFrame never asks for more than this.
constexpr int kFrameBytes = 32768;
constexpr int kFrameSamples = 1152;  // per channel
constexpr int kBytesPerSample = 2;   // the clips deliver 16-bit PCM
}  // namespace

// The stream description is published before any clip is added, so its duration starts at 0.
AudioSlide::AudioSlide(const AudioSlideParam* param) : m_param(*param) {
  m_info.nSampleRate = m_param.nSampleRate;
  m_info.nChannels = m_param.nChannels;
  m_info.nBitsPerSample = m_param.nBitsPerSample;
  m_info.nBytesPerSecond = m_param.nSampleRate * m_param.nChannels * m_param.nBitsPerSample / 8;
  UpdateStream();
  m_mix.resize(kMixSamples);
  m_frame = CreateAudioFrame(m_param.nSampleRate, m_param.nChannels, m_param.nBitsPerSample, kFrameBytes);
}

AudioSlide::~AudioSlide() {
  Close();
  ReleaseAudioFrame(m_frame);
}

void AudioSlide::UpdateStream() {
  m_stream.nType = AV_STREAM_TYPE_AUDIO;
  m_stream.audioInfo = m_info;
  m_stream.dDuration = m_info.dDuration;
}

// Close can be called more than once. Once closed, GetNextSamples returns 0 and AddAudioSource
// refuses.
void AudioSlide::Close() {
  if (m_closed) return;
  m_closed = true;
  for (auto& c : m_waiting) c->Close();
  for (auto& c : m_active)
    if (c) c->Close();
  m_waiting.clear();
  m_active.clear();
}

int AudioSlide::AddAudioSource(const wchar_t* path, AudioProcessParam* param) {
  if (m_started || m_closed || !path || !param) return 0;
  // Only format fields that are still zero are taken from this source. In practice the first added
  // source fixes the slideshow format.
  if (!m_param.nSampleRate || !m_param.nChannels || !m_param.nBitsPerSample) {
    StreamInfo s{};
    if (!FindSourceStream(path, 0, nullptr, AV_STREAM_TYPE_AUDIO, &s)) {
      LogEx(L"AS Failed to load info[%ls].", path);
      return 0;
    }
    if (!m_param.nSampleRate) m_param.nSampleRate = s.audioInfo.nSampleRate;
    if (!m_param.nChannels) m_param.nChannels = s.audioInfo.nChannels;
    if (!m_param.nBitsPerSample) m_param.nBitsPerSample = s.audioInfo.nBitsPerSample;
  }
  // The mixer and the converter work in 16-bit samples.
  m_param.nBitsPerSample = 16;
  m_info.nSampleRate = m_param.nSampleRate;
  m_info.nChannels = m_param.nChannels;
  m_info.nBitsPerSample = m_param.nBitsPerSample;
  m_info.nBytesPerSecond = m_param.nSampleRate * m_param.nChannels * m_param.nBitsPerSample / 8;
  if (m_frame) {
    m_frame->audio.nSampleRate = m_param.nSampleRate;
    m_frame->audio.nChannels = m_param.nChannels;
    m_frame->audio.nBitsPerSample = m_param.nBitsPerSample;
  }
  if (m_param.nSampleRate <= 0 || m_param.nChannels <= 0) return 0;
  // Each clip copies the format as it stands now. A clip under 1 ms is rejected and freed by the
  // unique_ptr.
  Clip clip(new (std::nothrow) AudioClip(path, param, &m_param));
  if (!clip) return 0;
  if (clip->Duration() < 0.001) return 0;
  const AudioProcessParam& settled = clip->GetProcessParam();
  // The caller's parameters receive the settled interval, such as an end computed from the source
  // length.
  param->dStart = settled.dStart;
  param->dEnd = settled.dEnd;
  param->dSourceBegin = settled.dSourceBegin;
  param->dSourceEnd = settled.dSourceEnd;
  const double end = settled.dStart + clip->Duration();
  if (end > m_info.dDuration) m_info.dDuration = end;
  m_info.dwFlags |= clip->SourceFlags();
  // Insertion goes after every clip with an equal or earlier start, so clips with equal starts
  // keep the order they were added in.
  auto at = m_waiting.begin();
  while (at != m_waiting.end() && (*at)->GetProcessParam().dStart <= settled.dStart) ++at;
  m_waiting.insert(at, std::move(clip));
  UpdateStream();
  return 1;
}

// The index of a clip's first interleaved sample: a 1.5 s start at 48000 Hz in 2 channels gives
// 72000 × 2 = 144000.
int64_t AudioSlide::FirstSample(const AudioClip& c) const {
  return RoundToInt64(double(m_info.nSampleRate) * c.GetProcessParam().dStart) * m_info.nChannels;
}

void AudioSlide::CheckClipList(int64_t n) {
  std::vector<Clip> kept;
  for (auto& c : m_active)
    if (c) kept.push_back(std::move(c));
  m_active.swap(kept);
  // A clip becomes active when its first sample falls at or before the end of the coming block.
  while (!m_waiting.empty() && FirstSample(*m_waiting.front()) <= m_produced + n) {
    m_active.push_back(std::move(m_waiting.front()));
    m_waiting.pop_front();
  }
}

void AudioSlide::Finish(Clip& c) {
  c->Close();
  c.reset();
}

void AudioSlide::Start() {
  // The total comes from the longest clip end: 12.5 s at 48000 Hz in 2 channels gives 1200000
  // samples.
  m_total = RoundToInt64(double(m_info.nSampleRate) * m_info.dDuration) * m_info.nChannels;
  m_produced = 0;
  m_started = true;
}

int AudioSlide::GetNextSamples(uint8_t* buffer, int bytes) {
  if (!buffer || bytes < kBytesPerSample || m_closed) return 0;
  if (!m_started) Start();
  // The buffer is zeroed first, so stretches covered by no clip come out as silence.
  memset(buffer, 0, size_t(bytes));
  int64_t n = bytes / kBytesPerSample;
  CheckClipList(n);
  n = std::min<int64_t>(n, m_total - m_produced);
  if (n <= 0) return 0;
  if (n > int64_t(m_mix.size())) m_mix.resize(size_t(2 * n));
  auto* out = reinterpret_cast<int16_t*>(buffer);
  for (auto& c : m_active) {
    if (!c) continue;
    std::fill(m_mix.begin(), m_mix.begin() + n, int16_t(0));
    // k is where the clip starts inside this block. The samples before k stay zero in the scratch
    // buffer.
    const int64_t k = std::max<int64_t>(FirstSample(*c) - m_produced, 0);
    if (k >= n) continue;
    const int asked = int(n - k) * kBytesPerSample;
    const int got = c->GetNextSamples(reinterpret_cast<uint8_t*>(m_mix.data() + k), asked);
    // Samples delivered before the short read are still mixed below, since mixing reads only the
    // scratch buffer.
    if (got < asked) Finish(c);
    // Summed with clamping; a single clip passes unchanged.
    for (int64_t i = 0; i < n; ++i) {
      const int v = int(out[i]) + int(m_mix[size_t(i)]);
      out[i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
  }
  m_produced += n;
  return int(n) * kBytesPerSample;
}

MEDIA_FRAME* AudioSlide::GetNextFrame() {
  if (!m_frame) return nullptr;
  // The offset is taken before reading, so the timestamp marks the block's first sample. With 2
  // channels, a block is 2 × 1152 × 2 = 4608 bytes.
  const double offset = GetOffset();
  const int bytes = std::min(m_info.nChannels * kFrameSamples * kBytesPerSample, m_frame->audio.nBufferSize);
  const int got = GetNextSamples(m_frame->audio.pData, bytes);
  m_frame->audio.nDataSize = got;
  m_frame->llTimeStamp = m_frame->llPTS = RoundToInt64(offset * 1e7);
  m_frame->nDuration = m_info.nBytesPerSecond > 0 ? RoundToInt32(double(got) / m_info.nBytesPerSecond * 1e7) : 0;
  return m_frame;
}

double AudioSlide::Seek(double t) {
  // Sources with flags set refuse to seek and stay at the current position.
  if (m_info.dwFlags != 0) return GetOffset();
  if (!m_started) Start();
  const int64_t target = RoundToInt64(double(m_info.nSampleRate) * t) * m_info.nChannels;
  CheckClipList(target - m_produced);
  // Clips landing short of their local time are finished, including a failed seek (0) and a target
  // past a clip's end.
  for (auto& c : m_active) {
    if (!c) continue;
    const double local = t - c->GetProcessParam().dStart;
    if (c->Seek(local) < local) Finish(c);
  }
  // The position is clamped to the total.
  m_produced = std::min(target, m_total);
  return GetOffset();
}

double AudioSlide::GetOffset() const {
  if (m_info.nChannels <= 0 || m_info.nSampleRate <= 0) return 0;
  return double(m_produced) / m_info.nChannels / m_info.nSampleRate;
}
