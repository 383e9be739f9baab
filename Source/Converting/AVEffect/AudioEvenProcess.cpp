/*
 * Wraps a source audio decoder so that the bytes it hands out keep pace with the source's stamps.
 * For each source frame, the position its PTS (plus the clock shift) should start at, in sample
 * frames, is compared with the sample frames already handed out. A gap is handed first as copies
 * of the last kept sample frame, in pieces, with the frame held back until the gap is filled. An
 * overlap is cut from the frame's front, or whole frames are dropped until one is longer than what
 * remains. Every piece goes out through Stamp in the one reused m_out, which advances m_clock and
 * m_bytesOut; Seek resets both.
 */
#include "AudioEvenProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LogClient.h"
#include "StreamClock.h"

namespace {

// Bytes of the fill buffer before rounding down to whole sample frames; the remainder of a gap
// shorter than this is handed in one piece.
constexpr int kFillBuffer = 4096;
// Most bytes per fill piece while a buffer's worth or more of the gap is left.
constexpr int kFillPiece = 2048;
// Dropped frames below this many bytes are logged only on every kSmallDropLogEvery-th drop,
// counted in m_smallDrops.
constexpr int kSmallFrame = 512;
constexpr int kSmallDropLogEvery = 100;

// The pull loops skip frames that are not audio or carry no bytes.
bool HasSamples(const MEDIA_FRAME* f) {
  return f && f->nType == MEDIA_FRAME_AUDIO && f->audio.pData && f->audio.nDataSize > 0;
}

}  // namespace

// With a null source or no stream info, rate, channels and bits stay 0, so SetBits leaves
// m_frameBytes at 0 and frames pass unchanged.
AudioEvenProcess::AudioEvenProcess(AudioDecoder* source) : m_source(source) {
  m_out.nType = MEDIA_FRAME_AUDIO;
  const StreamInfo* info = source ? source->GetStreamInfo() : nullptr;
  if (info) {
    m_rate = info->audioInfo.nSampleRate;
    m_channels = info->audioInfo.nChannels;
    m_bits = info->audioInfo.nBitsPerSample;
  }
  // The shift is added to each source PTS and taken off seek targets, so output time runs on the
  // shifted clock.
  m_shift = StreamClockShift(info);
  m_out.audio.nSampleRate = m_rate;
  m_out.audio.nChannels = m_channels;
  m_out.audio.nBitsPerSample = m_bits;
  SetBits(m_bits);
}

AudioEvenProcess::~AudioEvenProcess() = default;

// Frees only the fill buffer; the source is left open and the next gap re-creates the buffer.
void AudioEvenProcess::Close() {
  m_fill.clear();
  m_fill.shrink_to_fit();
}

StreamInfo* AudioEvenProcess::GetStreamInfo() const { return m_source ? m_source->GetStreamInfo() : nullptr; }

xAudioInfo* AudioEvenProcess::GetAudioInfo() const {
  StreamInfo* info = GetStreamInfo();
  return info ? &info->audioInfo : nullptr;
}

// Example: 2 channels of 16 bits give 4 bytes per sample frame. The size must fit m_pattern, which
// holds one sample frame, and the rate must be positive, else m_frameBytes is 0 and no evening
// happens.
bool AudioEvenProcess::SetBits(int bits) {
  m_bits = bits;
  m_out.audio.nBitsPerSample = bits;
  const int64_t size = int64_t(m_channels) * bits / 8;
  m_frameBytes = size > 0 && size <= int64_t(sizeof(m_pattern)) && m_rate > 0 ? int(size) : 0;
  return m_frameBytes > 0;
}

// Each piece is stamped with the clock before its bytes, then the clock advances by their length:
// 4096 bytes at 4 bytes per frame and 44100 Hz is 1024 frames, about 0.0232 s.
MEDIA_FRAME* AudioEvenProcess::Stamp(uint8_t* data, int bytes) {
  m_out.audio.pData = data;
  m_out.audio.nDataSize = bytes;
  m_out.audio.nBufferSize = bytes;
  m_out.llTimeStamp = m_out.llPTS = SecondsTo100ns(m_clock);
  if (m_frameBytes > 0) {
    const double seconds = double(bytes) / (double(m_frameBytes) * m_rate);
    m_out.nDuration = int32_t(SecondsTo100ns(seconds));
    m_clock += seconds;
  }
  m_bytesOut += bytes;
  return &m_out;
}

MEDIA_FRAME* AudioEvenProcess::HandFill() {
  // Whole sample frames only: pieces and the buffer are rounded down to them.
  const int piece = kFillPiece / m_frameBytes * m_frameBytes;
  // Full pieces while at least kFillBuffer bytes remain, then the rest at once. With 4 bytes per
  // frame, a 5000-byte gap goes out as 2048 bytes (from GetNextFrame) and then 2952 bytes here,
  // which fits the 4096-byte buffer.
  const int64_t n = m_fillLeft >= kFillBuffer ? piece : m_fillLeft;
  m_fillLeft -= n;
  return Stamp(m_fill.data(), int(n));
}

// Drops `skip` bytes from the front. With keepPattern, the frame's last whole sample frame is
// copied into m_pattern, so the next gap repeats it.
MEDIA_FRAME* AudioEvenProcess::Hand(const MEDIA_FRAME* f, int skip, bool keepPattern) {
  const int bytes = f->audio.nDataSize - skip;
  if (keepPattern && m_frameBytes > 0 && f->audio.nDataSize >= m_frameBytes)
    memcpy(m_pattern, f->audio.pData + f->audio.nDataSize - m_frameBytes, size_t(m_frameBytes));
  return Stamp(f->audio.pData + skip, bytes);
}

