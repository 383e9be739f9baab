// The MPEG audio layer II encoder entries and their settings revision.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "MpegAudioOut.h"
#include "MpegFifo.h"
#include "MpegPlugin.h"
#include "TimeBase.h"

namespace {

constexpr uint32_t kFifoBytes = 524288;
constexpr int kPacketCapacity = 524288;
// Samples per channel in one layer II frame, used to turn a count of coded frames into a duration.
constexpr int kFrameSamples = 1152;
// Rates layer II codes (MPEG-1 and its half-rate extension).
constexpr int kSampleRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
// Bitrate cap in bit/s, applied to the lower sample rates when revising.
constexpr int kHalfRateLimit = 160000;

struct Mp2Encoder {
  // The coder is detached from the fifo and freed before the fifo itself is freed.
  ~Mp2Encoder() {
    if (coder) {
      mpegOutAudioDone(coder, 0);
      mpegOutAudioFree(coder);
    }
    free_fifo_buf(fifo);
  }
  MpegAudioEncoder* coder = nullptr;
  MpegFifo* fifo = nullptr;
  std::vector<uint8_t> bytes;
  MEDIA_FRAME packet{};
  int rate = 0;
  // Set by the fifo consumer when a frame record arrives. Together with units it describes the
  // frames coded since the last Take.
  bool haveUnit = false;
  int64_t firstPts = 0;  // 27 MHz
  int units = 0;
};

// Puts everything the fifo holds into the packet. The stamp is the first record's, converted from
// 27 MHz, or kNoTime when no record came. The duration is units*1152 samples, so two frames at
// 48000 Hz last 2304/48000 s. The record state is then reset for the next call.
int Take(Mp2Encoder* e, MEDIA_FRAME** out) {
  e->bytes.clear();
  e->fifo->TakeAll(e->bytes);
  MEDIA_FRAME& p = e->packet;
  p.nType = MEDIA_FRAME_AUDIO;
  p.audio.nSampleRate = e->rate;
  p.audio.pData = e->bytes.data();
  p.audio.nDataSize = int32_t(e->bytes.size());
  p.audio.nBufferSize = kPacketCapacity;
  p.llTimeStamp = p.llPTS = e->haveUnit ? RescaleTime(e->firstPts, 10, 27) : kNoTime;
  p.nDuration = int32_t(RescaleTime(int64_t(e->units) * kFrameSamples, kUnitsPerSecond, e->rate));
  e->haveUnit = false;
  e->units = 0;
  *out = &p;
  return p.audio.nDataSize;
}

}  // namespace

void* Mp2ACreateEncoder(uint32_t /*fourcc*/, const EncodeParam* p) {
  if (!p) return nullptr;
  MpegAudioSettings s;
  mpegOutAudioDefaults(&s, 2);
  const int kbps = p->audio.nBitrate / 1000;
  s.nBitrateIndex = BitrateIndex(kbps);
  // Mode 0 codes stereo and 3 a single channel; any count but 2 takes mode 3.
  s.nMode = p->audio.nChannels == 2 ? 0 : 3;
  auto* e = new (std::nothrow) Mp2Encoder();
  if (!e) return nullptr;
  e->rate = p->audio.nSampleRate;
  e->coder = mpegOutAudioNew(&s, p->audio.nSampleRate);
  // No fifo is made when the coder was refused, so the check below covers both failures.
  e->fifo = e->coder ? new_fifo_buf(kFifoBytes, MPEG_FIFO_FLAGS) : nullptr;
  if (!e->fifo || mpegOutAudioInit(e->coder, e->fifo) != 0) {
    if (e->fifo) printf("mpegOutAudioInit fails.\n");
    delete e;  // no stream is silently dropped: the file fails
    return nullptr;
  }
  // Records arrive while PutBytes or Flush emit frames, which is before Take reads the bytes; only
  // the first pts since the last Take is kept.
  e->fifo->SetConsumer([e](uint32_t code, const void* record, uint32_t size) {
    if (code != MPEG_AU_AUDIO || size < sizeof(MpegAudioAU)) return;
    MpegAudioAU au;
    memcpy(&au, record, sizeof(au));
    if (!e->haveUnit) e->firstPts = au.llPts;
    e->haveUnit = true;
    ++e->units;
  });
  e->packet.audio.nChannels = s.nMode == 3 ? 1 : 2;
  e->packet.audio.nBitsPerSample = 16;
  return e;
}

int Mp2AEncode(void* handle, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** /*aux*/) {
  auto* e = static_cast<Mp2Encoder*>(handle);
  if (!e || !out) return 0;
  *out = nullptr;
  if (!in) {  // drain: one frame per call, the last padded with silence
    if (mpegOutAudioFlush(e->coder) <= 0) return 0;
    return Take(e, out);
  }
  if (!in->audio.pData || in->audio.nDataSize <= 0) return 0;
  if (mpegOutAudioPutBytes(e->coder, in->audio.pData, uint32_t(in->audio.nDataSize)) != 0) {
    printf("\nmpegOutAudioPutBytes() returns error");
    return 0;
  }
  return Take(e, out);
}

void Mp2ADestroyEncoder(void* handle) { delete static_cast<Mp2Encoder*>(handle); }

void Mp2AGetVosData(void* /*encoder*/, uint8_t** /*data*/, int* /*size*/) {}

int Mp2AReviseAudioParam(AudioParam* a) {
  if (!a) return 0;
  // More channels than stereo would be coded as one: stereo keeps them.
  if (a->nChannels > 2 || a->nChannels < 1) a->nChannels = 2;
  a->nBitsPerSample = 16;
  int rate = kSampleRates[0];
  for (int r : kSampleRates)
    if (std::abs(r - a->nSampleRate) <= std::abs(rate - a->nSampleRate)) rate = r;
  a->nSampleRate = rate;
  a->nBitrate = FindBitrate(a->nBitrate / 1000) * 1000;
  // For 16000, 22050 and 24000 Hz the bitrate is capped at 160 kbit/s.
  if (a->nSampleRate <= 30719 && a->nBitrate > kHalfRateLimit) a->nBitrate = kHalfRateLimit;
  if (a->bVBR) {
    a->nMaxBitrate = FindBitrate(a->nMaxBitrate / 1000) * 1000;
    if (a->nSampleRate <= 29999 && a->nMaxBitrate > kHalfRateLimit) a->nMaxBitrate = kHalfRateLimit;
  }
  return 1;
}
