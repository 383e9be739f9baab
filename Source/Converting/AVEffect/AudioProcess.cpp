/*
 * Pulls frames from the source, or from an owned AudioEvenProcess over it. With a target rate,
 * each frame is widened to 16-bit and fed to a CAudioConverter, and the output is collected in one
 * owned frame that is reused on every call. Small frames are gathered and put together once they
 * exceed kGatherEnoughBytes; larger ones go straight in. A call returns as soon as the converter
 * yields samples, stamped with the first input frame's times and the summed input durations, after
 * the volume is applied. Without a target, frames pass through with only the volume.
 */
#include "AudioProcess.h"

#include <cstdlib>
#include <cstring>

#include "LogClient.h"
#include "TimeBase.h"

namespace {

// Starting buffer size of the output frame; TakeOutput grows it as needed.
constexpr int kOutputBytes = 0x20000;
// The gathering buffer holds at most 2048 16-bit samples.
constexpr size_t kGatherSamples = 4096 / sizeof(int16_t);
constexpr size_t kGatherEnoughBytes = 1023;  // more than this goes to the converter

bool HasSamples(const MEDIA_FRAME* f) {
  return f && f->nType == MEDIA_FRAME_AUDIO && f->audio.pData && f->audio.nDataSize > 0;
}

}  // namespace

// The output is always 16-bit: the converter speaks nothing else.
AudioProcess::AudioProcess(AudioDecoder* source, int rate, int channels, int /*bits*/, bool even)
    : m_inner(source), m_source(source) {
  // All calls then go through the even processor, which is owned here; the plain source stays
  // borrowed.
  if (even) {
    m_even.reset(new AudioEvenProcess(source));
    m_inner = m_even.get();
  }
  // Rate 0 leaves m_target null, so GetNextFrame passes frames through.
  if (rate == 0) return;
  const StreamInfo* info = source->GetStreamInfo();
  // No channel count asked for: keep the source's.
  if (channels <= 0 && info) channels = info->audioInfo.nChannels;
  m_target.reset(new xAudioInfo{});
  m_target->nSampleRate = rate;
  m_target->nChannels = channels;
  m_target->nBitsPerSample = 16;
  // Example: 44100 Hz, 2 channels, 2 bytes per sample gives 176400.
  m_target->nBytesPerSecond = int32_t(int64_t(rate) * channels * 2);
  if (info) {
    m_target->dDuration = info->audioInfo.dDuration;
    m_target->dwFlags = info->audioInfo.dwFlags;
    // A copy of the source's stream info with the target format, so callers see the converted
    // format. Without source info, GetStreamInfo falls back to the inner decoder.
    m_info.reset(new StreamInfo(*info));
    m_info->audioInfo = *m_target;
  }
}

AudioProcess::~AudioProcess() { ReleaseAudioFrame(m_frame); }

void AudioProcess::Close() { m_inner->Close(); }

double AudioProcess::Seek(double seconds) { return m_inner->Seek(seconds); }

double AudioProcess::GetOffset() const { return m_inner->GetOffset(); }

StreamInfo* AudioProcess::GetStreamInfo() const {
  return m_target && m_info ? m_info.get() : m_inner->GetStreamInfo();
}

xAudioInfo* AudioProcess::GetAudioInfo() const {
  if (m_target) return m_target.get();
  StreamInfo* info = m_inner->GetStreamInfo();
  return info ? &info->audioInfo : nullptr;
}

// 100 means unchanged. Only 16- and 8-bit samples are scaled, in place, and in passthrough that is
// the source's own frame.
void AudioProcess::ApplyVolume(MEDIA_FRAME* f) const {
  if (m_volume == 100 || !HasSamples(f)) return;
  if (f->audio.nBitsPerSample == 16)
    ChangeVolume16(reinterpret_cast<int16_t*>(f->audio.pData), f->audio.nDataSize / 2, m_volume);
  else if (f->audio.nBitsPerSample == 8)
    ChangeVolume8(f->audio.pData, f->audio.nDataSize, m_volume);
}

// Appends to `out`. 8-bit samples are centred on 128 and scaled by 256: 200 becomes 18432 and 0
// becomes -32768. Other widths return false and log once.
bool AudioProcess::Widen(const MEDIA_FRAME* f, std::vector<int16_t>& out) {
  const int bits = f->audio.nBitsPerSample;
  const uint8_t* p = f->audio.pData;
  const int bytes = f->audio.nDataSize;
  if (bits == 16) {
    const size_t n = size_t(bytes) / 2, at = out.size();
    out.resize(at + n);
    memcpy(out.data() + at, p, n * 2);
    return true;
  }
  if (bits == 8) {  // unsigned around 128
    for (int i = 0; i < bytes; ++i) out.push_back(int16_t((int(p[i]) - 128) * 256));
    return true;
  }
  if (!m_loggedWidth) {
    LogEx(L"AudioProcess: %d-bit samples pass unconverted.", bits);
    m_loggedWidth = true;
  }
  return false;
}

