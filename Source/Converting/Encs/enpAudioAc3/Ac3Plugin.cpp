// The AC-3 encoder plug-in, over libavcodec's AC-3 encoder: DVD sound at
// 48 kHz, one or two channels, a constant AC-3 bit rate.
#include <cstdlib>
#include <new>
#include <vector>

#include "AvAudioEncoder.h"
#include "EncoderPlugin.h"
#include "Export.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

constexpr int kDvdRate = 48000;
constexpr int kPacketCapacity = 524288;
constexpr int kRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448};

struct Ac3Encoder {
  AvAudioEncoder coder;
  std::vector<uint8_t> bytes;
  MEDIA_FRAME packet{};
};

// The packets taken (all, or one while draining) as the encoder's packet.
int Take(Ac3Encoder* e, bool one, MEDIA_FRAME** out) {
  e->bytes.clear();
  int64_t first = -1, samples = 0;
  AvAudioEncoder::Packet p;
  while (e->coder.Take(p)) {
    if (first < 0) first = p.firstSample;
    samples += p.samples;
    e->bytes.insert(e->bytes.end(), p.bytes.begin(), p.bytes.end());
    if (one) break;
  }
  MEDIA_FRAME& f = e->packet;
  f.nType = MEDIA_FRAME_AUDIO;
  f.audio.nSampleRate = e->coder.SampleRate();
  f.audio.nChannels = e->coder.Channels();
  f.audio.nBitsPerSample = 16;
  f.audio.pData = e->bytes.data();
  f.audio.nDataSize = int32_t(e->bytes.size());
  f.audio.nBufferSize = kPacketCapacity;
  f.llTimeStamp = f.llPTS = first < 0 ? kNoTime : RescaleTime(first, kUnitsPerSecond, e->coder.SampleRate());
  f.nDuration = int32_t(RescaleTime(samples, kUnitsPerSecond, e->coder.SampleRate()));
  *out = &f;
  return f.audio.nDataSize;
}

void* Ac3CreateEncoder(uint32_t /*fourcc*/, const EncodeParam* p) {
  if (!p || p->audio.nBitsPerSample != 16) return nullptr;
  auto* e = new (std::nothrow) Ac3Encoder();
  if (!e) return nullptr;
  if (!e->coder.Open("ac3", p->audio.nSampleRate, p->audio.nChannels, p->audio.nBitrate)) {
    delete e;
    return nullptr;
  }
  return e;
}

int Ac3Encode(void* handle, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** /*aux*/) {
  auto* e = static_cast<Ac3Encoder*>(handle);
  if (!e || !out) return 0;
  *out = nullptr;
  if (!in) {  // drain: the last frame padded with silence, one frame per call
    if (!e->coder.Finish() || !e->coder.HasPacket()) return 0;
    return Take(e, true, out);
  }
  if (!in->audio.pData || in->audio.nDataSize <= 0) return 0;
  if (!e->coder.Put(in->audio.pData, size_t(in->audio.nDataSize))) return 0;
  return Take(e, false, out);
}

void Ac3DestroyEncoder(void* handle) { delete static_cast<Ac3Encoder*>(handle); }

// DVD sound: 48 kHz, the nearest AC-3 rate (ties up, at most 448 kbit/s),
// mono or stereo, 16-bit samples, constant rate.
int Ac3ReviseAudioParam(AudioParam* a) {
  if (!a) return 0;
  a->nSampleRate = kDvdRate;
  if (a->nChannels != 1) a->nChannels = 2;
  a->nBitsPerSample = 16;
  a->bVBR = 0;
  a->nMaxBitrate = 0;
  const int kbps = a->nBitrate / 1000;
  int best = kRates[0];
  for (int r : kRates)
    if (std::abs(r - kbps) <= std::abs(best - kbps)) best = r;
  a->nBitrate = best * 1000;
  return 1;
}

const ENCODER_ITEM kEncoders[] = {
    {FourCC("AC3 "), L"AC-3 Audio", L"Dolby Digital (AC-3) Audio", {}, ENCODER_TYPE_AUDIO, Ac3CreateEncoder,
     Ac3Encode, Ac3DestroyEncoder, nullptr, nullptr, Ac3ReviseAudioParam, nullptr},
    {0, {}, {}, {}, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

MV_CAPI const ENCODER_ITEM* ENPGetEncoders() { return kEncoders; }
