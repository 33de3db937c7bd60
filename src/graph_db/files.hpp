// The files of a workspace's graph database: where the database lives, the write marker that
// brackets the mirror writes, and the quarantine of unreadable databases.
//
// Beside the database file <name> (16 hexadecimal digits, the FNV-1a-64 hash of the root's bytes)
// live the engine's <name>.wal, <name>.shadow, <name>.lock and <name>.tmp, the write marker
// <name>.write-in-progress and the quarantined copies <name>.corrupt-<secs> (with .wal/.shadow).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::graph {

// Labels of the two writes the marker brackets.
inline constexpr const char* kAgentMirrorWrite = "ingest-agent-graph";
inline constexpr const char* kReferenceWrite = "ingest-reference-graph";

// 64-bit FNV-1a over the bytes of `text`, as 16 lower-case hexadecimal digits.
std::string fnv1a64_hex(std::string_view text);

// <data folder>/graph-db/<fnv1a64_hex(root)>, the data folder being the application's (from
// XDG_DATA_HOME or HOME), else the system temporary folder. The root is hashed exactly as given:
// roots that differ in letter case get different files. A regular file named "graph-db" in the
// data folder is deleted (the folder itself is made by the open).
std::filesystem::path resolve_db_path(std::string_view root);

// A path as the status and the recovery record carry it (invalid UTF-8 replaced by U+FFFD).
std::string path_text(const std::filesystem::path& path);

// <parent>/<name>.write-in-progress ("." without a parent, "graph-db" without a UTF-8 name).
std::filesystem::path write_marker_path(const std::filesystem::path& db_path);

// Writes the marker ("operation=<label>\nstartedAt=<secs>\n", in one write) and syncs it to
// stable storage. Returns the marker path, or throws std::runtime_error with
// "graph db write marker failed: ..." or "graph db write marker sync failed: ...".
std::filesystem::path begin_db_write(const std::filesystem::path& db_path, std::string_view operation);

// Deletes the marker; a missing one is fine. Returns "graph db write marker cleanup failed: ..."
// for any other failure.
std::optional<std::string> finish_db_write(const std::filesystem::path& marker);

// The operation of a marker left by an interrupted write: the rest of its first line starting
// "operation=", when not empty. Nothing when the marker is absent, unreadable, not UTF-8, has no
// such line or an empty operation.
std::optional<std::string> interrupted_write_operation(const std::filesystem::path& db_path);

// When the marker is a regular file: quarantines the database, deletes the marker and returns
// where the database went (nothing when it could not be moved).
std::optional<std::string> recover_interrupted_write(const std::filesystem::path& db_path);

// Moves the database and its .wal/.shadow to <name>.corrupt-<secs>, deletes .lock and .tmp, and
// keeps only the three newest quarantines of this database. Returns the moved-to path, or nothing
// when the database could not be moved. Ignores its own errors otherwise.
std::optional<std::string> quarantine_db_artifacts(const std::filesystem::path& db_path);

// Whether an open failure may pass by itself (a lock held elsewhere, a busy or full disk ...).
// `db_path` is removed from the text first, so that the folder names in it decide nothing.
bool is_transient_open_error(std::string_view text, const std::filesystem::path& db_path);

// Seconds since the Unix epoch (0 before it).
std::uint64_t unix_seconds();

}  // namespace orvane::graph
