// Texts of the git commands: the quoted form in which a refusal names the value it refused, and
// trimming of white space in the Unicode sense (git's output is decoded before it is trimmed).
#pragma once

#include <string>
#include <string_view>

namespace orvane::git {

// `value` between double quotes: a double quote or backslash inside preceded by a backslash; tab,
// carriage return, line feed and NUL written "\t", "\r", "\n", "\0"; every other control or
// non-printing character (general category C or Z, the space excepted) written "\u{<hex>}" with
// its code point in lower-case hexadecimal. An ill-formed UTF-8 byte reads as U+FFFD.
std::string quoted_value(std::string_view value);

// `text` without the white space (the Unicode White_Space property) at its end.
std::string_view trim_end(std::string_view text);
// `text` without the white space at both ends.
std::string_view trim(std::string_view text);

// `text` in lower case by the full Unicode mappings of no particular language; an ill-formed
// UTF-8 byte reads as U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace orvane::git
