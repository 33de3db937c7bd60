// Percent-encoding of paths in addresses (file://, orvpreview://) and decoding of request paths.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Every byte as "%XX" (upper-case hex) except A-Z a-z 0-9 - . _ ~ and '/'.
std::string percent_encode_path(std::string_view path);
// "%XX" sequences turned back into bytes; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace orvane
