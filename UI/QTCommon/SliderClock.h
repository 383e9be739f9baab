#pragma once
// The clock of the sliders' time rules (signal intervals, double clicks):
// milliseconds of a monotonic clock. Tests give the sliders their own.
#include <chrono>
#include <cstdint>
#include <functional>

using SliderClock = std::function<int64_t()>;

inline int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
