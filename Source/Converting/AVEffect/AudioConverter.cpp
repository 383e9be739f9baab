/*
 * Buffers 16-bit PCM and converts it between channel counts and sample rates; it also scales
 * volume and allocates audio MEDIA_FRAMEs. Put appends to m_out, copying directly when the formats
 * match and otherwise calling ConvertData, while Get removes samples from the front. ConvertData
 * maps channels into m_scratch through MapChannels, then resamples each channel linearly.
 * m_scratch keeps one frame of history and m_remainder keeps the fractional sample position
 * between calls, so successive Puts join up as one stream. ChangeInput clears held output whenever
 * the input format changes.
 */
#include "AudioConverter.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LogClient.h"

namespace {

// Counted in int16 samples of all channels, not frames.
constexpr int kDefaultCapacity = 0x40000;
constexpr int kMaxSample = 32767;
// Larger single puts are refused rather than risking a size overflow.
constexpr int64_t kMaxSamples = int64_t(1) << 28;

// Clamps to ±32767, so -32768 is never produced.
int16_t Clip(int64_t v) { return int16_t(std::min<int64_t>(std::max<int64_t>(v, -kMaxSample), kMaxSample)); }

}  // namespace

// A non-positive capacity falls back to the default; both buffers start at that size, zero-filled.
CAudioConverter::CAudioConverter(int inChannels, int outChannels, int inRate, int outRate, int capacity)
    : m_capacity(capacity > 0 ? capacity : kDefaultCapacity),
      m_inChannels(inChannels),
      m_outChannels(outChannels),
      m_inRate(inRate),
      m_outRate(outRate) {
  m_out.assign(size_t(m_capacity), 0);
  m_scratch.assign(size_t(m_capacity), 0);
}

CAudioConverter::~CAudioConverter() = default;

void CAudioConverter::Grow(int64_t samples) {
  // Adds the requested samples to the capacity, capped at INT32_MAX, and keeps both buffers the
  // same length; resize keeps the held samples.
  m_capacity = int(std::min<int64_t>(int64_t(m_capacity) + samples, INT32_MAX));
  m_out.resize(size_t(m_capacity), 0);
  m_scratch.resize(size_t(m_capacity), 0);
}

int CAudioConverter::Put(const int16_t* samples, int count) {
  // Null, empty or oversized input changes nothing and returns the count already held.
  if (!samples || count <= 0 || count > kMaxSamples) return m_valid;
  const bool rates = m_inRate > 0 && m_outRate > 0;
  const bool channels = m_inChannels > 0 && m_outChannels > 0;
  // ratio estimates output samples per input sample; for example, 44100 Hz stereo to 48000 Hz mono
  // gives 48000/44100 × 1/2 ≈ 0.544.
  const double ratio = (rates ? double(m_outRate) / m_inRate : 1.0) *
                       (channels ? double(m_outChannels) / m_inChannels : 1.0);
  // The estimate is doubled and padded: 1000 samples at ratio 0.544 need trunc(1088.4 + 0.5 + 64)
  // = 1152.
  const int64_t needed = int64_t(std::trunc(double(count) * ratio * 2 + 0.5 + 64));
  if (needed > kMaxSamples) return m_valid;
  // Growth adds twice the need plus 4096, so a run of similar Puts does not grow the buffers on
  // every call.
  if (GetFreeSize() < needed) Grow(needed * 2 + 4096);
  // Matching formats copy all count samples as they are, including a trailing partial frame.
  if (m_inChannels == m_outChannels && m_inRate == m_outRate) {
    memcpy(m_out.data() + m_valid, samples, size_t(count) * sizeof(int16_t));
    m_valid += count;
  } else {
    m_valid += ConvertData(samples, count);
  }
  return m_valid;
}

// Copies up to max samples from the front, then shifts the rest down with memmove because the two
// ranges overlap.
int CAudioConverter::Get(int16_t* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  const int n = std::min(m_valid, max);
  memcpy(buffer, m_out.data(), size_t(n) * sizeof(int16_t));
  memmove(m_out.data(), m_out.data() + n, size_t(m_valid - n) * sizeof(int16_t));
  m_valid -= n;
  return n;
}

