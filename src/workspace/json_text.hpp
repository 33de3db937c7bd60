// The JSON text of the listing answers, written piece by piece into a caller's buffer. The text
// is byte for byte what the JSON library's compact form gives for the same values (keys in
// sorted order, no spaces, strings with only '"', '\\' and the control characters escaped, the
// latter as \b, \f, \n, \r, \t or \u00xx, invalid UTF-8 replaced by U+FFFD), so a streamed
// answer reads exactly like the value it stands for. Plain functions: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::workspace::json_text {

// Appends `s` as a JSON string. `known_valid` skips the UTF-8 check for text already checked.
void append_string(std::string& out, std::string_view s, bool known_valid = false);

void append_number(std::string& out, std::uint64_t n);

inline void append_bool(std::string& out, bool b) { out.append(b ? "true" : "false"); }

}  // namespace orvane::workspace::json_text