void AudioProcess::PutGathered() {
  if (m_gather.empty()) return;
  m_converter->Put(m_gather.data(), int(m_gather.size()));
  m_gather.clear();
  TakeOutput();
}

// Growth makes room for 1.5 times what is needed. Example: 60000 samples held and 10000 more need
// 140000 bytes, over 131072, so 210000 are allocated. If the allocation fails, nothing is taken on
// this call.
void AudioProcess::TakeOutput() {
  const int n = m_converter->GetValidSize();
  if (n <= 0) return;
  const int64_t need = (int64_t(m_outSamples) + n) * 2;
  if (need > m_frame->audio.nBufferSize) {
    const int64_t size = (int64_t(m_outSamples) + n) * 3;
    auto* grown = static_cast<uint8_t*>(calloc(1, size_t(size)));
    if (!grown) return;
    memcpy(grown, m_frame->audio.pData, size_t(m_outSamples) * 2);
    free(m_frame->audio.pData);
    m_frame->audio.pData = grown;
    m_frame->audio.nBufferSize = int32_t(size);
  }
  // The count advances by what Get returns, which may be less than n.
  m_outSamples += m_converter->Get(reinterpret_cast<int16_t*>(m_frame->audio.pData) + m_outSamples, n);
}

MEDIA_FRAME* AudioProcess::GetNextFrame() {
  int64_t firstStamp = kNoTime, firstPts = kNoTime;
  int64_t duration = 0;
  // Each call writes from the start of the output buffer, overwriting the frame returned by the
  // previous call.
  m_outSamples = 0;
  m_gather.clear();
  for (;;) {
    MEDIA_FRAME* f = m_inner->GetNextFrame();
    // At the end of the source, gathered samples are flushed; null is returned only when nothing
    // came out.
    if (!f) {
      if (m_converter) PutGathered();
      if (m_outSamples == 0) return nullptr;
      break;
    }
    if (!HasSamples(f)) continue;
    if (firstStamp == kNoTime) firstStamp = f->llTimeStamp;
    if (firstPts == kNoTime) firstPts = f->llPTS;
    duration += f->nDuration;
    if (!m_target) {
      ApplyVolume(f);
      return f;
    }
    m_wide.clear();
    // A width that cannot be widened: the frame is returned as is, without volume.
    if (!Widen(f, m_wide)) return f;
    if (!m_converter) {
      // The converter and output frame are made on the first convertible frame, taking its
      // channels and rate as the input format.
      m_frame = CreateAudioFrame(m_target->nSampleRate, m_target->nChannels, 16, kOutputBytes);
      if (!m_frame) return nullptr;
      m_converter.reset(new CAudioConverter(f->audio.nChannels, m_target->nChannels, f->audio.nSampleRate,
                                            m_target->nSampleRate));
      m_inChannels = f->audio.nChannels;
      m_inRate = f->audio.nSampleRate;
    }
    // Gathered samples are flushed before the input format changes.
    if (f->audio.nChannels != m_inChannels || f->audio.nSampleRate != m_inRate) {
      PutGathered();  // gathered samples belong to the old format
      m_converter->ChangeInput(f->audio.nChannels, f->audio.nSampleRate);
      m_inChannels = f->audio.nChannels;
      m_inRate = f->audio.nSampleRate;
    }
    const size_t bytes = m_wide.size() * 2;
    // A frame over 1023 bytes (512 samples) goes straight to the converter when nothing is
    // gathered.
    if (bytes > kGatherEnoughBytes && m_gather.empty()) {
      m_converter->Put(m_wide.data(), int(m_wide.size()));
      TakeOutput();
    } else if (m_gather.size() + m_wide.size() <= kGatherSamples) {
      m_gather.insert(m_gather.end(), m_wide.begin(), m_wide.end());
      if (m_gather.size() * 2 <= kGatherEnoughBytes) continue;
      PutGathered();
    } else {
      PutGathered();
      m_converter->Put(m_wide.data(), int(m_wide.size()));
      TakeOutput();
    }
    // Returns once the converter has produced anything; otherwise keeps pulling.
    if (m_outSamples > 0) break;
  }
  m_frame->audio.nDataSize = int32_t(m_outSamples * 2);
  m_frame->llTimeStamp = firstStamp;
  m_frame->llPTS = firstPts;
  m_frame->nDuration = int32_t(duration);
  ApplyVolume(m_frame);
  return m_frame;
}