// A channel or rate change each prints and logs a line and drops the held output; m_remainder and
// the history frame are kept.
void CAudioConverter::ChangeInput(int channels, int rate) {
  if (channels != m_inChannels) {
    printf(" *** CAudioConverter::ChangeInput %d => %d channels.\r\n", m_inChannels, channels);
    LogEx(L" *** CAudioConverter::ChangeInput %d => %d channels.", m_inChannels, channels);
    m_valid = 0;
    m_inChannels = channels;
  }
  if (rate != m_inRate) {
    printf(" *** CAudioConverter::ChangeInput %d => %d Hz.\r\n", m_inRate, rate);
    LogEx(L" *** CAudioConverter::ChangeInput %d => %d Hz.", m_inRate, rate);
    m_valid = 0;
    m_inRate = rate;
  }
}

// Whole input frames only; returns the mapped samples written to out.
int CAudioConverter::MapChannels(const int16_t* in, int count, int16_t* out) const {
  const int ic = m_inChannels, oc = m_outChannels;
  if (ic <= 0 || oc <= 0) return 0;
  // A trailing partial frame is ignored: 5 stereo samples map as 2 frames.
  const int frames = count / ic;
  if (ic == oc) {
    memcpy(out, in, size_t(frames) * ic * sizeof(int16_t));
    return frames * oc;
  }
  for (int f = 0; f < frames; ++f) {
    const int16_t* s = in + size_t(f) * ic;
    int16_t* o = out + size_t(f) * oc;
    if (ic == 1 && oc == 2) {
      o[0] = o[1] = s[0];
    } else if (ic == 1 && oc == 6) {
      o[0] = o[1] = s[0];
      std::fill(o + 2, o + 6, int16_t(0));
    } else if (ic == 2 && oc == 1) {
      // Each side is halved before the sum, so the result always fits in 16 bits.
      o[0] = int16_t(s[0] / 2 + s[1] / 2);
    } else if (ic == 2 && oc == 6) {
      o[0] = s[0];
      o[1] = s[1];
      std::fill(o + 2, o + 6, int16_t(0));
    } else if (ic == 6 && oc == 1) {
      // The first five channels are summed and clamped, and the sixth is left out.
      o[0] = Clip(int64_t(s[0]) + s[1] + s[2] + s[3] + s[4]);
    } else if (ic == 6 && oc == 2) {
      // Laid out L R Ls Rs C LFE: the centre goes to both sides, unscaled.
      o[0] = Clip(int64_t(s[0]) + s[2] + s[4]);
      o[1] = Clip(int64_t(s[1]) + s[3] + s[4]);
    } else if (ic == 7 && oc == 1) {
      int v = 0;
      // Each channel is divided by 7 before summing, so each term truncates toward zero on its
      // own.
      for (int k = 0; k < 7; ++k) v += s[k] / 7;
      o[0] = Clip(v);
    } else if (ic == 7 && oc == 2) {
      // The first three channels go left and the last four go right, each divided by its group
      // size.
      o[0] = Clip(s[0] / 3 + s[1] / 3 + s[2] / 3);
      o[1] = Clip(s[3] / 4 + s[4] / 4 + s[5] / 4 + s[6] / 4);
    } else if (ic == 8 && oc == 1) {
      int v = 0;
      for (int k = 0; k < 8; ++k) v += s[k] / 8;
      o[0] = Clip(v);
    } else if (ic == 8 && oc == 2) {
      o[0] = Clip(s[0] / 4 + s[1] / 4 + s[2] / 4 + s[3] / 4);
      o[1] = Clip(s[4] / 4 + s[5] / 4 + s[6] / 4 + s[7] / 4);
    } else {
      std::fill(o, o + oc, int16_t(0));  // a pair we cannot mix: silence
    }
  }
  return frames * oc;
}

