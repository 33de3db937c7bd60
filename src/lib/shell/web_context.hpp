// The one web context that every application window shares: persistent local storage and
// IndexedDB under the application's data folder, and the application's own URI scheme serving
// the embedded front end, registered secure.
#pragma once

#include <webkit2/webkit2.h>

#include "lib/context.hpp"

namespace orvane::shell {

struct WebContextOptions {
  bool automation = false;  // allow a WebDriver session to drive the application (tests only)
};

WebKitWebContext* create_app_web_context(const AppContext& ctx, const WebContextOptions& options);

// The context of the in-app web windows: persistent data of its own, and none of the
// application's schemes.
WebKitWebContext* create_web_windows_context(const AppContext& ctx, const WebContextOptions& options);

}  // namespace orvane::shell
