#pragma once
// Sample access over the structure and indexes of an AVI file: the video
// sample of a frame, audio bytes from a byte position (never across a chunk
// end) and audio chunks by number. Always in reader mode.
#include <cstdint>

#include "AviInfo.h"

class CAVIReader : public CAVInfo {
 public:
  CAVIReader() : CAVInfo(1) {}

  // Structure and indexes of the first video and audio stream; true when
  // some stream has a decoder name.
  bool Open(const STREAM_READER& reader);
  void Close() { Clear(); }

  // Bytes read; 0 for a frame outside the index, an empty frame, or a
  // sample larger than capacity.
  int ReadVideoSample(uint32_t frame, void* buffer, uint32_t capacity);
  int ReadAudioData(int64_t bytePos, void* buffer, uint32_t max);
  // -2 when the chunk is larger than max.
  int ReadAudioDataByIndex(int64_t index, void* buffer, uint32_t max);
  int GetAudioBlockNum() const;
  int GetAudioBlockSize(int index) const;
};
