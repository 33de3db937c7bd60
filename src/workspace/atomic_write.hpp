// Atomic replacement of a workspace file: the content goes whole to a new temporary file beside
// the target, and only a rename puts it in place, so a reader sees the old or the new content,
// never a mixture, and a failed write leaves the target as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane::workspace {

// Creates the target's missing parent folders, then `replace_file`.
void atomic_write(const std::string& path, std::string_view bytes);

// Writes `bytes` to a temporary file of a name no other write uses ("<name>.<random>.tmp" in
// the target's folder, created exclusively and never through a link), then renames it onto
// `path`. An existing regular target's permission bits are carried over. On failure the
// temporary file is removed and OsError thrown; the target is untouched.
void replace_file(const std::string& path, std::string_view bytes);

namespace testing {
// Replaces the source of the random part of temporary names (null: the default source).
void set_temp_suffix_source(std::function<std::string()> source);
}  // namespace testing

}  // namespace orvane::workspace
