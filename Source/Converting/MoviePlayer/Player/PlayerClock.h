#pragma once
// The players' system clock: whole milliseconds of a monotonic clock, in
// 32 bits (differences stay right across the wrap).
#include <time.h>

#include <cstdint>

inline uint32_t PlayerSystemMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}
