#include "AC3AudioDecoder.h"

#include <cstring>

#include "BiasedSamples.h"
#include "LogClient.h"
#include "TimeBase.h"

namespace {
constexpr int kBlocksPerFrame = 6;
constexpr int kSamplesPerBlock = 256;
constexpr int kDownmixFlags = A52_STEREO;
}  // namespace

AC3AudioDecoder::AC3AudioDecoder()
    : m_staging(kStagingSize + kA52ReadMargin, 0),
      m_buffer(std::make_unique<TimeCodeBufferStream>(kStagingSize)) {}

AC3AudioDecoder::~AC3AudioDecoder() {
  m_buffer.reset();
  Close();
}

int AC3AudioDecoder::Open(const StreamInfo* stream) {
  Close();
  m_flags = kDownmixFlags;
  m_minHeader = kA52HeaderSize;
  m_state.reset(a52_init(0));
  if (!m_state) return 1;
  m_samples.assign(kSampleBufferSize, 0);
  m_frame = MEDIA_FRAME{};
  m_frame.nType = MEDIA_FRAME_AUDIO;
  m_frame.audio.nSampleRate = stream ? stream->audioInfo.nSampleRate : 0;
  m_frame.audio.nChannels = stream ? stream->audioInfo.nChannels : 0;
  m_frame.audio.nBitsPerSample = 16;
  m_frame.audio.pData = m_samples.data();
  m_frame.audio.nDataSize = 0;
  m_frame.audio.nBufferSize = kSampleBufferSize;
  m_frame.llTimeStamp = -1;
  m_frame.llPTS = -1;
  m_read = m_write = 0;
  m_consumed = 0;
  m_lastPts = -1;
  m_lastDuration = 0;
  m_currentPts = -1;
  m_frameRate = 0;
  m_rejectLogged = false;
  m_open = true;
  return 0;
}

void AC3AudioDecoder::Close() {
  m_samples.clear();
  m_samples.shrink_to_fit();
  m_frame = MEDIA_FRAME{};
  m_flags = 0;
  m_minHeader = kA52HeaderSize;
  m_state.reset();
  m_open = false;
}

void AC3AudioDecoder::clear_buffer() {
  if (m_buffer) m_buffer->Reset();
  if (!m_samples.empty()) memset(m_samples.data(), 0, m_samples.size());
  m_frame.audio.nDataSize = 0;
  m_read = m_write = 0;
  m_consumed = 0;
  m_lastPts = -1;
  m_lastDuration = 0;
  if (m_state) m_state.reset(a52_init(0));
}

int AC3AudioDecoder::PutData(const unsigned char* data, int length, int64_t pts) {
  if (!m_open || !m_buffer) return -1;
  if (length <= 0 || !data) return 0;
  m_buffer->PutData(data, length, pts);
  return 0;
}

