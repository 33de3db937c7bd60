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

// Whether `c` has Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);

}  // namespace orvane
