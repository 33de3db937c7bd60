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

/** Runs `ours` and `peer` `rounds` times, the even rounds ours first and the odd ones the peer
 *  first, so that neither side always gets the other's warm caches. */
template <class Ours, class Peer>
void alternate(int rounds, Ours&& ours, Peer&& peer) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2) {
      peer();
      ours();
    } else {
      ours();
      peer();
    }
  }
}

}  // namespace orvane_bench
