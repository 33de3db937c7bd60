// The native chrome around the workspace: the application menu and its accelerators, bringing
// the main window back, the quit confirmation, the exit signals and the window commands (print).
#pragma once

#include <gtk/gtk.h>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"

namespace orvane::shell {

// What the chrome reaches; everything here lives for the whole process.
struct ChromeEnv {
  GtkApplication* app = nullptr;
  StateRegistry* states = nullptr;
  EventSink* events = nullptr;
};

// The four menus ("ORVANE", "파일", "편집", "윈도우") with their actions and accelerators; call once
// the application has started up (before the windows are made).
void install_app_menu(const ChromeEnv& env);

// Unminimizes, shows and focuses the window `main`; nothing when there is none.
void show_main_window();

// Asks, in the UI language, whether to quit; returns at once. Confirming ends the application
// with exit code 0 after the usual clean-up; anything else leaves it as it was.
void confirm_and_quit(const ChromeEnv& env);

// SIGTERM and SIGHUP end the application with exit code 0 after the usual clean-up, without
// asking.
void install_exit_signals(GtkApplication* app);

// Commands that need a window: `print_main_window`.
void register_window_commands(Dispatcher& dispatcher);

}  // namespace orvane::shell
