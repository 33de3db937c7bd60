// Timing helpers shared by the benchmark drivers.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace orvane_bench {

using Clock = std::chrono::steady_clock;

/** Milliseconds since `start`. */
inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/** The value at half the sorted length (the middle one for an odd count). */
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace orvane_bench
