/*
 * Registers the island commands, which hand window work to the host and keep the last published
 * status in IslandState. An update is stored first and sent to the window only if one exists, so a
 * window created later can still fetch it through island_status. Handlers that need the host
 * capture the shared pointer and so keep it alive.
 */
#include "island/island.hpp"

#include <cmath>
#include <utility>

#include "island/state.hpp"

namespace orvane::island {

// The brand passes through a JSON dump to arrive as a quoted script literal. The root element is
// styled at once, but the body waits for DOMContentLoaded because it may not exist when the script
// runs.
std::string start_script() {
  return "window.__ORVANE_ISLAND__ = true;window.__ORVANE_ISLAND_BRAND__ = " + nlohmann::json("ORVANE").dump() +
         ";document.documentElement.classList.add('orv-island-mode', 'orv-island-boot');"
         "document.documentElement.style.background = 'transparent';"
         "document.addEventListener('DOMContentLoaded', () => {if (document.body) {"
         "document.body.classList.add('orv-island-mode');document.body.dataset.orvaneBrand = "
         "window.__ORVANE_ISLAND_BRAND__;document.body.style.background = 'transparent';}});";
}

double clamp_size(double value) {
  constexpr double kLargest = 32767;  // GDK's window coordinates are 16-bit on X11
  // NaN needs its own test: comparisons with it are false, so it would otherwise be returned
  // unchanged. For example, 0.5 gives 1 and 40000 gives 32767.
  if (std::isnan(value) || value < 1) return 1;
  return value > kLargest ? kLargest : value;
}

}  // namespace orvane::island

namespace orvane {

using nlohmann::json;

void register_island_commands(Dispatcher& dispatcher, std::shared_ptr<island::WindowHost> host) {
  dispatcher.register_command("island_show", [host](const Args&, const CallContext&) -> json {
    host->show();
    return nullptr;
  });
  dispatcher.register_command("island_hide", [host](const Args&, const CallContext&) -> json {
    if (host->exists()) host->hide();
    return nullptr;
  });
  dispatcher.register_command("island_update", [host](const Args& args, const CallContext& ctx) -> json {
    const json& status = args.value("status");
    {
      // The inner block releases the mutex before the event is sent, so the status lock is not
      // held during the emit.
      auto& state = ctx.states.get<IslandState>();
      std::lock_guard lock(state.mutex);
      state.status = status;
    }
    if (host->exists()) {
      try {
        ctx.events.emit_to(island::kLabel, island::kStatusEvent, status);
      } catch (...) {
      }
    }
    return nullptr;
  });
  dispatcher.register_command("island_status", [](const Args&, const CallContext& ctx) -> json {
    auto& state = ctx.states.get<IslandState>();
    std::lock_guard lock(state.mutex);
    return state.status;
  });
  dispatcher.register_command("island_metrics", [host](const Args&, const CallContext&) -> json {
    const auto m = host->metrics();
    return {{"top", m.top}, {"notchWidth", m.notch_width}};
  });
  dispatcher.register_command("island_set_size", [host](const Args& args, const CallContext&) -> json {
    // The width and height are read only when a window exists.
    if (host->exists())
      host->set_size(island::clamp_size(args.get<double>("width")), island::clamp_size(args.get<double>("height")));
    return nullptr;
  });
  dispatcher.register_command("island_open_main", [host](const Args&, const CallContext&) -> json {
    host->open_main();
    return nullptr;
  });
}

}  // namespace orvane
