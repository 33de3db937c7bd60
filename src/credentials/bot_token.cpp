/*
 * Turns pasted text into a storable bot token and reads the stored one back from the keyring. Both
 * report failure as an empty optional, so callers cannot tell a missing token from a keyring
 * error.
 */
#include "credentials/bot_token.hpp"

#include <cstdint>
#include <exception>

#include "credentials/items.hpp"
#include "credentials/secret_store.hpp"
#include "lib/utf8.hpp"

namespace orvane::credentials {

namespace {

std::string_view trim(std::string_view text) {
  // These start crossed over, so text with nothing but white space leaves begin above end and
  // yields an empty view.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = utf8_char_at(text, i);
    if (!is_unicode_white_space(c)) {
      begin = std::min(begin, i);
      end = i + length;
    }
    i += length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

bool has_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = utf8_char_at(text, i);
    if (is_unicode_white_space(c)) return true;
    i += length;
  }
  return false;
}

}  // namespace

std::optional<std::string> clean_bot_token(std::string_view pasted) {
  std::string_view token = trim(pasted);
  // The prefix is looked for once: a second "Bot " leaves a blank inside, which the next check
  // refuses.
  if (token.starts_with("Bot ")) token = trim(token.substr(4));
  if (token.size() < 20 || has_white_space(token)) return std::nullopt;
  return std::string(token);
}

std::optional<std::string> bot_token_get() {
  try {
    return lookup_secret(bot_token_item());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace orvane::credentials
