/*
 * Stands in for an audio decoder that yields silence. Open builds the stream information and one
 * zeroed frame. GetNextFrame advances that same frame's stamps by its duration until the end time.
 * Seek resets the time. With a picture source set, the first frame after Open or Seek is moved to
 * begin at that picture's PTS.
 */
#include "AudioSimulation.h"

#include <cmath>
#include <cstring>

#include "AudioConverter.h"
#include "DecoderHub/MediaFrame.h"

namespace {
constexpr int kBytesPerFrame = 4096;
}

AudioSimulation::~AudioSimulation() { Close(); }

void AudioSimulation::Close() {
  delete m_pInfo;
  m_pInfo = nullptr;
  if (m_pFrame) ReleaseAudioFrame(m_pFrame);
  m_pFrame = nullptr;
}

// The file-based Open does nothing and returns 0.
int AudioSimulation::Open(const wchar_t*, const DecParam*, int*) { return 0; }

int AudioSimulation::Open(double seconds, int rate, int channels, int bits) {
  Close();
  m_dDuration = seconds;
  m_pInfo = new StreamInfo();
  std::memset(m_pInfo, 0, sizeof(*m_pInfo));
  m_pInfo->nType = AV_STREAM_TYPE(3);
  m_pInfo->dDuration = seconds;
  m_pInfo->audioInfo.dDuration = seconds;
  m_pInfo->audioInfo.nSampleRate = rate;
  m_pInfo->audioInfo.nChannels = channels;
  m_pInfo->audioInfo.nBitsPerSample = bits;
  m_pInfo->audioInfo.nBytesPerSecond = rate * channels * bits / 8;
  m_pInfo->llStartTime = 0;
  m_pFrame = CreateAudioFrame(rate, channels, bits, 32768);
  if (!m_pFrame) return 1;
  std::memset(m_pFrame->audio.pData, 0, size_t(m_pFrame->audio.nBufferSize));
  m_pFrame->audio.nDataSize = kBytesPerFrame;
  const int byteRate = m_pInfo->audioInfo.nBytesPerSecond;
  // Duration in 100 ns units: 4096 bytes at 44100 Hz stereo 16-bit (176400 bytes/s) gives
  // lround(232199.5...) = 232200.
  m_pFrame->nDuration = byteRate > 0 ? int32_t(std::lround(kBytesPerFrame * 1e7 / byteRate)) : 0;
  m_pFrame->llTimeStamp = m_pFrame->llPTS = 0;
  m_llEnd = int64_t(seconds * 1e7);
  m_bAnchorPending = m_pPictures != nullptr;
  return 1;
}

void AudioSimulation::Anchor() {
  m_bAnchorPending = false;
  const MEDIA_FRAME* picture = m_pPictures ? m_pPictures->GetFrame() : nullptr;
  if (!picture || picture->llPTS < 0) return;
  // The frame about to be delivered starts with the picture; the end moves
  // with it.
  const int64_t shift = picture->llPTS - m_pFrame->nDuration - m_pFrame->llTimeStamp;
  m_pFrame->llTimeStamp += shift;
  m_pFrame->llPTS = m_pFrame->llTimeStamp;
  m_llEnd += shift;
}

double AudioSimulation::Seek(double seconds) {
  if (!m_pFrame) return 0;
  m_pFrame->llTimeStamp = m_pFrame->llPTS = int64_t(seconds * 1e7 + 0.5);
  // The end goes back to the full duration, dropping any shift from an earlier anchor.
  m_llEnd = int64_t(m_dDuration * 1e7);
  m_bAnchorPending = m_pPictures != nullptr;
  return seconds;
}

MEDIA_FRAME* AudioSimulation::GetNextFrame() {
  if (!m_pFrame) return nullptr;
  if (m_bAnchorPending) Anchor();
  // The end is tested before the step, so the last frame returned can be stamped up to one
  // duration past m_llEnd.
  if (m_pFrame->llTimeStamp > m_llEnd) return nullptr;
  m_pFrame->llTimeStamp += m_pFrame->nDuration;
  m_pFrame->llPTS = m_pFrame->llTimeStamp;
  return m_pFrame;
}

// The offset is the stamp of the frame last handed out, in seconds.
double AudioSimulation::GetOffset() const { return m_pFrame ? m_pFrame->llTimeStamp / 1e7 : 0; }

StreamInfo* AudioSimulation::GetStreamInfo() const { return m_pInfo; }

xAudioInfo* AudioSimulation::GetAudioInfo() const { return m_pInfo ? &m_pInfo->audioInfo : nullptr; }
