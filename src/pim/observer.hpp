// The store observer: one per process, on a thread of its own with its own main loop, it keeps a
// view (ECalClientView) open on every enabled calendar and task list and follows the registry's
// sources (added, removed, enabled, disabled). Changes are coalesced: one "reminders://changed"
// event ({"id": "", "change": "store"}) 250 ms after the last change, and while changes keep
// coming, at most one a second; a sync of hundreds of items makes one or two events, not one per
// item.
#pragma once

#include <chrono>
#include <memory>

#include "lib/events.hpp"

namespace orvane::pim {

class PimState;

inline constexpr const char* kRemindersChangedEvent = "reminders://changed";

class StoreObserver {
 public:
  struct Timing {
    std::chrono::milliseconds quiet{250};   // after the last change
    std::chrono::milliseconds spacing{1000};  // between two events
  };

  StoreObserver();
  ~StoreObserver();  // stop()

  // Starts the observer with `sink` (which must outlive it) unless it runs already: a later call
  // does nothing and keeps the first sink. Returns at once; the views open on the observer's
  // thread. Returns whether this call started it.
  bool start(EventSink& sink, Timing timing);
  bool start(EventSink& sink);
  // Whether the views of the sources there were at start are open (for tests and the bench).
  bool wait_ready(std::chrono::milliseconds patience) const;
  // Ends the loop and joins the thread; an event still pending is dropped.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Starts the process's store observer on `sink` (the launch-time start-up calls it once; a second
// call keeps the first).
void start_reminder_change_observer(PimState& state, EventSink& sink);

}  // namespace orvane::pim
