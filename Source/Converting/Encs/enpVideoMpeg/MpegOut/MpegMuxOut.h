#pragma once
// MPEG program and system streams over libavformat. Real time: streams fed
// through MpegFifos as access units arrive. Two pass: elementary stream
// files read back and multiplexed in one run. The output is written to a
// temporary name beside it and renamed into place when it is finished.
#include <cstdint>

#include "MpegFifo.h"

enum : uint32_t {
  MPEG_MUX_AUDIO = 0x20000,
  MPEG_MUX_VIDEO = 0x10000,
  MPEG_MUX_PACK_BYTES = 2048,  // progress counts units of this size
};

struct MpegMuxSettings {
  int32_t nPreset;
  char szFormat[16];  // libavformat muxer: "dvd", "vob", "mpeg"
  int32_t nMuxRate;   // bit/s, 0 lets the muxer choose
  int32_t nPacketSize;
};

// What the muxer must know of a stream that it cannot read from it.
struct MpegMuxStream {
  uint32_t nKind;     // MPEG_MUX_AUDIO or MPEG_MUX_VIDEO
  uint32_t dwCodec;   // 'MP2V', 'MP1V', 'MP2A', 'AC3 '
  int32_t nWidth;
  int32_t nHeight;
  int32_t nRateNum;  // frame rate
  int32_t nRateDen;
  int32_t nSarNum;
  int32_t nSarDen;
  int32_t nSampleRate;
  int32_t nChannels;
  int32_t nBitrate;
  int32_t nMaxBitrate;
  int32_t nVbvBits;  // decoder buffer of the video, 0 unknown
};

// The progress function: called with the number of 2048-byte units written
// as the first value after the format; its result is not used.
typedef int (*MpegMuxPrintf)(void* context, int level, const char* format, ...);
// Asked by name for the muxer's helper functions ("prg_printf").
typedef MpegMuxPrintf (*MpegMuxResource)(const char* name);

class MpegMuxer;

void mpegOutMuxDefaults(MpegMuxSettings* settings, int preset);
MpegMuxer* mpegOutMuxNew(MpegMuxResource resources, void* context, const MpegMuxSettings* settings);
// Opens the temporary output beside the UTF-8 path; 0 on success.
int mpegOutMuxInitFile(MpegMuxer* muxer, const char* output);
// Real time: the stream's access units arrive through the fifo. 0 on success.
int mpegOutMuxAddStream(MpegMuxer* muxer, const MpegMuxStream* stream, MpegFifo* fifo);
// Two pass: the stream is read from an elementary stream file. 0 on success.
int mpegOutMuxAddFile(MpegMuxer* muxer, const MpegMuxStream* stream, const char* file);
// Two pass: multiplexes the files into the output; 0 on success.
int mpegOutMux(MpegMuxer* muxer);
// Finishes the output and renames it into place (abort: removes it). 0 when
// the file is complete.
int mpegOutMuxDone(MpegMuxer* muxer, int abort);
void mpegOutMuxFree(MpegMuxer* muxer);
