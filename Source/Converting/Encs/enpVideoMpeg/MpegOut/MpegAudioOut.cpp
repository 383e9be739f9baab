/*
 * Puts libavcodec's mp2 coder behind the C-style mpegOutAudio calls. New opens the coder with the
 * mode's channel count and the indexed bitrate, and Init attaches the MpegFifo. PutBytes feeds
 * PCM, and Emit copies each finished frame into the fifo followed by an MPEG_AU_AUDIO record.
 * Flush finishes the coder once, then moves one frame per call. Done detaches the fifo, after
 * which PutBytes and Flush return -1.
 */
#include "MpegAudioOut.h"

#include <cstring>
#include <new>

#include "AvAudioEncoder.h"

namespace {

// Index 0 has no rate, and MpegAudioBitrateKbps gives 0 for it or for any index past 14.
constexpr int kRates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

}  // namespace

class MpegAudioEncoder {
 public:
  void Emit(AvAudioEncoder::Packet& p) {
    uint8_t* room = out->Request(uint32_t(p.bytes.size()));
    memcpy(room, p.bytes.data(), p.bytes.size());
    out->Confirm(uint32_t(p.bytes.size()));
    MpegAudioAU au{};
    au.nBytes = uint32_t(p.bytes.size());
    // Stamp of the frame's first sample in 27 MHz ticks: sample 1152 at 48000 Hz gives
    // 1152*27000000/48000 = 648000.
    au.llPts = coder.SampleRate() > 0 ? p.firstSample * 27000000 / coder.SampleRate() : 0;
    out->AuxInfo(MPEG_AU_AUDIO, &au, sizeof(au));
  }
  AvAudioEncoder coder;
  MpegFifo* out = nullptr;
  bool finished = false;
};

int MpegAudioBitrateKbps(int index) { return index >= 1 && index <= 14 ? kRates[index] : 0; }

void mpegOutAudioDefaults(MpegAudioSettings* s, int preset) {
  if (!s) return;
  memset(s, 0, sizeof(*s));
  s->nPreset = preset;
  s->nBitrateIndex = 10;  // 192 kbit/s
}

MpegAudioEncoder* mpegOutAudioNew(const MpegAudioSettings* s, int sampleRate) {
  if (!s) return nullptr;
  auto* e = new (std::nothrow) MpegAudioEncoder();
  if (!e) return nullptr;
  const int channels = s->nMode == 3 ? 1 : 2;
  if (!e->coder.Open("mp2", sampleRate, channels, MpegAudioBitrateKbps(s->nBitrateIndex) * 1000)) {
    delete e;
    return nullptr;
  }
  return e;
}

int mpegOutAudioInit(MpegAudioEncoder* e, MpegFifo* output) {
  if (!e || !output) return -1;
  e->out = output;
  return 0;
}

int mpegOutAudioPutBytes(MpegAudioEncoder* e, const uint8_t* pcm, uint32_t bytes) {
  // Once Flush has finished the coder, no more PCM is taken.
  if (!e || !e->out || e->finished) return -1;
  if (!e->coder.Put(pcm, bytes)) return -1;
  AvAudioEncoder::Packet p;
  while (e->coder.Take(p)) e->Emit(p);
  return 0;
}

int mpegOutAudioFlush(MpegAudioEncoder* e) {
  if (!e || !e->out) return -1;
  if (!e->finished) {
    e->finished = true;
    if (!e->coder.Finish()) return -1;
  }
  AvAudioEncoder::Packet p;
  if (!e->coder.Take(p)) return 0;
  e->Emit(p);
  return 1;
}

int mpegOutAudioDone(MpegAudioEncoder* e, int /*abort*/) {
  if (!e) return -1;
  e->out = nullptr;
  return 0;
}

void mpegOutAudioFree(MpegAudioEncoder* e) { delete e; }
