// The shell's own facilities that the front end calls as "plugin:<facility>|<operation>":
// events, window dragging and always-on-top, dialogs, notifications, web-window creation and the
// application's identity. The capability check has been made before a call arrives here.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/context.hpp"
#include "lib/shell/channel.hpp"

namespace orvane::shell {

struct FacilityEnv {
  GtkApplication* app = nullptr;
  const AppContext* ctx = nullptr;
  WindowEventRouter* router = nullptr;
  WebKitWebContext* web_windows_context = nullptr;  // for in-app web windows
  bool automation = false;
};

FacilityHandler make_facilities(FacilityEnv env);

}  // namespace orvane::shell
