// An event sink that records every event it is given, from any thread, and lets a test wait for
// the next one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/events.hpp"

namespace orvane::testing_support {

struct Event {
  std::string name;
  nlohmann::json payload;
  std::string text;  // the payload's JSON text, keys in the order the emitter gave them
};

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view name, const nlohmann::json& payload) override;
  // Recorded as `emit` would record it: the window is not kept.
  void emit_to(std::string_view window, std::string_view name, const nlohmann::json& payload) override;
  void emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) override;

  // Waits until more than `seen` events were recorded; false when `patience` ran out first.
  bool wait_beyond(std::size_t seen, std::chrono::milliseconds patience = std::chrono::seconds(5));
  std::size_t count() const;
  // The events so far, oldest first.
  std::vector<Event> events() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

}  // namespace orvane::testing_support
