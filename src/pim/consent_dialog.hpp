// The desktop side of the privacy consent: the question as a modal GTK dialog on the main thread
// (in the UI language, consent_texts.hpp), the privacy settings opened in the main window, the
// App Management alert, and the launch-time start-up.
#pragma once

#include "lib/events.hpp"
#include "lib/lifecycle.hpp"
#include "lib/managed_state.hpp"

namespace orvane::pim {

inline constexpr const char* kOpenPrivacyEvent = "settings://open-privacy";

// Installs on the PimState of `states` the GTK question and the opener of the privacy settings
// (the main window shown, then sent "settings://open-privacy" {pane}). Main thread, before calls
// arrive; `states` and `events` live for the process.
void install_privacy_shell(StateRegistry& states, EventSink& events);

// The launch-time start-up, at most once per process: when the main window is first active, asks
// the contacts, calendar and reminders questions one after another where the answer is still
// "notDetermined"; logs the App Management status, with the alert for "denied" only (its first
// button opens the privacy settings there); and starts the store observer. Main thread. A
// WebDriver run of the tests (`at_launch` false) asks nothing at start, as its key presses must
// reach the page (the questions then wait for the first request), and starts the observer only
// with the first use of the store, so that the session bus of the desktop tests does not start
// the desktop's own store for the observer alone.
void run_privacy_startup(StateRegistry& states, EventSink& events, bool at_launch = true);

}  // namespace orvane::pim

namespace orvane {

// At start, the privacy shell installed (`pim::install_privacy_shell`) and then the launch-time
// start-up run (`pim::run_privacy_startup`, with the start's `at_launch`); the main window must
// exist by then.
void register_pim_lifecycle(Lifecycle& lifecycle);

}  // namespace orvane
