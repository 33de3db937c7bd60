/*
 * Emits the tick from a detached thread that sleeps one period before each emission; the
 * one-argument overload reads the period from the environment once, at the start.
 */
#include "lib/services/scheduled.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace orvane {

std::chrono::milliseconds heartbeat_period() {
  if (const char* ms = std::getenv("ORVANE_TICK_MS")) {
    char* end = nullptr;
    long long value = std::strtoll(ms, &end, 10);
    // The whole text must be a number: "12x" leaves `end` at the x and "" leaves it at the start,
    // so both give 30 s.
    if (end != ms && *end == '\0' && value > 0) return std::chrono::milliseconds(value);
  }
  return std::chrono::seconds(30);
}

void start_heartbeat(EventSink& events) { start_heartbeat(events, heartbeat_period()); }

void start_heartbeat(EventSink& events, std::chrono::milliseconds period) {
  try {
    std::thread([&events, period] {
      for (;;) {
        std::this_thread::sleep_for(period);
        // An exception that left the thread function would end the process through std::terminate.
        try {
          events.emit(kScheduleTickEvent, nullptr);
        } catch (...) {
          // a failed emission is ignored; the next tick comes as usual
        }
      }
    }).detach();
  } catch (const std::system_error&) {
    std::fprintf(stderr, "failed to spawn thread\n");
    std::abort();
  }
}

}  // namespace orvane
