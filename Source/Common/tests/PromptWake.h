#pragma once
// Many hand-overs between threads, each of which a sleeping poll would delay
// by milliseconds: the limits are far above what waking at once needs and
// far below what polling needs, so these checks do not depend on the load.
#include <chrono>
#include <functional>

namespace mvtest {

inline long MillisecondsFor(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0)
                  .count());
}

}  // namespace mvtest
