#pragma once
// Media time is counted in 100 ns units; -1 (all bits set) means none.
// The one place where clocks (90 kHz, track time scales, sample rates) are
// turned into that unit and back, in 128-bit arithmetic so nothing overflows.
#include <cstdint>

constexpr int64_t kNoTime = -1;
constexpr int64_t kUnitsPerSecond = 10000000;  // 100 ns

// value * mul / div, rounded toward zero, saturated to the int64 range.
// div 0 gives kNoTime.
inline int64_t RescaleTime(int64_t value, int64_t mul, int64_t div) {
  if (div == 0) return kNoTime;
  const __int128 r = (__int128)value * mul / div;
  if (r > INT64_MAX) return INT64_MAX;
  if (r < INT64_MIN) return INT64_MIN;
  return int64_t(r);
}

// Ticks of a clock of `rate` per second to 100 ns, and back.
inline int64_t ClockTo100ns(int64_t ticks, int64_t rate) {
  return RescaleTime(ticks, kUnitsPerSecond, rate);
}
inline int64_t Time100nsToClock(int64_t time, int64_t rate) {
  return RescaleTime(time, rate, kUnitsPerSecond);
}
