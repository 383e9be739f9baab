#pragma once
// MPEG audio layer II over libavcodec: interleaved 16-bit PCM in, coded
// frames out through an MpegFifo, each piece followed by its record.
#include <cstdint>

#include "MpegFifo.h"

struct MpegAudioSettings {
  int32_t nPreset;
  int32_t nBitrateIndex;  // 1..14 of the layer II table
  int32_t nMode;          // 0 stereo, 3 single channel
};

class MpegAudioEncoder;

// The layer II rates (kbit/s) by index 1..14.
int MpegAudioBitrateKbps(int index);
void mpegOutAudioDefaults(MpegAudioSettings* settings, int preset);
// Null when libavcodec refuses the settings.
MpegAudioEncoder* mpegOutAudioNew(const MpegAudioSettings* settings, int sampleRate);
int mpegOutAudioInit(MpegAudioEncoder* encoder, MpegFifo* output);  // 0 on success
int mpegOutAudioPutBytes(MpegAudioEncoder* encoder, const uint8_t* pcm, uint32_t bytes);  // 0 on success
// After the last samples: pads the last frame with silence, then moves one
// coded frame per call to the output: 1 when one came, 0 at the end.
int mpegOutAudioFlush(MpegAudioEncoder* encoder);
int mpegOutAudioDone(MpegAudioEncoder* encoder, int abort);
void mpegOutAudioFree(MpegAudioEncoder* encoder);
