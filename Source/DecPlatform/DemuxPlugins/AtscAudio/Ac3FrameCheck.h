#pragma once
// Recognises a raw AC-3 file: its first four sync frames must follow each
// other from byte 0 and decode their headers with liba52.
#include <cstdint>

#include "A52State.h"
#include "ReaderView.h"

struct Ac3StreamFormat {
  int blockSize = 0;   // length of the first frame
  int sampleRate = 0;  // Hz
  int bitRate = 0;     // bits per second
  int acmod = 0;       // audio coding mode of the first frame
  int channels = 0;    // coded channels, LFE included
};

// Reads from the start of the file; leaves the reader at 0 on success.
bool CheckAc3Frames(const ReaderView& reader, a52_state_t* state, Ac3StreamFormat* format);

// Bytes read for the check: four frames of the longest kind.
constexpr int kAc3ProbeBytes = 4 * kA52MaxFrameSize;
