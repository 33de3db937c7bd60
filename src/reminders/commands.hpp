// The reminder commands (`reminders_lists`, `reminders_incomplete`, `reminders_fetch`,
// `reminders_create`, `reminders_update`, `reminders_set_completed`, `reminders_delete`,
// `reminders_move`, `reminders_create_list`) over the desktop's task lists (store.hpp), on the
// blocking pool; after each successful change, "reminders://changed" {id, change}.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"

namespace orvane {

namespace reminders {

// The JSON value of a list answer; throws "미리알림 응답 파싱 실패: <parser message>".
nlohmann::json parse_json(std::string_view text);

// Sends "reminders://changed" {id, change} to every window; a failure to send is ignored.
void emit_reminders_changed(EventSink& events, const std::string& id, const std::string& change);

}  // namespace reminders

void register_reminders_commands(Dispatcher& d);

}  // namespace orvane
