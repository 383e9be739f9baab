#pragma once
// Milliseconds since construction, for the open log lines.
#include <chrono>

class ElapsedClock {
 public:
  int Milliseconds() const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - m_start)
                   .count());
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
