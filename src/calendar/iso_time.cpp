/*
 * Converts between date-time text and epoch seconds without consulting the system's time zone.
 * Parsing works by position: fixed columns up to index 18, then an optional fraction, then a
 * mandatory zone that must end the text.
 */
#include "calendar/iso_time.hpp"

#include <cstdio>
#include <ctime>

#include "pim/dates.hpp"

namespace orvane::calendar {

using pim::days_from_civil;
using pim::days_in_month;
using pim::read_digits;

std::optional<std::int64_t> parse_instant(std::string_view s) {
  int y, mo, d, h, mi, se;
  // The size test comes before any direct indexing. Twenty characters are the 19 fixed ones plus
  // at least one more, which also makes s[19] valid below.
  if (!read_digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !read_digits(s, 5, 2, mo) || s[7] != '-' ||
      !read_digits(s, 8, 2, d) || s[10] != 'T' || !read_digits(s, 11, 2, h) || s[13] != ':' || !read_digits(s, 14, 2, mi) ||
      s[16] != ':' || !read_digits(s, 17, 2, se)) {
    return std::nullopt;
  }
  // Seconds stop at 59, so a leap second written as :60 is refused.
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 || se > 59) return std::nullopt;
  std::size_t at = 19;
  if (s[at] == '.') {
    const std::size_t first = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == first) return std::nullopt;
  }
  std::int64_t offset = 0;
  if (at < s.size() && s[at] == 'Z') {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int oh, om;
    if (!read_digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !read_digits(s, at + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    // Subtracted at the end, since local time runs ahead of UTC by the offset: 09:00+09:00 gives
    // 32400 - 32400, midnight UTC.
    offset = (s[at] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != s.size()) return std::nullopt;
  return days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + se -
         offset;
}

std::string format_utc(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace orvane::calendar
