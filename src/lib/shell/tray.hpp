// The status-bar item: a StatusNotifierItem on the session bus with a two-entry menu ("열기",
// "종료"), registered with the desktop's StatusNotifierWatcher.
#pragma once

#include <functional>

namespace orvane::shell {

struct TrayActions {
  std::function<void()> show;  // a left click (Activate) and "열기" (`tray_show`)
  std::function<void()> quit;  // "종료" (`tray_quit`)
};

// Exports the item and registers it whenever a watcher is (or later becomes) present. Without a
// session bus the application runs without the item; returns whether the item was exported.
bool start_tray(TrayActions actions);

}  // namespace orvane::shell
