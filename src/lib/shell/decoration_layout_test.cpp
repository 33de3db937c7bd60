/*
 * Checks the layout parser through a table of texts, each with the buttons expected on the left
 * and on the right. Both sides are compared as text made by `describe_buttons`, so one row covers
 * order, skipped names and repeats at once.
 */
#include "lib/shell/decoration_layout.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

TEST(DecorationLayout, FollowsTheDesktopsSidesAndOrder) {
  struct Case {
    const char* layout;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"close,minimize,maximize:", "close,minimize,maximize", ""},
      {":minimize,maximize,close", "", "minimize,maximize,close"},
      {"menu:minimize,maximize,close", "", "minimize,maximize,close"},  // GNOME's own
      {"close:", "close", ""},
      {"icon,appmenu:spacer,close", "", "close"},
      {"maximize , close", "maximize,close", ""},  // no colon: all on the left
      {"close:close,minimize", "close", "minimize"},
      {"bogus:", "", ""},
      {nullptr, "", "minimize,maximize,close"},
      {"", "", "minimize,maximize,close"},
  };
  for (const Case& c : cases) {
    const DecorationLayout got = parse_decoration_layout(c.layout);
    // The layout text goes into the failure message because the rows share these two checks, and
    // the line alone would not tell which row failed.
    EXPECT_EQ(describe_buttons(got.start), c.start) << (c.layout ? c.layout : "(null)");
    EXPECT_EQ(describe_buttons(got.end), c.end) << (c.layout ? c.layout : "(null)");
  }
}

}  // namespace
}  // namespace orvane::shell
