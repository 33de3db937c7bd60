#include "terminal/sessions.hpp"

namespace orvane {

void close_window_sessions(StateRegistry& states, std::string_view label) {
  // The terminal service does not open sessions yet, so no window owns one to end.
  (void)states;
  (void)label;
}

}  // namespace orvane
