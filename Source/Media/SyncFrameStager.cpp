#include "SyncFrameStager.h"

#include <cstring>

#include "BiasedSamples.h"
#include "TimeBase.h"

namespace {
constexpr int kSamplesPerBlock = 256;
constexpr int kBlockBytes = kSamplesPerBlock * 4;  // stereo 16-bit pairs
}  // namespace

SyncFrameStager::SyncFrameStager(const SyncFrameSizes& sizes)
    : m_sizes(sizes),
      m_staging(size_t(sizes.stagingSize) + size_t(sizes.readMargin), 0),
      m_buffer(std::make_unique<TimeCodeBufferStream>(sizes.ringSize)) {}

SyncFrameStager::~SyncFrameStager() = default;

void SyncFrameStager::OpenStaging(const StreamInfo* stream) {
  m_samples.assign(size_t(m_sizes.sampleSize), 0);
  m_frame = MEDIA_FRAME{};
  m_frame.nType = MEDIA_FRAME_AUDIO;
  m_frame.audio.nSampleRate = stream ? stream->audioInfo.nSampleRate : 0;
  m_frame.audio.nChannels = stream ? stream->audioInfo.nChannels : 0;
  m_frame.audio.nBitsPerSample = 16;
  m_frame.audio.pData = m_samples.data();
  m_frame.audio.nDataSize = 0;
  m_frame.audio.nBufferSize = m_sizes.sampleSize;
  m_frame.llTimeStamp = -1;
  m_frame.llPTS = -1;
  m_read = m_write = 0;
  m_consumed = 0;
  m_lastPts = -1;
  m_lastDuration = 0;
  m_frameRate = 0;
  m_open = true;
}

void SyncFrameStager::CloseStaging() {
  m_samples.clear();
  m_samples.shrink_to_fit();
  m_frame = MEDIA_FRAME{};
  m_open = false;
}

void SyncFrameStager::ClearStaging() {
  m_buffer->Reset();
  if (!m_samples.empty()) memset(m_samples.data(), 0, m_samples.size());
  m_frame.audio.nDataSize = 0;
  m_read = m_write = 0;
  m_consumed = 0;
  m_lastPts = -1;
  m_lastDuration = 0;
}

int SyncFrameStager::PutData(const unsigned char* data, int length, int64_t pts) {
  if (!m_open) return -1;
  if (length <= 0 || !data) return 0;
  m_buffer->PutData(data, length, pts);
  return 0;
}

int SyncFrameStager::Decode(unsigned char* data, int length, int& outSize) {
  const int header = m_sizes.headerSize;
  if (length < header) return -1;
  outSize = 0;
  int position = 0;
  int frameLength = 0;
  int blocks = 0;
  bool mono = false;
  for (;;) {
    // A refused header moves the search on by a whole header: never read
    // one from beyond the staged bytes.
    if (position + header > length) {
      m_consumed = position < length ? position : length;
      return -2;
    }
    int rate = 0;
    frameLength = SyncInfo(data + position, &rate);
    if (frameLength > 0) {
      // A frame longer than the staging could never be completed: its
      // header is passed over like a refused one.
      if (frameLength > m_sizes.stagingSize) {
        position += header;
        continue;
      }
      if (frameLength > length - position) {
        m_consumed = position;
        return -3;
      }
      blocks = StartFrame(data + position, frameLength, &mono);
      if (blocks < 0) {
        position += header;
        continue;
      }
      m_frameRate = rate;
      break;
    }
    position += 1;
  }
  outSize = DecodeBlocks(blocks, mono);
  m_frame.audio.nChannels = 2;
  m_consumed = position + frameLength;
  return position;
}

int SyncFrameStager::DecodeBlocks(int blocks, bool mono) {
  int written = 0;
  for (int block = 0; block < blocks && written + kBlockBytes <= m_sizes.sampleSize; ++block) {
    int16_t* pairs = reinterpret_cast<int16_t*>(m_samples.data() + written);
    const float* samples = DecodeBlock();
    if (!samples)
      memset(pairs, 0, kBlockBytes);
    else if (mono)
      BiasedMonoToS16(samples, kSamplesPerBlock, pairs);
    else
      BiasedStereoToS16(samples, kSamplesPerBlock, pairs);
    written += kBlockBytes;
  }
  return written;
}

void SyncFrameStager::KeepTail(int from) {
  const int keep = m_write - from;
  if (keep > 0 && from != 0) memmove(m_staging.data(), m_staging.data() + from, size_t(keep));
  m_read = 0;
  m_write = keep > 0 ? keep : 0;
}

MEDIA_FRAME* SyncFrameStager::GetNextSamples() {
  if (!m_open) return nullptr;
  for (;;) {
    const int waiting = m_buffer->GetValidSize();
    const int held = m_write - m_read;
    if (held + waiting == 0) return nullptr;

    const int room = m_sizes.stagingSize - m_write;
    const int take = waiting < room ? waiting : room;
    if (take > 0) m_write += m_buffer->GetData(m_staging.data() + m_write, take, 0);
    const int total = m_write - m_read;

    int outSize = 0;
    m_consumed = 0;
    const int r = Decode(m_staging.data() + m_read, total, outSize);
    m_frame.audio.nDataSize = outSize;
    if (r == -1) {
      // A few bytes of the next header: they wait for the rest of it.
      KeepTail(m_read);
      return nullptr;
    }
    if (r == -2 || r == -3) {
      // No frame in what was searched (the last bytes were not searched and
      // may begin one, so they stay), or a frame not yet whole. No stamp was
      // used: a frame that begins in the bytes kept takes that of their block.
      m_buffer->EraseData(m_consumed, false);
      KeepTail(m_read + m_consumed);
      // More input is needed only once the ring has nothing left to stage;
      // the bytes kept leave room for at least one more.
      if (m_buffer->GetValidSize() > 0) continue;
      return nullptr;
    }

    m_read += m_consumed;
    if (m_read == m_write) m_read = m_write = 0;
    if (outSize == 0) {
      // A frame without samples: its bytes leave the time list like skipped
      // ones, and the next frame is looked for at once.
      m_buffer->EraseData(m_consumed, false);
      m_consumed = 0;
      continue;
    }

    // The skipped bytes leave the time list first, so that its front is the
    // block holding the frame's first byte: the frame takes that block's
    // stamp and marks it used, and a later frame beginning in the same block
    // is timed on from this one.
    m_buffer->EraseData(r, false);
    int64_t pts = m_buffer->GetPTSByPos(0);
    m_buffer->EraseData(m_consumed - r, true);
    if (pts == -1 && m_lastPts != -1) pts = m_lastPts + m_lastDuration;
    // The duration is that of the samples decoded, whatever the stream
    // information says of the coded channels.
    const int64_t duration = ClockTo100ns(outSize / 4, m_frameRate);
    m_frame.nDuration = duration > 0 && duration <= INT32_MAX ? int32_t(duration) : 0;
    m_frame.audio.nSampleRate = m_frameRate;
    m_frame.audio.nBitsPerSample = 16;
    m_lastDuration = m_frame.nDuration;
    m_lastPts = pts;
    m_frame.llTimeStamp = pts;
    m_frame.llPTS = pts;
    m_consumed = 0;
    return &m_frame;
  }
}
