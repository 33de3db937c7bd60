// The floating windows' commands: `open_pip_window` (the PiP or the sticky note, rebuilt on
// every open), `open_web_window` (one in-app web window per address text, focused when it
// exists), and the sticky note's own `close_sticky_note_window` and
// `set_sticky_note_window_collapsed`. Their rules are in src/window; here the GTK calls, each on
// the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/shell/channel.hpp"

namespace orvane::shell {

// What the windows are built with; everything here lives for the whole process.
struct FloatingWindowsEnv {
  GtkApplication* app = nullptr;
  WebKitWebContext* web = nullptr;          // the application windows' context
  WebKitWebContext* web_windows = nullptr;  // the in-app web windows' context
  ChannelHost* host = nullptr;
  const AppContext* ctx = nullptr;
  bool automation = false;
};

void register_floating_window_commands(Dispatcher& dispatcher, FloatingWindowsEnv env);

}  // namespace orvane::shell
