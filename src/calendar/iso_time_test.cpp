/*
 * Checks parsing against a table of accepted and refused texts, and formatting against one known
 * instant.
 */
#include "calendar/iso_time.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::calendar::format_utc;
using orvane::calendar::parse_instant;

TEST(IsoTime, OnlyInternetDateTimesWithAZoneParse) {
  const std::int64_t t = 1735689600;  // 2025-01-01T00:00:00Z
  // Rows wanting `t` spell the same instant with different fractions and offsets; rows wanting
  // nullopt each break the form or a range.
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"2025-01-01T00:00:00Z", t},
      {"2025-01-01T00:00:00.000Z", t},
      {"2025-01-01T00:00:00.999999Z", t},
      {"2025-01-01T09:00:00+09:00", t},
      {"2024-12-31T19:30:00-04:30", t},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2025-01-01T00:00:00", std::nullopt},
      {"2025-01-01", std::nullopt},
      {" 2025-01-01T00:00:00Z", std::nullopt},
      {"2025-01-01T00:00:00Z ", std::nullopt},
      {"2025-01-01 00:00:00Z", std::nullopt},
      {"2025-01-01T00:00:00.Z", std::nullopt},
      {"2025-01-01T00:00:00+0900", std::nullopt},
      {"2025-02-29T00:00:00Z", std::nullopt},
      {"2025-13-01T00:00:00Z", std::nullopt},
      {"2025-01-01T24:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming the text names the failing row.
  for (const auto& c : cases) EXPECT_EQ(parse_instant(c.text), c.want) << c.text;
  // Adds 18000 + 360 + 7 = 18367 seconds to midnight, so hour, minute and second all differ and a
  // swap would show.
  EXPECT_EQ(format_utc(t + 3600 * 5 + 6 * 60 + 7), "2025-01-01T05:06:07Z");
}

}  // namespace
