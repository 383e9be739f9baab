// The player's sound side: the output format, the pull callback that feeds
// the device from the audio decoder through the converter, and the audio
// clock the player thread compares picture stamps against.
#include <algorithm>
#include <cstring>

#include "AudioConverter.h"
#include "PlayerClock.h"
#include "PlayerControl.h"

namespace {
constexpr int kConverterCapacity = 0x40000;
constexpr int kConversionBufferBytes = 0x80000;
}  // namespace

// Drops buffered converter samples, the time-code records and the rest of a partly delivered
// frame; used whenever the sound restarts at a new point.
void PlayerControl::Reset() {
  if (m_pConverter) m_pConverter->Reset();
  m_timeCodes.Reset();
  m_pPendingFrame = nullptr;
  m_nPendingBytes = 0;
}

const xAudioInfo* PlayerControl::GetOutputAudioInfo() const {
  // The run's output format, which may be the converted one; before any run, the decoder's own
  // format.
  if (m_pOutAudioInfo) return m_pOutAudioInfo.get();
  const StreamInfo* info = m_pAudioDecoder ? m_pAudioDecoder->GetStreamInfo() : nullptr;
  return info ? &info->audioInfo : nullptr;
}

void PlayerControl::EnsureConversionBuffer(int bytes) {
  if (m_nConversionBytes >= bytes) return;
  // Grows only. An odd byte count rounds up to whole 16-bit samples, e.g. 5 bytes become 3
  // samples, or 6 bytes.
  m_conversionBuffer.assign(size_t(bytes + 1) / 2, 0);
  m_nConversionBytes = int32_t(m_conversionBuffer.size() * 2);
}

void PlayerControl::SetUpResampleFrame() {
  memset(&m_resampleFrame, 0, sizeof(m_resampleFrame));
  m_resampleFrame.nType = MEDIA_FRAME_AUDIO;
  m_resampleFrame.audio.nSampleRate = m_pOutAudioInfo->nSampleRate;
  m_resampleFrame.audio.nChannels = m_pOutAudioInfo->nChannels;
  m_resampleFrame.audio.nBitsPerSample = m_pOutAudioInfo->nBitsPerSample;
  m_resampleFrame.audio.pData = reinterpret_cast<uint8_t*>(m_conversionBuffer.data());
  m_resampleFrame.audio.nBufferSize = m_nConversionBytes;
  // A stamp of -1 holds until the first conversion copies real stamps in.
  m_resampleFrame.llTimeStamp = m_resampleFrame.llPTS = -1;
}

// Stereo 16-bit at 40 kHz or more plays as it is; other 16-bit streams are
// converted to stereo at their own rate, or at 48 kHz below 40 kHz; any
// other depth plays without sound.
void PlayerControl::OpenSound() {
  const int R = m_pOutAudioInfo->nSampleRate, C = m_pOutAudioInfo->nChannels, B = m_pOutAudioInfo->nBitsPerSample;
  // A stream that does not say its rate and channels has nothing to convert.
  if (R <= 0 || C <= 0) {
    m_pSound.reset();
    return;
  }
  if (!m_pSound) m_pSound = std::make_unique<SoundPlayer>(&PlayerControl::SoundPlayCB, this);
  // A device that also opens below 40 kHz is still reopened at the target rate below.
  if (m_pSound->Open(R, C, B) && R >= 40000) {
    m_pSound->Play();
    return;
  }
  // Stereo at 40 kHz or more that the device refused has no converted form to fall back on.
  if (C == 2 && R >= 40000) {
    m_pSound.reset();
    return;
  }
  // Example: 22050 Hz mono becomes 48000 Hz stereo, while 44100 Hz with six channels keeps 44100
  // Hz as stereo.
  const int T = (C == 2 || R < 40000) ? 48000 : R;
  if (!m_pSound->Open(T, 2, B)) {
    m_pSound.reset();
    return;
  }
  m_pOutAudioInfo->nSampleRate = T;
  m_pOutAudioInfo->nChannels = 2;
  // E.g. 48000 × 2 channels × 2 bytes = 192000 bytes per second.
  m_pOutAudioInfo->nBytesPerSecond = T * 2 * (B / 8);
  m_pConverter = std::make_unique<CAudioConverter>(C, 2, R, T, kConverterCapacity);
  EnsureConversionBuffer(kConversionBufferBytes);
  SetUpResampleFrame();
  m_pSound->Play();
}

