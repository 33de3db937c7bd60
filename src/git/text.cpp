/*
 * Quotes, trims and lower-cases UTF-8 text with ICU, the first two by decoding one code point at a
 * time. The trimming functions return views into the caller's bytes, which must outlive them.
 * Lengths and positions are int32_t, as ICU takes them, so a text has to stay below 2 GiB.
 */
#include "git/text.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace orvane::git {

namespace {

bool non_printing(UChar32 c) {
  // The plain space is itself in category Z and would be escaped without this exception.
  if (c == ' ') return false;
  const int32_t mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_C_MASK | U_GC_Z_MASK)) != 0;
}

bool white(UChar32 c) { return u_isUWhiteSpace(c); }

}  // namespace

std::string quoted_value(std::string_view value) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  const int32_t length = static_cast<int32_t>(value.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Noted before `c` is replaced: U+FFFD is a printing character, so the last branch would
    // otherwise copy the ill-formed source bytes into the result.
    const bool ill_formed = c < 0;
    if (ill_formed) c = 0xFFFD;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (non_printing(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
      out += code;
    } else if (ill_formed) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(value.substr(start, i - start));
    }
  }
  return out + "\"";
}

std::string_view trim_end(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t end = static_cast<int32_t>(text.size());
  while (end > 0) {
    int32_t i = end;
    UChar32 c;
    U8_PREV(bytes, 0, i, c);
    // An ill-formed byte ends the trimming and is kept. `end` moves only once the character before
    // it has proved to be white space.
    if (c < 0 || !white(c)) break;
    end = i;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim(std::string_view text) {
  // With the end trimmed first, a text of nothing but white space is already empty and the loop
  // does not run.
  text = trim_end(text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t i = start;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !white(c)) break;
    start = i;
  }
  return text.substr(static_cast<std::size_t>(start));
}

std::string lower_case(std::string_view text) {
  std::string out;
  // The root locale keeps the result independent of the user's language: "I" becomes "i" even
  // under a Turkish locale. The result can differ from `text` in length.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace orvane::git
