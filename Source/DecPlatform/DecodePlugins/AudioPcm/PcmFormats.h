#pragma once
// Which codings the PCM plug-in decodes, by stream FourCC, and the block
// size an ADPCM coding is read in.
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct PcmFormat {
  AVCodecID codec = AV_CODEC_ID_NONE;
  // PCM family: bytes of one input sample; 0 for the ADPCM codings, which
  // are decoded a block at a time.
  int bytesPerSample = 0;
  bool Adpcm() const { return bytesPerSample == 0; }
};

// false for a FourCC the plug-in does not decode. bitsPerSample chooses the
// width of "PCM " (WAV: 8 bits are unsigned).
bool LookupPcmFormat(uint32_t fourcc, int bitsPerSample, PcmFormat* format);

// DVD LPCM as libavcodec's pcm_dvd reads it: the header each packet begins
// with, and the unit of whole sample groups (20 and 24 bits are stored in
// groups of samples, their low bits after their high ones).
struct LpcmLayout {
  uint8_t header[3] = {};
  int unitBytes = 0;
  int unitSamples = 0;  // over all channels
};

// false for a depth, rate or channel count that DVD LPCM cannot carry.
bool DvdLpcmLayout(int bitsPerSample, int channels, int sampleRate, LpcmLayout* layout);

// The ADPCM block size when the container gives none: FetchBlockAlign.
#include "AdpcmBlockAlign.h"
