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

// Builds an application window from its configuration, with the command channel, and starts
// loading its page. The window owns the returned record and frees it when destroyed.
AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config, bool automation,
                             ChannelHost& host);

// Builds an in-app web window showing one outside http(s) page: its own web context, no command
// channel, no application scheme.
AppWindow* create_web_window(GtkApplication* app, WebKitWebContext* web, const std::string& label,
                             const std::string& url, const std::string& title, bool automation);

// The live application window labelled `label` (main thread only), or null.
AppWindow* find_app_window(const std::string& label);

// The window lifecycle, one hook for every window the shell builds: closing the window `main`
// only hides it; `on_destroyed` runs with the label of each window as it is destroyed.
void set_window_destroyed_hook(std::function<void(const std::string& label)> on_destroyed);

}  // namespace orvane::shell
