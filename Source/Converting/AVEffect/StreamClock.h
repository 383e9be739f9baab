#pragma once
// Where a source frame lies on the output clock: its presentation stamp plus
// the stream's offset in the file minus the stream's start, in 100 ns.
#include <cmath>
#include <cstdint>

#include "Programs/MediaInfo.h"
#include "TimeBase.h"

// llStartOffset - llStartTime of a stream; 0 when the start is unknown.
inline int64_t StreamClockShift(const StreamInfo* info) {
  if (!info || info->llStartTime == kNoTime) return 0;
  return info->llStartOffset - info->llStartTime;
}

// trunc(seconds * 10^7 + round), saturated; round 0.5 rounds to nearest.
inline int64_t SecondsTo100ns(double seconds, double round = 0.5) {
  const double t = std::trunc(seconds * double(kUnitsPerSecond) + round);
  if (!(t > -9.2e18)) return t != t ? 0 : INT64_MIN;
  if (!(t < 9.2e18)) return INT64_MAX;
  return int64_t(t);
}

// A usable frame or sample rate: positive and finite.
inline bool UsableRate(double rate) { return rate > 0 && std::isfinite(rate); }
