/*
 * Stores each emitted event under a mutex and wakes waiting tests, so emitters and the test may be
 * on different threads.
 */
#include "testing/recording_sink.hpp"

namespace orvane::testing_support {

// nlohmann::json keeps object keys sorted, so the text recorded here has them in that order.
void RecordingSink::emit(std::string_view name, const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(name), payload, payload.dump()});
  cv_.notify_all();
}

void RecordingSink::emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) {
  // Dumped from the ordered form to keep the emitter's key order: {"b":1,"a":2} stays so in text,
  // while the parsed payload sorts a first. Invalid UTF-8 is replaced instead of throwing.
  const std::string text = payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(name), nlohmann::json::parse(text), text});
  cv_.notify_all();
}

void RecordingSink::emit_to(std::string_view, std::string_view name, const nlohmann::json& payload) {
  // emit() takes the lock itself, so it must not be held here.
  emit(name, payload);
}

// Take `seen` from count() before the action under test: with 3 seen, a fourth event that came
// before this call makes it return at once.
bool RecordingSink::wait_beyond(std::size_t seen, std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, patience, [&] { return events_.size() > seen; });
}

std::size_t RecordingSink::count() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<Event> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace orvane::testing_support
