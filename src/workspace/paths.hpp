// Path rules of the workspace commands: turning a workspace root and a '/'-separated relative
// path into the absolute path the file-system calls use, and the small path helpers around it.
// Paths are byte strings, as the system keeps them; nothing here normalises or follows links
// unless it says so.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::workspace {

inline constexpr std::string_view kMustBeRelative = "invalid path: must be relative";
inline constexpr std::string_view kTraversal = "invalid path: parent-dir traversal not allowed";
inline constexpr std::string_view kNulByte = "invalid path: must not contain a NUL byte";
inline constexpr std::string_view kNamesRoot = "invalid path: must name an entry inside the workspace root";

// Refuses (std::runtime_error, kNulByte) a path text that holds a NUL byte: the system would
// read it only up to that byte.
void check_no_nul(std::string_view path);

// `root` joined with `rel`. Refuses a NUL byte in either, an absolute `rel` and any ".."
// component of `rel`. An empty `rel`, or one of "." components only, names the root itself.
std::string resolve(std::string_view root, std::string_view rel);

// As `resolve`, and also refuses a `rel` that names the root itself (kNamesRoot): for the
// commands that write, read, remove or move an entry, whose target must lie inside the root.
std::string resolve_entry(std::string_view root, std::string_view rel);

// Whether `rel` has no component besides "." (and so names the root itself).
bool names_root(std::string_view rel);

// The components of a relative path in order, empty ones and "." left out ("a//./b/.." gives
// a, b, ..).
std::vector<std::string_view> rel_components(std::string_view rel);

// The absolute path of `path` with every link resolved; none when it cannot be found (or holds
// a NUL byte), the system's error number then stored in `*error` when that is given (ENOENT for
// an empty path, EINVAL for a NUL byte).
std::optional<std::string> canonical(const std::string& path, int* error = nullptr);

// `base` joined with `rel` by one '/' (none added when `base` is empty or already ends in '/').
std::string join(std::string_view base, std::string_view rel);

// The last component of `path` ("" for "/" or an empty path); trailing '/' and "." are ignored.
std::string_view file_name_of(std::string_view path);

// The folder holding `path`, by its text: "a/b" gives "a", "a" gives "", "/a" gives "/"; "/"
// and "" have none.
std::optional<std::string> parent_of(std::string_view path);

// The sidecar of the note at `note_path`: ".<name>.orv.json" in the note's folder.
std::string sidecar_for(std::string_view note_path);

// Milliseconds since the Unix epoch of the entry's modification time after following links;
// 0 when it cannot be examined or lies before the epoch.
std::uint64_t modified_ms(const std::string& path);
std::uint64_t modified_ms(const struct stat& st);

// Whether the system can examine the entry after following links (a broken link, or a folder
// that may not be searched, counts as absent).
bool entry_exists(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

// Creates `path` and every missing ancestor (mode 0o777 less the umask). A folder already there
// is no error; anything else that fails throws OsError.
void create_dir_all(const std::string& path);

// The length of the well-formed UTF-8 sequence at `bytes[i]`, or minus the length of its maximal
// ill-formed prefix (at least one byte; a sequence cut off by the end of `bytes` counts whole).
long utf8_sequence_at(std::string_view bytes, std::size_t i);
// The index of the first byte at or after `i` that is not ASCII (the size when there is none).
std::size_t utf8_ascii_run_end(std::string_view bytes, std::size_t i);

// Whether `bytes` is well-formed UTF-8.
bool utf8_valid(std::string_view bytes);

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal ill-formed
// subpart).
std::string utf8_lossy(std::string_view bytes);

// A file name's extension: the text after its last '.', none when the name has no '.' or only a
// leading one (".bashrc").
std::optional<std::string_view> extension_of(std::string_view name);

// A file name without its extension ("a.b.md" gives "a.b"; ".bashrc" stays whole).
std::string_view stem_of(std::string_view name);

}  // namespace orvane::workspace
