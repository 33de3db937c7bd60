// Calendar events of the desktop's calendars (Evolution Data Server), behind the application's
// consent for "calendar". These functions answer a JSON text with a token for what went wrong, as
// the commands' parsers (answers.hpp) read it: {"events": [...]} or {"id": "..."}, else
// {"error": "<token>"}. They run on a thread of the blocking pool, each under a GMainContext of its
// own (pim/eds.hpp), and may wait there for the user's answer to the consent question.
//
// Event record: `id` (the event's UID), `title`, `startIso` and `endIso` (UTC,
// "2025-03-04T05:06:07Z"), `allDay`, `calendarName` (the calendar's display name) and `location`
// (only when set). Recurring events give one record per occurrence in the range, with the rule's
// own zone (TZID) applied; a DATE value is a day of the local time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::pim {
class PimState;
}

namespace orvane::calendar {

// {"error": token} ("unknown" for an empty token).
std::string json_error(std::string_view token);

// Events overlapping [start, end) of every enabled calendar, sorted by start. Tokens "bad-date"
// (either absent), "restricted", "denied" (also when the consent question went unanswered).
// Throws pim::EdsError when the store cannot be reached.
std::string events_between_json(pim::PimState& state, std::string_view lang, std::optional<std::int64_t> start,
                                std::optional<std::int64_t> end);

// From local midnight today for `days` days (below 2 counts as 1).
std::string upcoming_json(pim::PimState& state, std::string_view lang, std::int32_t days);

// The two texts parsed strictly (iso_time.hpp), then `events_between_json`.
std::string range_json(pim::PimState& state, std::string_view lang, std::string_view start, std::string_view end);

// Creates the event that the CalendarCreateInput `input_json` describes. Tokens "bad-input",
// "bad-date", "restricted", "denied", "notDetermined", "calendar-not-found", "calendar-read-only",
// "no-calendar", "duplicate", "save".
std::string create_json(pim::PimState& state, std::string_view lang, std::string_view input_json);

}  // namespace orvane::calendar
