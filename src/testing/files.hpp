// Small file-system steps of tests, on byte paths. None of them reports failure: a test checks
// what it needs afterwards.
#pragma once

#include <string>
#include <string_view>

namespace orvane::testing_support {

// Writes `content` to `path`, replacing what was there and making missing folders.
void write_file(const std::string& path, std::string_view content);

// The whole content of `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

// Whether an entry exists at `path`, without following a link there.
bool lexists(const std::string& path);

// Sets the modification time (seconds since the epoch) without following links.
void set_mtime(const std::string& path, long seconds, long nanoseconds = 0);

}  // namespace orvane::testing_support
