// Atomic replacement of a workspace file: the content goes whole to a new temporary file beside
// the target, and only a rename puts it in place, so a reader sees the old or the new content,
// never a mixture, and a failed write leaves the target as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "workspace/tree.hpp"

namespace orvane::workspace {

// Creates the target's missing parent folders, then `replace_file`.
void atomic_write(const std::string& path, std::string_view bytes);

// Writes `bytes` to a temporary file of a name no other write uses ("<name>.<random>.tmp" in
// the target's folder, <random> being 16 lower-case hex digits, created exclusively and never
// through a link), then renames it onto `path`. An existing regular target's permission bits are
// carried over. On failure the temporary file is removed and OsError thrown; the target is
// untouched. Temporary files of the same target left by a write that never finished (the process
// was killed) are removed first once they are more than a minute old.
void replace_file(const std::string& path, std::string_view bytes);
// The same at a place of a tree.
void replace_at(const Place& target, std::string_view bytes);

// Whether `name` has the form of the temporary files above, which listings and the folder
// watcher leave out.
bool is_write_temp_name(std::string_view name);

namespace testing {
// Replaces the source of the random part of temporary names (null: the default source).
void set_temp_suffix_source(std::function<std::string()> source);
}  // namespace testing

}  // namespace orvane::workspace
