/*
 * Checks the quoted form against a table of values and the trimming against white space inside and
 * outside ASCII.
 */
#include "git/text.hpp"

#include <gtest/gtest.h>

namespace orvane::git {
namespace {

using namespace std::string_literals;

// Expected texts are mostly raw strings, so their backslashes are the ones in the output. The
// value with a NUL needs the `s` suffix, or it would end there.
TEST(GitText, QuotedForm) {
  const struct {
    std::string value;
    std::string quoted;
  } cases[] = {
      {"main", R"("main")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a\tb\rc\nd\0e"s, R"("a\tb\rc\nd\0e")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"no\u00a0break", R"("no\u{a0}break")"},                  // Zs
      {"zero\u200bwidth\u2028line", R"("zero\u{200b}width\u{2028}line")"},  // Cf, Zl
      {"\u3000", R"("\u{3000}")"},
      {"한글 노트 ✓ 😀", "\"한글 노트 ✓ 😀\""},
      {"bad\xff", "\"bad\uFFFD\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_value(c.value), c.quoted) << c.value;
}

TEST(GitText, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_end("  text \t\n\u3000\u00a0\n"), "  text");
  EXPECT_EQ(trim("\n \u2003text\r\n"), "text");
  EXPECT_EQ(trim_end("fields\x1f"), "fields\x1f");  // the unit separator is not white space
  // NUL is a control character but not white space, so it stays.
  EXPECT_EQ(trim_end("nul\0"s), "nul\0"s);
  EXPECT_EQ(trim(" \n "), "");
}

}  // namespace
}  // namespace orvane::git
