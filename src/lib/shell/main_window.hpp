// An application window: a GTK window holding one web view that shows a page of the embedded
// front end.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "lib/context.hpp"

namespace orvane::shell {

struct AppWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct WindowHooks {
  // Called once, when the page has mounted and posted its ready message.
  std::function<void(AppWindow&)> on_page_ready;
};

// Builds the window from its configuration and starts loading its page. The window owns the
// returned record and frees it when destroyed.
AppWindow* create_app_window(GtkApplication* app, WebKitWebContext* web, const WindowConfig& config,
                             bool automation, WindowHooks hooks);

}  // namespace orvane::shell