int AC3AudioDecoder::decode_a52(unsigned char* data, int length, unsigned char* out,
                                int& outSize) {
  if (length < m_minHeader) return -1;
  outSize = 0;
  int position = 0;
  int frameLength = 0;
  for (;;) {
    // A rejected header moves the scan on by 7 bytes: never read a header
    // from beyond the staged bytes.
    if (position + m_minHeader > length) {
      m_consumed = position < length ? position : length;
      return -2;
    }
    int flags = 0, rate = 0, bitRate = 0;
    frameLength = a52_syncinfo(data + position, &flags, &rate, &bitRate);
    if (frameLength > 0) {
      if (frameLength > length - position) {
        m_consumed = position;
        return -3;
      }
      sample_t level = 1.0;
      m_flags = kDownmixFlags;
      if (a52_frame(m_state.get(), data + position, &m_flags, &level, kSampleBias) != 0) {
        if (!m_rejectLogged) LogEx(L"AC-3 decoder: a damaged frame header is skipped.");
        m_rejectLogged = true;
        position += m_minHeader;
        continue;
      }
      m_frameRate = rate;
      break;
    }
    position += 1;
  }

  // A mono stream cannot be mixed up by liba52: it hands back one channel,
  // which goes to both sides.
  const bool mono = (m_flags & A52_CHANNEL_MASK) == A52_MONO;
  int16_t* pairs = reinterpret_cast<int16_t*>(out);
  for (int block = 0; block < kBlocksPerFrame; ++block) {
    if (a52_block(m_state.get()) != 0) {
      memset(pairs, 0, kSamplesPerBlock * 4);
    } else {
      const sample_t* samples = a52_samples(m_state.get());
      if (mono) {
        for (int n = 0; n < kSamplesPerBlock; ++n)
          pairs[2 * n] = pairs[2 * n + 1] = BiasedFloatToS16(samples[n]);
      } else {
        BiasedStereoToS16(samples, kSamplesPerBlock, pairs);
      }
    }
    pairs += 2 * kSamplesPerBlock;
    outSize += kSamplesPerBlock * 4;
    m_frame.audio.nChannels = 2;
  }
  m_consumed = position + frameLength;
  return position;
}

void AC3AudioDecoder::KeepTail(int from) {
  const int keep = m_write - from;
  if (keep > 0 && from != 0) memmove(m_staging.data(), m_staging.data() + from, keep);
  m_read = 0;
  m_write = keep > 0 ? keep : 0;
}

MEDIA_FRAME* AC3AudioDecoder::GetNextSamples() {
  if (!m_open || !m_buffer) return nullptr;
  const int waiting = m_buffer->GetValidSize();
  const int held = m_write - m_read;
  if (held + waiting == 0) return nullptr;

  const int room = kStagingSize - m_write;
  const int take = waiting < room ? waiting : room;
  if (take > 0) m_write += m_buffer->GetData(m_staging.data() + m_write, take, 0);
  const int total = m_write - m_read;

  int outSize = 0;
  m_consumed = 0;
  const int r = decode_a52(m_staging.data() + m_read, total, m_samples.data(), outSize);
  m_frame.audio.nDataSize = outSize;
  if (r == -1) {
    // A few bytes of the next frame: they wait for the rest of it.
    KeepTail(m_read);
    return nullptr;
  }
  if (r == -2) {
    // No sync frame in what was searched; the last bytes were not searched
    // and may begin one, so they stay. No stamp was used: a frame that begins
    // in the bytes kept takes the stamp of their block.
    m_buffer->EraseData(m_consumed, false);
    KeepTail(m_read + m_consumed);
    return nullptr;
  }
  if (r == -3) {
    m_buffer->EraseData(m_consumed, false);
    KeepTail(m_read + m_consumed);
    return nullptr;
  }

  m_read += m_consumed;
  if (m_read == m_write) m_read = m_write = 0;
  if (outSize == 0) return nullptr;

  // The stamp of the block holding the frame's first byte, byte r of the
  // list (GetPTSByPos counts bytes from 1: the entry that reaches n holds
  // byte n - 1).
  m_currentPts = m_buffer->GetPTSByPos(r + 1);
  m_buffer->EraseData(m_consumed, true);
  if (m_currentPts == -1 && m_lastPts != -1) m_currentPts = m_lastPts + m_lastDuration;
  // The duration is that of the samples decoded, whatever the stream
  // information says of the coded channels.
  const int64_t duration = ClockTo100ns(outSize / 4, m_frameRate);
  m_frame.nDuration = duration > 0 ? int32_t(duration) : 0;
  m_frame.audio.nSampleRate = m_frameRate;
  m_frame.audio.nBitsPerSample = 16;
  m_lastDuration = m_frame.nDuration;
  m_lastPts = m_currentPts;
  m_frame.llTimeStamp = m_currentPts;
  m_frame.llPTS = m_currentPts;
  m_consumed = 0;
  return &m_frame;
}
