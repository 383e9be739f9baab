#pragma once
// What the recording test muxer (enpTestRecord) was handed.
#include <cstdint>
#include <vector>

#include "EncodeParam.h"

struct RecordedPicture {
  int64_t time = 0;
  int64_t pts = 0;
  int width = 0;
  int height = 0;
  const uint8_t* plane = nullptr;
  uint8_t top = 0;  // luma in the middle of row 1
  uint8_t centre = 0;
  uint8_t left = 0;  // luma in column 1 of the middle row
  uint8_t chromaTop = 0;
};

struct RecordedSound {
  int64_t time = 0;
  int64_t pts = 0;
  int size = 0;
  const uint8_t* data = nullptr;
  int rate = 0;
  int channels = 0;
};

struct RecordedStreams {
  EncodeParam param{};
  std::vector<RecordedPicture> pictures;
  std::vector<uint8_t> sound;
  std::vector<RecordedSound> pieces;
  bool closed = false;
};
