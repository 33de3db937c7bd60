// The event channel: how any feature pushes a named event with a JSON payload to the windows.
// Events may be emitted from any thread; emitting never waits for a front end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends the event to every window, except the island's own events, which go only to the
  // window `island`.
  virtual void emit(std::string_view name, const nlohmann::json& payload) = 0;

  // Sends the event to the one window labelled `label` (none when no window has that label).
  virtual void emit_to(std::string_view label, std::string_view name, const nlohmann::json& payload) = 0;

  // As `emit`, for a payload whose keys the windows receive in the order given (`emit` gives
  // them sorted). By default the keys are sorted and the event goes through `emit`.
  virtual void emit_ordered(std::string_view name, const nlohmann::ordered_json& payload);

  // Blocks while more event bytes than the sink allows are still to be run by the windows; a
  // producer of a stream of events (a terminal's output) calls it between emissions, so that it
  // waits for the windows rather than queueing without bound. Returns at once by default.
  virtual void wait_for_room() {}
};

// The two events that only the island window receives.
bool is_island_event(std::string_view name);

// Routes events to the windows the shell has registered. The payload is serialised once per
// emission and the same text is handed to every receiving window. Thread-safe: windows may be
// added and removed while other threads emit.
class WindowEventRouter final : public EventSink {
 public:
  // Kept by a window for each event until it has run it and its listeners' promises have
  // settled, or has dropped it: the router counts an event's bytes while any of its receipts
  // lives.
  using Receipt = std::shared_ptr<const void>;
  using TrackedDeliver =
      std::function<void(const std::string& name, const std::string& payload_json, Receipt receipt)>;
  // The undelivered bytes past which `wait_for_room` blocks. A terminal pane takes a session's
  // output in writes of up to 2 MiB and lets go of a batch once all of it is parsed: this room
  // keeps a full write queued behind the one xterm is parsing while the next batches are on
  // their way (at 4 MiB a flood went to xterm in writes of about 1.2 MB).
  static constexpr std::size_t kDefaultRoom = 8u << 20;

  // Hands one event to a window's front end. Called on the emitting thread, outside the router's
  // lock; it should only queue the event for the window (and must cope with a window that has
  // just been removed). An exception it throws is dropped: the other windows still receive the
  // event.
  using Deliver = std::function<void(const std::string& name, const std::string& payload_json)>;

  WindowEventRouter();

  // Registers a window; a window registered again under the same label replaces the earlier one.
  void add_window(std::string label, Deliver deliver);
  // As above, for a window that reports when it has run each event.
  void add_window(std::string label, TrackedDeliver deliver);
  void remove_window(std::string_view label);
  std::vector<std::string> labels() const;

  void emit(std::string_view name, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view name, const nlohmann::json& payload) override;
  void emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) override;
  void wait_for_room() override;

  void set_room(std::size_t bytes);
  // Bytes of events emitted and not yet run (or dropped) by every window that received them.
  std::size_t undelivered() const;

 private:
  struct Target {
    std::string label;
    TrackedDeliver deliver;
  };
  class Gate;
  // Delivers the text `payload.dump()` to every target accepted by `wanted`.
  template <class Json, class Wanted>
  void route(std::string_view name, const Json& payload, Wanted wanted);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const Target>> targets_;
  std::shared_ptr<Gate> gate_;
};

}  // namespace orvane
