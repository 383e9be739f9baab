#pragma once
// A sleeping poll of 10 ms can never hand over in less than 10 ms, however
// idle the machine; waking at once takes microseconds. The fastest of many
// rounds tells the two apart even on a loaded machine, where single rounds
// (and their sum) can take milliseconds for other reasons.
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>

namespace mvtest {

constexpr long kPollMicroseconds = 10000;

inline long FastestMicroseconds(int rounds, const std::function<void()>& round) {
  long best = LONG_MAX;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    round();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
    best = std::min(best, long(us));
  }
  return best;
}

}  // namespace mvtest
