#pragma once
// MPEG-1/2 audio frame headers (layers I to III), the Xing header of a VBR
// file's first frame, and the ID3v2 tag in front of the frames.
// `ComputFrameSize` is the system's own name, misspelt as it is.
#include <cstdint>

#include "Export.h"

struct strAudioInfo {
  uint32_t dwFourCC;  // "MP1A", "MP2A", "MP3 "; 0 for layer field 0
  int nChannels;      // 1 for single channel, else 2
  int nSampleRate;    // Hz
  int nBitRate;       // bits per second
  int nVersion;       // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, -1 reserved
  int nPadding;       // always 0: the padding bit is not read
  int bXing;
  double dXingDuration;  // seconds
  uint32_t dwXingBytes;
  uint8_t byXingTable[100];
};

// A byte FF followed by one with its top three bits set that is not FF.
inline bool IsSyncPair(uint8_t a, uint8_t b) { return a == 0xFF && (b & 0xE0) == 0xE0 && b != 0xFF; }

// 1 when the bytes begin with a valid header; info must be cleared first.
int FetchInfo(const uint8_t* bytes, int count, strAudioInfo& info);

// The exported helpers.
MV_CAPI int ComputeID3HeaderSize(const uint8_t* bytes, int count);
MV_CAPI int FindSynBitPos(const uint8_t* bytes, int count);
MV_CAPI int FileAnaly(const uint8_t* bytes, int count);
MV_CAPI int ComputFrameSize(strAudioInfo& info);
