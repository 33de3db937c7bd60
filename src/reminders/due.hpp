// Due dates as the reminder commands take them. The first form that reads the whole text wins:
//   "2025-03-04T05:06:07Z", "2025-03-04T05:06:07+09:00"   (an offset or Z is required)
//   "2025-03-04T05:06:07.000Z"                             (fractional seconds, as a browser writes)
//   "2025-03-04T05:06+09:00", "2025-03-04T05:06:07+0900"
//   "2025-03-04T05:06:07", "2025-03-04T05:06", "2025-03-04 05:06"   (local time)
//   "2025-03-04"                                           (a day, without a time of day)
// The moment is taken as the local date and time to the minute (seconds dropped).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::reminders {

struct Due {
  bool date_only = false;
  int year = 0, month = 0, day = 0;  // the local date
  int hour = 0, minute = 0;          // local; 0 for a date only
};

std::optional<Due> parse_due(std::string_view text);

// The moment of a due date and time (local), seconds since the epoch; local midnight for a day.
std::int64_t due_moment(const Due& due);

}  // namespace orvane::reminders
