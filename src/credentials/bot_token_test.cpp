#include "credentials/bot_token.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using orvane::credentials::clean_bot_token;

namespace {

// A token of Discord's shape, 59 characters.
const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.GaBcDe.0123456789abcdefghijABCDEFGHIJ_-xyz";

// Every character of Unicode's White_Space property, in UTF-8.
const char* const kWhiteSpace[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085",
                                   "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                   "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                   "\u2029", "\u202F", "\u205F", "\u3000"};

TEST(BotTokenTest, PastedTextsAreCleanedOrRefused) {
  const std::optional<std::string> refused;
  struct Case {
    std::string pasted;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {kToken, kToken},
      {"Bot " + kToken, kToken},
      {kToken + "\n", kToken},
      {"  Bot \t  " + kToken + " \r\n", kToken},
      {"\u00A0Bot\u3000" + kToken, refused},       // only "Bot " with a plain blank is the prefix
      {"Bot \u2003" + kToken + "\u2029", kToken},  // trimmed again after the prefix
      {"bot " + kToken, refused},                  // not the prefix, and the blank stays inside
      {"BOT " + kToken, refused},
      {"Bot" + kToken, "Bot" + kToken},
      {"Bot Bot " + kToken, refused},  // the prefix is dropped once
      {std::string(19, 'a'), refused},
      {std::string(20, 'a'), std::string(20, 'a')},
      {"Bot " + std::string(19, 'a'), refused},
      {"  " + std::string(20, 'a') + "  ", std::string(20, 'a')},
      {std::string(10, 'a') + "\u00E9" + std::string(8, 'a'),
       std::string(10, 'a') + "\u00E9" + std::string(8, 'a')},  // 20 bytes
      {std::string(10, 'a') + "\u200B" + std::string(10, 'a'),
       std::string(10, 'a') + "\u200B" + std::string(10, 'a')},  // no White_Space
      {"", refused},
      {"Bot ", refused},
      {" \n\t ", refused},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_bot_token(c.pasted), c.token) << c.pasted;
}

TEST(BotTokenTest, EveryWhiteSpaceCharacterIsTrimmedAtTheEndsAndRefusedInside) {
  for (const char* space : kWhiteSpace) {
    EXPECT_EQ(clean_bot_token(space + kToken + space), kToken) << ::testing::PrintToString(std::string(space));
    EXPECT_EQ(clean_bot_token(kToken.substr(0, 30) + space + kToken.substr(30)), std::nullopt)
        << ::testing::PrintToString(std::string(space));
  }
}

TEST(BotTokenTest, BytesThatAreNotUtf8AreKeptAsPartOfTheToken) {
  // An overlong form of a blank is not a blank.
  const std::string overlong = std::string(10, 'a') + "\xC0\xA0" + std::string(10, 'a');
  EXPECT_EQ(clean_bot_token(overlong), overlong);
  const std::string cut = kToken + "\xE2\x80";  // the start of U+2003, cut short
  EXPECT_EQ(clean_bot_token(cut), cut);
}

}  // namespace
