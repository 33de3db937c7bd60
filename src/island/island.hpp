// The island's commands (`island_show`, `island_hide`, `island_update`, `island_status`,
// `island_metrics`, `island_set_size`, `island_open_main`) over a window host: the status the main
// window publishes is kept in IslandState and forwarded to the window `island` alone. The host is
// the shell's GTK window (src/lib/shell/island_window.cpp) in the application and a fake in tests.
#pragma once

#include <memory>
#include <string>

#include "lib/dispatcher.hpp"

namespace orvane::island {

inline constexpr const char* kLabel = "island";
inline constexpr const char* kStatusEvent = "island://status";
inline constexpr const char* kOutsideClickEvent = "island://outside-click";

struct Metrics {
  double top = 0;          // the work area's top below the monitor's top edge (a top panel's height)
  double notch_width = 0;  // no notch on these screens: the view takes its fallback
};

// The window as the commands see it. Every call comes on the thread that dispatches the sync
// commands (the shell's main thread).
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Creates the window when it does not exist, then places it top centre, keeps it above and
  // shows it. Throws with the creation error's text.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool exists() const = 0;
  // Sizes already checked (finite, at least 1); the horizontal centre and the top edge stay.
  virtual void set_size(double width, double height) = 0;
  virtual Metrics metrics() const = 0;
  virtual void open_main() = 0;
};

inline constexpr const char* kTitle = "ORVANE Island";
inline constexpr int kWidth = 360, kHeight = 36;

// The island page's start-up script: the island globals (its brand, "ORVANE", as a JSON string)
// and the classes and transparent backgrounds of the island mode.
std::string start_script();

// A size the window system accepts: NaN, infinities and anything below 1 become 1 (an infinity
// up: the largest a window may be).
double clamp_size(double value);

}  // namespace orvane::island

namespace orvane {

void register_island_commands(Dispatcher& dispatcher, std::shared_ptr<island::WindowHost> host);

}  // namespace orvane
