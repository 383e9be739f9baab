#pragma once
// The RIFF/WAVE header: the format fields and where the sample data lie.
#include <cstdint>
#include <vector>

#include "ReaderView.h"

struct WaveHeader {
  uint16_t nFormatTag = 0;
  uint16_t nCodingTag = 0;  // the format tag, or an extensible format's sub-format
  uint16_t nChannels = 0;
  uint32_t nSampleRate = 0;
  uint32_t nAvgBytesPerSec = 0;  // source of the bit rates
  uint16_t nBlockAlign = 0;
  uint16_t nBitsPerSample = 0;
  uint16_t nSamplesPerBlock = 0;  // ADPCM, from the fmt extension; 0 when not given
  int32_t nByteRate = 0;       // channels x bits x rate / 8 (ADPCM: by whole blocks), never 0
  int32_t nSeekUnit = 2;       // seeks land on a multiple of this many bytes
  int64_t llDataStart = 0;     // file offset of the first sample byte
  int64_t llDataSize = 0;      // the data chunk's size, cut to what the file holds
  std::vector<unsigned char> format;  // the fmt chunk's bytes, for the decoder
};

enum class WaveParse {
  Ok,
  NotWave,  // not a RIFF/WAVE file: silent, other plug-ins may take it
  Damaged,  // a WAVE header that cannot be used (logged)
};

// Walks the chunks from the start of the file to "fmt " and "data".
WaveParse ParseWaveHeader(const ReaderView& reader, WaveHeader* header);

// The codec FourCC the PCM plug-in knows the coding by; "PCM " for codings
// it has no entry for.
uint32_t WaveCodecFourCC(const WaveHeader& header);
