// The web-fetch commands: `http_fetch_text` {url} → {status, contentType, body, finalUrl} and
// `http_post_json` {url, headers, body} → {status, body} (web_fetch.hpp), on a dispatcher lane of
// their own, so that a relayed AI answer taking minutes never holds the threads that the other
// blocking commands (git, the keyring, ...) share.
#pragma once

#include <string_view>

#include "lib/dispatcher.hpp"
#include "lib/lifecycle.hpp"
#include "unfurl/web_fetch.hpp"

namespace orvane {

inline constexpr std::string_view kWebFetchLane = "web";
inline constexpr unsigned kWebFetchLaneThreads = 6;

// Installs the two commands with `settings` (tests give their own).
void register_web_fetch_commands(Dispatcher& dispatcher, unfurl::WebFetchSettings settings);
// As above with the settings of this process's environment; the calls in progress are ended at
// the application's exit (register_web_fetch_lifecycle).
void register_web_fetch_commands(Dispatcher& dispatcher);

// At exit, ends the fetches and relays in progress, so that quitting waits for none of them.
void register_web_fetch_lifecycle(Lifecycle& lifecycle);

}  // namespace orvane
