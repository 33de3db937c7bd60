/*
 * Reads a due text into a local date and minute, and turns such a value back into a moment.
 * parse_due checks the text from left to right at fixed positions: the date, the time, then
 * optional seconds, fraction and zone. A text with a zone is computed as UTC and converted to
 * local time; one without is taken as local. Text left over at the end makes the result empty.
 */
#include "reminders/due.hpp"

#include <ctime>

#include "pim/dates.hpp"

namespace orvane::reminders {

using pim::days_from_civil;
using pim::days_in_month;
using pim::read_digits;

namespace {

// With tm_isdst at -1 mktime decides from the zone's rules whether summer time applies on that
// date; a fixed 0 would shift summer dates by an hour in zones that have it.
std::int64_t local_seconds(int y, int mo, int d, int h, int mi, int se) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

Due local_due(std::int64_t moment) {
  const std::time_t t = static_cast<std::time_t>(moment);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {false, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// A zone designator at `at` that ends the text: "Z", "+HH:MM" or, when `compact`, "+HHMM" too.
std::optional<int> zone_offset(std::string_view s, std::size_t at, bool colon, bool compact) {
  // Both the Z and the offset forms must end exactly at the end of the text, which is how trailing
  // characters are refused.
  if (at + 1 == s.size() && s[at] == 'Z') return 0;
  if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return std::nullopt;
  const int sign = s[at] == '-' ? -1 : 1;
  int h, m;
  if (colon && s.size() == at + 6 && read_digits(s, at + 1, 2, h) && s[at + 3] == ':' && read_digits(s, at + 4, 2, m) &&
      h <= 23 && m <= 59) {
    return sign * (h * 3600 + m * 60);
  }
  if (compact && s.size() == at + 5 && read_digits(s, at + 1, 2, h) && read_digits(s, at + 3, 2, m) && h <= 23 && m <= 59) {
    return sign * (h * 3600 + m * 60);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Due> parse_due(std::string_view s) {
  int y, mo, d;
  // The length is tested first, because the separators at 4 and 7 are read by index. The month is
  // checked before days_in_month is asked about it.
  if (s.size() < 10 || !read_digits(s, 0, 4, y) || s[4] != '-' || !read_digits(s, 5, 2, mo) || s[7] != '-' ||
      !read_digits(s, 8, 2, d) || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo)) {
    return std::nullopt;
  }
  if (s.size() == 10) return Due{true, y, mo, d, 0, 0};
  int h, mi, se = 0;
  if ((s[10] != 'T' && s[10] != ' ') || !read_digits(s, 11, 2, h) || s.size() < 16 || s[13] != ':' ||
      !read_digits(s, 14, 2, mi) || h > 23 || mi > 59) {
    return std::nullopt;
  }
  const bool spaced = s[10] == ' ';
  // Only "yyyy-MM-dd HH:mm" has a space.
  if (spaced) return s.size() == 16 ? std::optional<Due>(local_due(local_seconds(y, mo, d, h, mi, 0))) : std::nullopt;
  std::size_t at = 16;
  const bool seconds = at < s.size() && s[at] == ':';
  if (seconds) {
    if (!read_digits(s, at + 1, 2, se) || se > 59) return std::nullopt;
    at += 3;
  }
  // No zone designator: the time is local.
  if (at == s.size()) return local_due(local_seconds(y, mo, d, h, mi, se));
  bool fraction = false;
  if (seconds && s[at] == '.') {
    // At least one digit must follow the dot. The digits are skipped, not kept, as a Due holds no
    // seconds.
    const std::size_t first = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == first) return std::nullopt;
    fraction = true;
  }
  // With seconds: "+HH:MM" (and "+HHMM" without a fraction); without: "+HH:MM" only.
  const auto offset = zone_offset(s, at, true, seconds && !fraction);
  if (!offset) return std::nullopt;
  // For "2025-03-04T20:06:07.5-05:00" the offset is -18000, and subtracting it adds five hours:
  // 01:06:07 UTC on 5 March, which is 10:06 in Seoul.
  const std::int64_t utc = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
  return local_due(utc - *offset);
}

std::int64_t due_moment(const Due& due) {
  return local_seconds(due.year, due.month, due.day, due.hour, due.minute, 0);
}

}  // namespace orvane::reminders
