// The vCard rules that need no address book: birthdays and the label table.
#include "contacts/vcard.hpp"

#include <gtest/gtest.h>

namespace {

using namespace orvane::contacts;

// Each text goes through parse_birthday and back through format_birthday, so a case checks the
// limits and the padding together: "1990-1-2" returns as "1990-01-02", and the year in
// "0000-03-15" counts as none, giving "--03-15".
TEST(ContactBirthday, OnlyRealDatesAreKept) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1990-01-02", "1990-01-02"}, {"--03-15", "--03-15"},   {"1990-1-2", "1990-01-02"}, {"--02-29", "--02-29"},
      {"2024-02-29", "2024-02-29"}, {"0000-03-15", "--03-15"}, {"", ""},                 {"1990/01/02", ""},
      {"1990-13-45", ""},           {"2023-02-29", ""},       {"--04-31", ""},           {"1990-00-10", ""},
      {"--03", ""},                 {"1990-01", ""},          {"1990-01-02-03", ""},     {"-5-03-15", ""},
      {"1990-+1-02", ""},           {"abcd-01-02", ""},       {"10000-01-02", ""},
  };
  for (const auto& [text, want] : cases) {
    const auto b = parse_birthday(text);
    // A refused text is compared as "", a form no formatted date can have, so an expected "" means
    // none.
    EXPECT_EQ(b ? format_birthday(*b) : "", want) << text;
  }
}

// An empty Types means a standard label without a TYPE, while nullopt means a custom label. Case
// is ignored but blanks are not: "HOME" is standard, "home " is custom.
TEST(ContactLabels, TheTableStoresTypesAndKeepsOthersAsTyped) {
  using Types = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::optional<Types>>> cases = {
      {"", Types{}},
      {"집", Types{"HOME"}},
      {"HOME", Types{"HOME"}},
      {"자택", Types{"HOME"}},
      {"회사", Types{"WORK"}},
      {"핸드폰", Types{"CELL"}},
      {"iPhone", Types{"IPHONE", "CELL"}},
      {"대표", Types{"MAIN"}},
      {"Home Page", Types{"HOMEPAGE"}},
      {"기타", Types{"OTHER"}},
      {"自宅", std::nullopt},
      {"home ", std::nullopt},
      {"Lab", std::nullopt},
  };
  for (const auto& [label, want] : cases) EXPECT_EQ(standard_types(label), want) << label;
}

}  // namespace
