// Calendar arithmetic of the proleptic Gregorian calendar, shared by the date texts of the
// calendar and reminder commands. Pure functions; no time zone is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::pim {

// The `n` decimal digits of `s` from `at` as a number in `out`; false when they are not all
// digits or run past the end.
bool read_digits(std::string_view s, std::size_t at, std::size_t n, int& out);

// Days since 1970-01-01 of year `y`, month `m` (1-12) and day `d`.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

// The number of days of month `m` (1-12) of year `y`.
int days_in_month(int y, int m);

}  // namespace orvane::pim
