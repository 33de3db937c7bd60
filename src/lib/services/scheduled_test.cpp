/*
 * Checks the tick's timing, its survival of a throwing sink and the reading of ORVANE_TICK_MS. The
 * first two tests run a real tick thread against a sink that records calls under a mutex and
 * signals a condition variable, on which the test waits for at most 5 s. The last one starts no
 * thread and compares only the period returned.
 */
#include "lib/services/scheduled.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct RecordingSink final : EventSink {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Clock::time_point>> events;
  std::vector<nlohmann::json> payloads;

  void emit(std::string_view name, const nlohmann::json& payload) override {
    // Runs on the tick thread while the test reads the same vectors, so both sides hold the mutex.
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(name), Clock::now());
    payloads.push_back(payload);
    changed.notify_all();
  }
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {
    ADD_FAILURE() << "not to one window";
  }
};

TEST(Heartbeat, TicksOncePerPeriodToEveryWindowStartingOnePeriodAfterStart) {
  auto& sink = *new RecordingSink;  // never freed: the tick thread is never stopped
  auto start = Clock::now();
  start_heartbeat(sink, 300ms);
  std::unique_lock lock(sink.mutex);
  // The wait releases the lock, so a tick could be recorded meanwhile; it gives up after 200 ms,
  // 100 ms before the first is due.
  EXPECT_FALSE(sink.changed.wait_for(lock, 200ms, [&] { return !sink.events.empty(); })) << "ticked at start";
  ASSERT_TRUE(sink.changed.wait_for(lock, 5s, [&] { return sink.events.size() >= 3; }));
  EXPECT_EQ(sink.events[0].first, "schedule://tick");
  EXPECT_TRUE(sink.payloads[0].is_null());
  EXPECT_GE(sink.events[0].second - start, 300ms);
  // The third tick follows three sleeps of at least 300 ms each, hence 900 ms; there is no upper
  // bound, since a sleep may run long.
  EXPECT_GE(sink.events[2].second - start, 900ms);
}

TEST(Heartbeat, ThrowingSinkDoesNotStopTheTicks) {
  struct Throwing final : EventSink {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    void emit(std::string_view, const nlohmann::json&) override {
      {
        std::lock_guard lock(mutex);
        ++calls;
      }
      changed.notify_all();
      throw std::runtime_error("no window");
    }
    void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  };
  auto& sink = *new Throwing;  // never freed: the tick thread is never stopped
  start_heartbeat(sink, 50ms);
  std::unique_lock lock(sink.mutex);
  // Each call throws after counting, so a third call shows that the loop went on after two
  // exceptions.
  EXPECT_TRUE(sink.changed.wait_for(lock, 5s, [&] { return sink.calls >= 3; }));
}

TEST(Heartbeat, PeriodIsThirtySecondsUnlessConfigured) {
  struct Case {
    const char* value;  // null: unset
    std::chrono::milliseconds period;
  };
  const Case cases[] = {{nullptr, 30s}, {"1500", 1500ms}, {"0", 30s}, {"-5", 30s}, {"12x", 30s}, {"", 30s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      // The final 1 overwrites the value left by the case before.
      setenv("ORVANE_TICK_MS", c.value, 1);
    } else {
      unsetenv("ORVANE_TICK_MS");
    }
    EXPECT_EQ(heartbeat_period(), c.period);
  }
  // The environment belongs to the whole process, so the last case's value is removed for whatever
  // runs next.
  unsetenv("ORVANE_TICK_MS");
}

}  // namespace
}  // namespace orvane
