// Instants as the calendar commands take and give them: ISO 8601 internet date-time, strictly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::calendar {

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS" with optional fractional seconds (dropped)
// and a zone designator ("Z" or "+HH:MM"/"-HH:MM"). A text without a zone, a date alone, spaces
// around it or any other form: none.
std::optional<std::int64_t> parse_instant(std::string_view text);

// "2025-03-04T05:06:07Z".
std::string format_utc(std::int64_t seconds);

}  // namespace orvane::calendar
