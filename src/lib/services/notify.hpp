// Desktop notifications through libnotify (the org.freedesktop.Notifications service of the
// session bus): a title and a body, nothing else (no icon, sound or action); the server's defaults
// apply to the rest.
#pragma once

#include <string>

namespace orvane {

// Shows a notification; an empty body posts the title alone. Blocks until the server answered
// (any thread). Throws std::runtime_error with the server's (or the bus's) error text unchanged.
void notify_os(const std::string& title, const std::string& body);

}  // namespace orvane
