// The island's window on the desktop: an undecorated, fixed-size, keep-above, sticky window left
// out of the task bar and pager, never focused, transparent, at the top centre of the primary
// monitor; clicks outside it seen through XInput2 raw button presses on the root window (X11
// only: a Wayland compositor shows no client another's clicks, so there the view collapses on
// pointer-leave alone).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "island/island.hpp"
#include "lib/context.hpp"
#include "lib/events.hpp"
#include "lib/shell/channel.hpp"

namespace orvane::shell {

struct IslandWindowEnv {
  GtkApplication* app = nullptr;
  WebKitWebContext* web = nullptr;
  ChannelHost* host = nullptr;
  const AppContext* ctx = nullptr;
  EventSink* events = nullptr;  // "island://outside-click" goes out through it, to the island alone
  bool automation = false;
};

// The host of the island commands; every call on the main thread.
std::shared_ptr<island::WindowHost> make_island_window_host(IslandWindowEnv env);

}  // namespace orvane::shell
