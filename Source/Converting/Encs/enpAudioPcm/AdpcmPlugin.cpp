// The tables of enpAudioPcm: one audio encoder, IMA ADPCM ('ADPM').
#include <cwchar>
#include <new>

#include "AdpcmEncode.h"
#include "EncoderPlugin.h"
#include "Export.h"
#include "LogClient.h"
#include "PortTypes.h"

namespace {

constexpr uint32_t kAdpcm = FourCC("ADPM");

// Returns null for missing parameters, audio turned off or any FourCC but ADPM; an object whose
// setup fails is deleted here.
void* AdpcmCreateEncoder(uint32_t fourcc, const EncodeParam* p) {
  LogEx(L"enpAudioPcm: CreateEncoder");
  if (!p || p->bNoAudio || fourcc != kAdpcm) return nullptr;
  auto* e = new (std::nothrow) CADPCMEncode();
  if (!e) return nullptr;
  if (!e->CreateEncoder(fourcc, &p->audio)) {
    delete e;
    return nullptr;
  }
  return e;
}

// Returns -1 for a null handle or a frame without data; a null frame is passed on as the drain.
int AdpcmEncode(void* handle, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** aux) {
  if (!handle) return -1;
  auto* e = static_cast<CADPCMEncode*>(handle);
  // The host's drain: a null frame codes what is still held.
  if (!in) return e->Encode(nullptr, out, aux);
  if (!in->audio.pData) return -1;
  return e->Encode(in, out, aux);
}

void AdpcmDestroyEncoder(void* handle) {
  LogEx(L"enpAudioPcm: DestroyEncoder");
  delete static_cast<CADPCMEncode*>(handle);
}

int AdpcmReviseAudioParam(AudioParam* a) {
  if (!a) return 0;
  // Forces 16-bit constant-rate output at a fixed 22050 bitrate. A rate outside the four listed,
  // such as 48000, becomes 22050.
  a->nBitsPerSample = 16;
  a->nMaxBitrate = 22050;
  a->bVBR = 0;
  a->dwFourCC = kAdpcm;
  a->nBitrate = 22050;
  const int r = a->nSampleRate;
  if (r != 8000 && r != 11025 && r != 22050 && r != 44100) a->nSampleRate = 22050;
  if (a->nChannels != 1 && a->nChannels != 2) a->nChannels = 2;
  return 1;
}

// The entry with FourCC 0 follows the one encoder and ends the table.
const ENCODER_ITEM kEncoders[] = {
    {kAdpcm, L"IMA ADPCM", L"Intel Adpcm Audio Codec", {}, ENCODER_TYPE_AUDIO, AdpcmCreateEncoder, AdpcmEncode,
     AdpcmDestroyEncoder, nullptr, nullptr, AdpcmReviseAudioParam, nullptr},
    {0, {}, {}, {}, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

MV_CAPI const ENCODER_ITEM* ENPGetEncoders() { return kEncoders; }

MV_CAPI wchar_t* FourCC2StrW(wchar_t* buffer, uint32_t fourcc) {
  if (!buffer) return buffer;
  // Byte i of the code, lowest first, becomes character i, so the buffer needs room for five wide
  // characters.
  for (int i = 0; i < 4; ++i) buffer[i] = wchar_t((fourcc >> (8 * i)) & 0xFF);
  buffer[4] = 0;
  return buffer;
}

MV_CAPI void s16_swap(uint16_t* buffer, int count) {
  // Swaps the two bytes of each 16-bit value in place; a null buffer or a count of 0 or less
  // changes nothing.
  for (int i = 0; buffer && i < count; ++i) buffer[i] = uint16_t((buffer[i] >> 8) | (buffer[i] << 8));
}
