// The schedule tick: "schedule://tick" (payload null) to every window, every 30 seconds for the
// life of the process, the first one 30 seconds after start.
#pragma once

#include <chrono>

#include "lib/events.hpp"

namespace orvane {

inline constexpr const char* kScheduleTickEvent = "schedule://tick";

// The tick period: 30 s, or ORVANE_TICK_MS milliseconds when that is set to a positive number
// (tests use a short period).
std::chrono::milliseconds heartbeat_period();

// Starts the tick thread (detached; never stopped). `events` must live for the whole process.
// A failed emission is ignored. When the thread cannot be started the process stops with
// "failed to spawn thread".
void start_heartbeat(EventSink& events);
void start_heartbeat(EventSink& events, std::chrono::milliseconds period);

}  // namespace orvane
