// Base64 of file contents across the command boundary: the standard alphabet with "=" padding.
// Encoding always pads; decoding is strict (canonical padding, zero trailing bits, no character
// outside the alphabet, white space included).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::workspace {

std::string base64_encode(std::string_view bytes);

// The bytes `text` encodes; throws std::invalid_argument with one of the messages
// "Invalid symbol <byte>, offset <i>.", "Invalid input length: <n>",
// "Invalid last symbol <byte>, offset <i>." and "Invalid padding".
std::string base64_decode(std::string_view text);

}  // namespace orvane::workspace
