// The capability of the application's own windows: which of the shell's built-in facility
// operations ("plugin:<facility>|<operation>") the windows `main`, `island`, `pip` and
// `sticky-note` may call. The application's own commands are not gated by it, and the in-app web
// windows have no command channel at all.
#pragma once

#include <string_view>

namespace orvane {

// Whether the window may call the facility command (exact label, exact name).
bool capability_allows(std::string_view window_label, std::string_view facility_command);

// Whether the label is one of the four windows that load the front end.
bool is_app_window(std::string_view window_label);

}  // namespace orvane
