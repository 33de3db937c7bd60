// An application window: a GTK window holding one web view that shows a page of the embedded
// front end.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "lib/context.hpp"
#include "lib/shell/channel.hpp"

namespace orvane::shell {

struct AppWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// What a floating window adds to an application window's configuration.
struct WindowExtras {
  std::string start_script;  // run at the start of every page of the top frame, before the page's own
  bool keep_above = false;
  bool transparent = false;  // an RGBA window and a web view without a background
  bool undecorated = false;  // no title bar, border or shadow
  bool start_hidden = false;  // shown later by the caller, once placed
};

// Builds an application window from its configuration, with the command channel, and starts
// loading its page. The window owns the returned record and frees it when destroyed.
AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config, bool automation,
                             ChannelHost& host, const WindowExtras& extras = {});

// Builds an in-app web window showing one outside http(s) page: its own web context, no command
// channel, no application scheme. `width` × `height` at first, never smaller than the minimum.
AppWindow* create_web_window(GtkApplication* app, WebKitWebContext* web, const std::string& label,
                             const std::string& url, const std::string& title, bool automation, int width = 1100,
                             int height = 760, int min_width = 0, int min_height = 0);

// The live application window labelled `label` (main thread only), or null.
AppWindow* find_app_window(const std::string& label);

// The window lifecycle, one hook for every window the shell builds: closing the window `main`
// only hides it; `on_destroyed` runs with the label of each window as it is destroyed.
void set_window_destroyed_hook(std::function<void(const std::string& label)> on_destroyed);

}  // namespace orvane::shell
