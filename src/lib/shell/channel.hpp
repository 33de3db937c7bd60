// The command channel between an application window's page and the command core: calls go to
// the dispatcher (or, for "plugin:" names, to the shell's facilities), answers come back to the
// page, and events reach the page for the names it listens to.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"

namespace orvane::shell {

struct AppWindow;

// Answers a facility command ("plugin:<facility>|<operation>") that the window's capability
// allows; runs on the main thread.
using FacilityHandler =
    std::function<void(AppWindow& window, const std::string& name, const nlohmann::json& args, Reply reply)>;

struct ChannelHost {
  Dispatcher* dispatcher = nullptr;
  WindowEventRouter* router = nullptr;
  FacilityHandler facility;
  // Called once per page load, when the page has mounted.
  std::function<void(AppWindow&)> on_page_ready;
};

class WindowChannel;

// Installs the channel's scripts and message handler into the window's content manager (before
// its web view exists) and registers the window with the event router. The channel lives as
// long as the window; `attach_view` must be called once the web view is made.
std::shared_ptr<WindowChannel> install_channel(WebKitUserContentManager* content, AppWindow& window, ChannelHost& host);
void attach_view(const std::shared_ptr<WindowChannel>& channel, WebKitWebView* view);
// Detaches from the router; later answers and events for the window are dropped.
void close_channel(const std::shared_ptr<WindowChannel>& channel);

// Runs `fn` on the main thread (at once when already there).
void on_main_thread(std::function<void()> fn);
// Runs `fn` from the main loop, later, from any thread.
void queue_on_main_thread(std::function<void()> fn);

}  // namespace orvane::shell
