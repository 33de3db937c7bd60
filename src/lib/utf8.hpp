// Reading UTF-8 text a character at a time, and Unicode's White_Space property, for the commands
// that trim or cut texts of outside origin (tokens, messages) on whole characters.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace orvane {

// The character at byte `i` of `text` (i < size): its code point and its length in bytes. A byte
// that does not begin a well-formed, shortest-form sequence reads as U+FFFD of one byte.
std::pair<char32_t, std::size_t> utf8_char_at(std::string_view text, std::size_t i);

// Calls `unit` with each UTF-16 code unit of `text`, as the page's strings hold it (a character
// above U+FFFF as its two surrogates; an ill-formed byte as U+FFFD, as utf8_char_at reads it).
template <class Unit>
void each_utf16_unit(std::string_view text, Unit&& unit) {
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, n] = utf8_char_at(text, i);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(static_cast<char32_t>(0xD800 + (cp >> 10)));
      unit(static_cast<char32_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      unit(cp);
    }
  }
}

// Whether `c` has Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);

}  // namespace orvane
