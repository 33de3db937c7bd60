// The bridge's bearer token: made at start, kept in a file only its user may read, compared in
// constant time.
#pragma once

#include <string>
#include <string_view>

namespace orvane::bridge {

// 32 random bytes from the system's generator as 64 lower-case hex digits.
std::string generate_token();

// Writes `token` to `path` (mode 0600; the folder is created with mode 0700 when missing),
// replacing what was there; a link at `path` is refused. Throws std::runtime_error.
void write_token_file(const std::string& path, std::string_view token);

// Whether `given` equals `expected`, in time that depends only on their lengths.
bool tokens_equal(std::string_view given, std::string_view expected);

// The default token file: $XDG_RUNTIME_DIR/orvane/bridge-token, else
// $XDG_STATE_HOME (or ~/.local/state)/orvane/bridge-token.
std::string default_token_path();

}  // namespace orvane::bridge