MEDIA_FRAME* AudioEvenProcess::GetNextFrame() {
  if (!m_source) return nullptr;
  // Pending fill goes out before the held frame, so the gap sits ahead of the frame whose stamp
  // revealed it.
  if (m_fillLeft > 0 && m_frameBytes > 0) return HandFill();
  if (m_held) {
    MEDIA_FRAME* f = m_held;
    m_held = nullptr;
    // The fill has brought the byte count up to this frame's expected position, so it is handed
    // whole.
    return Hand(f, 0, true);
  }
  MEDIA_FRAME* f = nullptr;
  do {
    f = m_source->GetNextFrame();
    if (!f) return nullptr;
  } while (!HasSamples(f));
  // Only the bit width is followed frame by frame; rate and channels stay as read from the stream
  // info at construction.
  if (f->audio.nBitsPerSample != m_bits) SetBits(f->audio.nBitsPerSample);
  // No rate or no sample size: nothing to even out; unstamped: on time.
  if (m_frameBytes == 0 || f->llPTS == kNoTime) return Hand(f, 0, true);

  // Example: a shifted PTS of 1.5 s at 44100 Hz expects 66150 sample frames to be out before this
  // frame.
  const double t = double(f->llPTS + m_shift) / double(kUnitsPerSecond);
  const int64_t expected = int64_t(std::trunc(t * m_rate + 0.5));
  // Positive means a gap, negative an overlap. Example: 66150 expected against 66000 out gives 150
  // frames, 600 bytes at 4 bytes per frame.
  const int64_t d = expected - m_bytesOut / m_frameBytes;  // sample frames
  if (d == 0) return Hand(f, 0, true);
  if (d > 0) {
    // The buffer is created once and refilled with the current pattern for each gap, so the fill
    // repeats the latest kept sample frame.
    if (m_fill.empty()) m_fill.resize(size_t(kFillBuffer / m_frameBytes * m_frameBytes));
    for (size_t i = 0; i + m_frameBytes <= m_fill.size(); i += m_frameBytes)
      memcpy(m_fill.data() + i, m_pattern, size_t(m_frameBytes));
    m_fillLeft = d * m_frameBytes;
    // The frame waits in m_held until HandFill has handed the whole gap.
    m_held = f;
    const int piece = kFillPiece / m_frameBytes * m_frameBytes;
    const int now = int(std::min<int64_t>(m_fillLeft, piece));
    m_fillLeft -= now;
    LogEx(L"AudioEvenProcess:: Fill Blank Audio Data [%.02f sec/%d bytes] before %.02f sec.",
          double(now) / (double(m_frameBytes) * m_rate), now,
          double(f->llTimeStamp) / double(kUnitsPerSecond));
    return Stamp(m_fill.data(), now);
  }
  // Overlap: drop what was already output, in whole sample frames.
  int64_t cut = -d * m_frameBytes;
  const double when = double(f->llTimeStamp) / double(kUnitsPerSecond);
  // The overlap is shorter than this frame, so it is cut from the front. Example: d = -100 at 4
  // bytes per frame cuts 400 bytes, and a 4096-byte frame hands 3696.
  if (cut < f->audio.nDataSize) {
    LogEx(L"AudioEvenProcess::Throw away Audio Data [%.03f sec/%d bytes] before %.02f sec.",
          double(-d) / m_rate, int(cut), when);
    return Hand(f, int(cut), false);
  }
  // Otherwise whole frames are dropped, each taking its size off `cut`, until a frame is longer
  // than what is left; that remainder is cut from its front.
  for (;;) {
    const int size = f->audio.nDataSize;
    if (size >= kSmallFrame) {
      LogEx(L"AudioEvenProcess::Throw away Audio Data [%.03f sec/%d bytes] before %.02f sec.",
            double(size) / (double(m_frameBytes) * m_rate), size, double(f->llTimeStamp) / double(kUnitsPerSecond));
    } else if (m_smallDrops++ % kSmallDropLogEvery == 0) {
      LogEx(L"AudioEvenProcess::Throw away Audio Data %d [%.03f sec/%d bytes] before %.02f sec.", m_smallDrops,
            double(size) / (double(m_frameBytes) * m_rate), size, double(f->llTimeStamp) / double(kUnitsPerSecond));
    }
    cut -= size;
    do {
      f = m_source->GetNextFrame();
      if (!f) return nullptr;
    } while (!HasSamples(f));
    if (cut < f->audio.nDataSize) return Hand(f, int(std::max<int64_t>(cut, 0)), false);
  }
}

// Clears the pending fill and the held frame, so a frame held for a gap is never handed. A
// negative result from the source is returned as is.
double AudioEvenProcess::Seek(double seconds) {
  if (!m_source) return 0;
  m_fillLeft = 0;
  m_held = nullptr;
  const double shift = double(m_shift) / double(kUnitsPerSecond);
  const double reached = m_source->Seek(std::max(seconds - shift, 0.0));
  if (reached < 0) return reached;
  const double r = reached + shift;
  m_clock = r;
  // Realigns the byte count to the reached time so the next frame's d is measured from there.
  // Example: 2.0 s at 44100 Hz and 4 bytes per frame gives 352800 bytes.
  m_bytesOut = int64_t(m_frameBytes) * int64_t(std::trunc(double(m_rate) * r + 0.5));
  return r;
}