int CAudioConverter::ConvertData(const int16_t* samples, int count) {
  const int oc = m_outChannels;
  if (oc <= 0 || m_inChannels <= 0) return 0;
  // mappedMax is the most samples MapChannels can produce from these whole frames.
  const int frames = count / m_inChannels;
  const size_t mappedMax = size_t(frames) * oc;
  // History: the last output-sized frame of the previous call.
  if (m_scratch.size() < size_t(oc) + mappedMax + size_t(oc)) m_scratch.resize(size_t(oc) + mappedMax + size_t(oc));
  int16_t* x = m_scratch.data() + oc;
  std::fill(x, x + mappedMax + oc, int16_t(0));
  const int c = MapChannels(samples, count, x);
  if (c <= 0) return 0;
  int16_t* out = m_out.data() + m_valid;
  const int room = m_capacity - m_valid;

  // When the rates match or either one is unknown, the mapped samples are copied up to the free
  // room, and the last mapped frame becomes the history.
  const bool sameRate = m_inRate == m_outRate || m_inRate <= 0 || m_outRate <= 0;
  if (sameRate) {
    const int n = std::min(c, room);
    memcpy(out, x, size_t(n) * sizeof(int16_t));
    memcpy(m_scratch.data(), x + c - oc, size_t(oc) * sizeof(int16_t));
    return n;
  }
  const double step = double(m_inRate) / m_outRate;
  // The remainder carried from earlier calls is added to the input count. For stereo 44100 to
  // 48000 Hz, step is 0.91875, and 1000 samples give trunc(1088.4 + 0.5) = 1088.
  int n = int(std::trunc((c + m_remainder) / step + 0.5));
  n -= n % oc;  // whole output frames: an odd stereo count loses one
  if (n < 0) n = 0;
  // The count is capped by the free room, rounded down to whole frames.
  n = std::min(n, room - room % oc);
  const int cf = c / oc, nf = n / oc;
  // Each channel on its own, positions over frames; x[-1] is the history.
  for (int i = 0; i < nf; ++i) {
    // Output frame i maps to input position h, so the last output lands on frame cf-1. With cf 500
    // and nf 544, i = 0 gives h ≈ -0.081, so l = -1 and the sample is interpolated from the
    // history frame.
    const double h = double(i + 1) * cf / nf - 1;
    int l = int(std::trunc(h + 1)) - 1;
    l = std::min(l, cf - 1);
    const int r = std::min(l + 1, cf - 1);
    const double frac = h - l;
    for (int ch = 0; ch < oc; ++ch) {
      const int a = x[std::ptrdiff_t(l) * oc + ch], b = x[std::ptrdiff_t(r) * oc + ch];
      // Linear interpolation between frames l and r, with the step truncated toward zero and the
      // result clamped.
      out[size_t(i) * oc + ch] = Clip(a + int64_t(std::trunc((b - a) * frac)));
    }
  }
  // Multi-channel output ends on the last input frame exactly.
  if (oc > 1 && nf >= 1 && cf >= 1) memcpy(out + size_t(nf - 1) * oc, x + size_t(cf - 1) * oc, size_t(oc) * sizeof(int16_t));
  // Carries the input not yet consumed: 1000 - 1088 × 0.91875 = 0.4 goes into the next call's
  // count.
  m_remainder += c - n * step;
  // The last input frame becomes the history read when a later call has l = -1.
  memcpy(m_scratch.data(), x + size_t(cf - 1) * oc, size_t(oc) * sizeof(int16_t));
  return n;
}

void ChangeVolume16(int16_t* samples, int count, int percent) {
  if (!samples || percent == 100) return;
  // For example, 150 percent of 30000 gives 45000, which is clamped to 32767.
  for (int i = 0; i < count; ++i) samples[i] = Clip(int64_t(percent) * samples[i] / 100);
}

void ChangeVolume8(uint8_t* samples, int count, int percent) {
  if (!samples || percent == 100) return;
  for (int i = 0; i < count; ++i) {
    // Scales the distance from 128: sample 228 at 50 percent becomes 128 + 50 = 178.
    const int64_t v = 128 + int64_t(percent) * (int(samples[i]) - 128) / 100;
    samples[i] = uint8_t(std::min<int64_t>(std::max<int64_t>(v, 0), 255));
  }
}

MEDIA_FRAME* CreateAudioFrame(int sampleRate, int channels, int bits, int bufferSize) {
  if (bufferSize < 0) return nullptr;
  auto* f = static_cast<MEDIA_FRAME*>(calloc(1, sizeof(MEDIA_FRAME)));
  if (!f) return nullptr;
  // Allocates one byte beyond bufferSize, so even a size of 0 asks for one byte.
  f->audio.pData = static_cast<uint8_t*>(calloc(1, size_t(bufferSize) + 1));
  if (!f->audio.pData) {
    // The frame is freed when its data cannot be allocated, so a failed call leaves nothing
    // behind.
    free(f);
    return nullptr;
  }
  f->nType = MEDIA_FRAME_AUDIO;
  f->audio.nSampleRate = sampleRate;
  f->audio.nChannels = channels;
  f->audio.nBitsPerSample = bits;
  f->audio.nBufferSize = bufferSize;
  f->llTimeStamp = -1;
  f->llPTS = -1;
  return f;
}

void ReleaseAudioFrame(MEDIA_FRAME* frame) {
  if (!frame) return;
  // Frees the data and then the frame; both come from the calloc calls in CreateAudioFrame.
  free(frame->audio.pData);
  free(frame);
}
