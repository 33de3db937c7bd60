/*
 * Turns JSON events into text and hands them to the registered windows, while counting the bytes
 * that are still undelivered. An emit picks its receivers under the router's mutex, serializes the
 * payload once, takes one receipt from the gate and calls each receiver with it. Emitting never
 * blocks on the count, so a producer that wants backpressure has to call wait_for_room itself. The
 * router's mutex guards the window list and the gate's own mutex guards the byte count.
 */
#include "lib/events.hpp"

#include <algorithm>
#include <condition_variable>

namespace orvane {

namespace {
constexpr std::string_view kIslandWindow = "island";
}

bool is_island_event(std::string_view name) { return name == "island://status" || name == "island://outside-click"; }

void EventSink::emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) {
  // Goes through text to change JSON types, so the sorted keys of nlohmann::json replace the
  // payload's order. Invalid UTF-8 is replaced rather than making dump throw.
  emit(name, nlohmann::json::parse(payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

// The count of undelivered bytes: a receipt adds its event's bytes and gives them back when the
// last window lets go of it.
class WindowEventRouter::Gate : public std::enable_shared_from_this<Gate> {
 public:
  Receipt hold(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      pending_ += bytes;
    }
    // Each receipt owns the gate, so one that outlives the router can still give its bytes back.
    auto self = shared_from_this();
    return Receipt(new char, [self, bytes](const void* p) {
      delete static_cast<const char*>(p);
      self->release(bytes);
    });
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // A total equal to the limit passes. With a limit of 100 and 140 pending, releasing 30 leaves
    // 110 and waiters sleep on; releasing 20 more leaves 90 and wakes them.
    room_.wait(lock, [&] { return pending_ <= limit_; });
  }
  void set_limit(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      limit_ = bytes;
    }
    // A raised limit can make room without any release, so waiters must check again.
    room_.notify_all();
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  void release(std::size_t bytes) {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      pending_ -= bytes;
      wake = pending_ <= limit_;
    }
    if (wake) room_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::size_t pending_ = 0;
  std::size_t limit_ = kDefaultRoom;
};

WindowEventRouter::WindowEventRouter() : gate_(std::make_shared<Gate>()) {}

void WindowEventRouter::add_window(std::string label, Deliver deliver) {
  // This callback ignores the receipt, so its window holds no bytes after the call returns.
  add_window(std::move(label), [deliver = std::move(deliver)](const std::string& name, const std::string& payload,
                                                              Receipt) { deliver(name, payload); });
}

void WindowEventRouter::add_window(std::string label, TrackedDeliver deliver) {
  auto target = std::make_shared<const Target>(Target{std::move(label), std::move(deliver)});
  std::lock_guard lock(mutex_);
  auto same = std::find_if(targets_.begin(), targets_.end(), [&](const auto& t) { return t->label == target->label; });
  // A known label is replaced in place, keeping its position in the delivery order.
  if (same != targets_.end()) {
    *same = std::move(target);
  } else {
    targets_.push_back(std::move(target));
  }
}

void WindowEventRouter::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(targets_, [&](const auto& t) { return t->label == label; });
}

std::vector<std::string> WindowEventRouter::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& t : targets_) labels.push_back(t->label);
  return labels;
}

template <class Json, class Wanted>
void WindowEventRouter::route(std::string_view name, const Json& payload, Wanted wanted) {
  // Shared copies let callbacks run without the mutex, so they may add or remove windows. A window
  // removed meanwhile can still get this event.
  std::vector<std::shared_ptr<const Target>> receivers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& t : targets_) {
      if (wanted(t->label)) receivers.push_back(t);
    }
  }
  if (receivers.empty()) return;
  const std::string event(name);
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  // One receipt for all the windows: the bytes count until the last of them has run the event.
  Receipt receipt = gate_->hold(text.size());
  for (const auto& t : receivers) {
    try {
      t->deliver(event, text, receipt);
    } catch (...) {
      // One window failing to take the event does not keep it from the others.
    }
  }
}

void WindowEventRouter::emit(std::string_view name, const nlohmann::json& payload) {
  if (is_island_event(name)) {
    route(name, payload, [](std::string_view label) { return label == kIslandWindow; });
  } else {
    route(name, payload, [](std::string_view) { return true; });
  }
}

// Routes the ordered payload directly, so windows receive its keys in their original order.
void WindowEventRouter::emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) {
  if (is_island_event(name)) {
    route(name, payload, [](std::string_view label) { return label == kIslandWindow; });
  } else {
    route(name, payload, [](std::string_view) { return true; });
  }
}

void WindowEventRouter::wait_for_room() { gate_->wait(); }

void WindowEventRouter::set_room(std::size_t bytes) { gate_->set_limit(bytes); }

std::size_t WindowEventRouter::undelivered() const { return gate_->pending(); }

void WindowEventRouter::emit_to(std::string_view label, std::string_view name, const nlohmann::json& payload) {
  // Only the label decides here; the island rule is not applied, and an unknown label sends
  // nothing.
  route(name, payload, [label](std::string_view l) { return l == label; });
}

}  // namespace orvane