MEDIA_FRAME* PlayerControl::GetResampleFrame() {
  MEDIA_FRAME* frame = m_pAudioDecoder ? m_pAudioDecoder->GetNextFrame() : nullptr;
  if (!frame || !m_pOutAudioInfo) return frame;
  // A frame whose format differs from the output retargets the existing converter, or creates one,
  // so format changes mid-stream still play.
  if (frame->audio.nSampleRate != m_pOutAudioInfo->nSampleRate ||
      frame->audio.nChannels != m_pOutAudioInfo->nChannels) {
    if (m_pConverter) {
      m_pConverter->ChangeInput(frame->audio.nChannels, frame->audio.nSampleRate);
    } else {
      m_pConverter = std::make_unique<CAudioConverter>(frame->audio.nChannels, m_pOutAudioInfo->nChannels,
                                                       frame->audio.nSampleRate, m_pOutAudioInfo->nSampleRate,
                                                       kConverterCapacity);
      SetUpResampleFrame();
    }
  }
  if (!m_pConverter) return frame;
  if (frame->audio.pData && frame->audio.nDataSize > 0)
    m_pConverter->Put(reinterpret_cast<const int16_t*>(frame->audio.pData), frame->audio.nDataSize / 2);
  const int samples = m_pConverter->GetValidSize();
  if (m_nConversionBytes < samples * 2) EnsureConversionBuffer(samples * 2);
  const int got = m_pConverter->Get(m_conversionBuffer.data(), samples);
  // Re-pointed because growing the buffer may move its storage.
  m_resampleFrame.audio.pData = reinterpret_cast<uint8_t*>(m_conversionBuffer.data());
  m_resampleFrame.audio.nBufferSize = m_nConversionBytes;
  m_resampleFrame.audio.nDataSize = got * 2;
  m_resampleFrame.llTimeStamp = frame->llTimeStamp;
  m_resampleFrame.llPTS = frame->llPTS;
  m_resampleFrame.nDuration = frame->nDuration;
  return &m_resampleFrame;
}

// Runs on the device thread. It first copies what is left of the previous frame, then pulls frames
// until the request is full. It returns less than asked when the decoder runs dry.
int32_t PlayerControl::SoundPlayCB(void* user, uint8_t* buffer, int32_t bytes) {
  auto* self = static_cast<PlayerControl*>(user);
  if (!self || !self->m_pAudioDecoder || !buffer || bytes <= 0) return 0;
  int32_t written = 0;
  if (self->m_nPendingBytes > 0 && self->m_pPendingFrame) {
    const MEDIA_AUDIO_SAMPLES& a = self->m_pPendingFrame->audio;
    const int32_t n = std::min(self->m_nPendingBytes, bytes);
    memcpy(buffer, a.pData + a.nDataSize - self->m_nPendingBytes, size_t(n));
    self->m_nPendingBytes -= n;
    written = n;
  }
  while (written < bytes) {
    MEDIA_FRAME* frame = self->GetResampleFrame();
    if (!frame || frame->audio.nDataSize <= 0 || !frame->audio.pData) {
      self->m_pPendingFrame = nullptr;
      self->m_nPendingBytes = 0;
      break;
    }
    const int32_t size = frame->audio.nDataSize;
    const int32_t n = std::min(size, bytes - written);
    memcpy(buffer + written, frame->audio.pData, size_t(n));
    written += n;
    self->m_pPendingFrame = frame;
    // Example: a 4096-byte request filled by a 3000-byte frame and then 1096 bytes of the next
    // leaves 1904 bytes pending for the next call.
    self->m_nPendingBytes = size - n;
    // The frame's full size is recorded with its stamp, so device byte positions map back to
    // stamps.
    self->m_timeCodes.PutPTS(size, frame->llPTS);
  }
  return written;
}

int64_t PlayerControl::ElapsedMs() const {
  // Wrapping to 32 bits keeps the result right across the clock's wrap.
  return int64_t(uint32_t(PlayerSystemMs() - m_dwClockOrigin - m_dwPausedTotal));
}

int64_t PlayerControl::GetAudioPlayPTS() {
  const StreamInfo* info = m_pAudioDecoder ? m_pAudioDecoder->GetStreamInfo() : nullptr;
  if (!m_pSound || !info) return ElapsedMs();
  // Mirrors OpenSound: below 40 kHz the device plays at 48 kHz, always in stereo with the stream's
  // depth.
  const int64_t rate = info->audioInfo.nSampleRate <= 39999 ? 48000 : info->audioInfo.nSampleRate;
  const int64_t bytesPerSecond = int64_t(info->audioInfo.nBitsPerSample / 8) * 2 * rate;
  if (bytesPerSecond <= 0) return ElapsedMs();
  const int64_t pos = int64_t(m_pSound->GetPlayPos());
  int64_t stamp = -1, start = -1;
  m_timeCodes.SearchPTS(pos, &stamp, &start, SEARCH_CONTAINING);
  // Past the last record (the stream ran dry) the time goes on from it.
  if (stamp == -1 && start == -1 && !m_timeCodes.GetLast(&stamp, &start)) return (pos + 1) * 1000 / bytesPerSecond;
  // Example: at 192000 B/s, 96000 bytes past a record stamped 20000000 give 500 + 2000 = 2500 ms.
  return (pos - start) * 1000 / bytesPerSecond + stamp / 10000;
}

int64_t PlayerControl::GetAudioPlayTime() {
  if (m_pSound && m_pAudioDecoder) return int64_t(m_pSound->GetPlayTime());
  // Without sound, the clock stands in.
  return ElapsedMs();
}

// More than one second of device time past the last byte handed over.
int PlayerControl::IsAudioFinish() {
  if (!m_pSound || !m_pAudioDecoder) return 0;
  const int64_t past = int64_t(m_pSound->GetPlayPos() - m_pSound->GetBytesDelivered());
  // The threshold is one second of 16-bit audio, e.g. 48000 × 2 × 2 = 192000 bytes.
  return past > int64_t(m_pSound->GetSampleRate()) * m_pSound->GetChannels() * 2 ? 1 : 0;
}
