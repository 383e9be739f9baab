#pragma once
// Which files the program stream demuxer takes at a glance: containers of
// other kinds are refused, a pack header at byte 0 is ours, anything else is
// decided by the start codes near the file's first quarter. The check names
// (`JudgeOtherFileHeard` and the single checks) are the system's own,
// misspellings included.
#include <cstddef>
#include <cstdint>

namespace ps {

enum FileCheck {
  kFileNotOurs = 0,
  kFilePackAtStart = 1,
  kFileUnknown = 2,
};

bool IsAviHeader(const uint8_t* data, size_t size);
bool IsFlvHeader(const uint8_t* data, size_t size);
bool IsMp4Header(const uint8_t* data, size_t size);
bool IsSwfHeader(const uint8_t* data, size_t size);
bool IsPackHeaderAtStart(const uint8_t* data, size_t size);

// Over the first bytes of the file (normally one 2048-byte block).
int JudgeOtherFileHeard(const uint8_t* data, size_t size);

// Start code prefixes in the bytes, counting at most `limit`.
int CountStartCodePrefixes(const uint8_t* data, size_t size, int limit);

}  // namespace ps
