// Atomic replacement of a workspace file: the content goes whole to a new temporary file beside
// the target, and only a rename puts it in place, so a reader sees the old or the new content,
// never a mixture, and a failed write leaves the target as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "workspace/tree.hpp"

namespace orvane::workspace {

// Creates the target's missing parent folders, then `replace_file`.
void atomic_write(const std::string& path, std::string_view bytes);

// Writes `bytes` to a temporary file of a name no other write uses ("<name>.<random>.tmp" in
// the target's folder, <random> being 16 lower-case hex digits, created exclusively and never
// through a link), then renames it onto `path`. An existing regular target is first opened for
// writing (nothing truncated, closed at once): where that is refused, so is the write, with the
// same OsError ("Permission denied (os error 13)" for a file this user may not write), although
// the folder would allow the rename (a link is not followed for this: the write replaces the
// link). The target's permission bits are carried over. On failure the temporary file is
// removed and OsError thrown; the target is untouched. Temporary files of the same target left
// by a write that never finished (the process was killed) are removed first once they are more
// than a minute old.
void replace_file(const std::string& path, std::string_view bytes);
// The same at a place of a tree.
void replace_at(const Place& target, std::string_view bytes);

// Whether `name` has the form of the temporary files above, which listings and the folder
// watcher leave out.
bool is_write_temp_name(std::string_view name);

// How long a temporary file must have been left unchanged before a sweep of a whole root takes
// it for a killed write's: a write in progress changes its file at every step.
inline constexpr std::chrono::minutes kLeftoverTempAge{10};

// Removes below `root` the temporary files of writes that never finished: regular files of this
// user, with the name form above, unchanged for `older_than`. Folders are never entered through a
// link, and ignored folders (see listing.hpp) are left out, except ".orvane". Failures are
// skipped. Answers how many were removed. Blocks for a walk of the tree: not for the UI thread.
std::size_t remove_leftover_temps(const std::string& root, std::chrono::seconds older_than = kLeftoverTempAge);

namespace testing {
// Replaces the source of the random part of temporary names (null: the default source).
void set_temp_suffix_source(std::function<std::string()> source);
}  // namespace testing

}  // namespace orvane::workspace
