// The "orvpreview" scheme on a WebKitGTK web context. Requests are answered as the preview
// module decides; the file is opened on a worker thread and its content streamed to the web
// view, so the main thread never reads it.
#pragma once

#include <webkit2/webkit2.h>

#include "lib/managed_state.hpp"

namespace orvane {

// Registers the scheme (secure, CORS-enabled) on `context`, which must be the application
// windows' context: the in-app web windows get none of the application's schemes. `states`
// must hold the PreviewState and outlive the context.
void register_preview_scheme(WebKitWebContext* context, StateRegistry& states);

}  // namespace orvane
