/*
 * Runs parse_due over a table of accepted texts and a list of refused ones. The zone is fixed to
 * Seoul first, because the expected fields are local time and would differ on a machine set to
 * another zone.
 */
#include "reminders/due.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdlib.h>
#include <time.h>

namespace {

using orvane::reminders::Due;
using orvane::reminders::parse_due;

// "05:06+01:00" is 04:06 UTC and so 13:06 in Seoul, and "20:06:07.5-05:00" passes midnight into 5
// March. 2024-02-29 is accepted as a leap day, while 2025-02-29 is among the refused texts.
TEST(Due, EachAcceptedFormIsReadAsLocalDateAndMinute) {
  ::setenv("TZ", "Asia/Seoul", 1);  // +09:00, no summer time
  ::tzset();
  struct Case {
    const char* text;
    Due want;
  } cases[] = {
      {"2025-03-04T05:06:07Z", {false, 2025, 3, 4, 14, 6}},
      {"2025-03-04T05:06:07.000Z", {false, 2025, 3, 4, 14, 6}},
      {"2025-03-04T20:06:07.5-05:00", {false, 2025, 3, 5, 10, 6}},
      {"2025-03-04T05:06:07+09:00", {false, 2025, 3, 4, 5, 6}},
      {"2025-03-04T05:06+01:00", {false, 2025, 3, 4, 13, 6}},
      {"2025-03-04T05:06Z", {false, 2025, 3, 4, 14, 6}},
      {"2025-03-04T05:06:07+0100", {false, 2025, 3, 4, 13, 6}},
      {"2025-03-04T05:06:07", {false, 2025, 3, 4, 5, 6}},
      {"2025-03-04T05:06", {false, 2025, 3, 4, 5, 6}},
      {"2025-03-04 05:06", {false, 2025, 3, 4, 5, 6}},
      {"2025-03-04", {true, 2025, 3, 4, 0, 0}},
      {"2024-02-29", {true, 2024, 2, 29, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = parse_due(c.text);
    // Stops the test on an empty result, since the next lines dereference it.
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->date_only, c.want.date_only) << c.text;
    EXPECT_EQ((std::array{got->year, got->month, got->day, got->hour, got->minute}),
              (std::array{c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute}))
        << c.text;
  }
  // Near misses of the accepted forms: seconds after a space, a dot without digits, a fraction
  // without a zone, "+0100" without seconds, and blanks around a date.
  for (const char* bad : {"", "null", "tomorrow", "2025-3-04", "2025-02-29", "2025-13-01", "2025-03-04T24:00",
                          "2025-03-04 05:06:07", "2025-03-04T05:06:07.Z", "2025-03-04T05:06:07.000",
                          "2025-03-04T05:06+0100", "2025-03-04T05:06:07+01", " 2025-03-04", "2025-03-04 ",
                          "2025-03-04T05:06:07Zjunk"}) {
    EXPECT_FALSE(parse_due(bad)) << bad;
  }
}

}  // namespace
