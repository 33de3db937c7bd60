// Scanning and listing of a workspace folder: every note (with or without its text), every
// other file, every folder. Each call walks the whole tree afresh, several folders at a time,
// and applies the walk rules: the ignored folder names, folders marked by a "CACHEDIR.TAG"
// file, and (for files) the junk names. The same rules decide which changes the folder watcher
// reports.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/tree.hpp"

namespace orvane::workspace {

// One of the fixed folder names that every walk skips with everything below it.
bool is_ignored_dir_name(std::string_view name);

// ".DS_Store", "Thumbs.db", "desktop.ini", "~$..." and ".~lock....#".
bool is_junk_file(std::string_view name);

// Whether the folder `path` holds a regular file "CACHEDIR.TAG" (a link to one counts).
bool has_cache_marker(const std::string& path);

// A folder entry of the walk is entered unless its name is ignored or it holds the cache marker.
bool keep_walk_dir(const std::string& path, std::string_view name);

struct NoteRecord {
  std::string rel_path;
  std::string name;
  std::uint64_t modified_ms = 0;
  bool downloaded = true;
  std::string text;  // workspace_scan only
};

struct FileRecord {
  std::string rel_path;
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
};

// "workspace root is not a directory: <root>" unless `root` is a folder (links followed).
void check_workspace_root(const std::string& root);

// The walks never enter a link to a folder; a link to a file is listed as the file it leads to,
// under `Links::StayInside` only when that lies inside the root.

// The notes below `root`, newest first (ties in walk order); with their texts when `with_text`.
std::vector<NoteRecord> list_notes(const std::string& root, bool with_text, Links links = Links::Follow);
// The other files below `root`, newest first; the temporary files of unfinished writes are left
// out.
std::vector<FileRecord> list_files(const std::string& root, Links links = Links::Follow);
// The folders below `root`, in walk order (pre-order).
std::vector<std::string> list_folders(const std::string& root, Links links = Links::Follow);

// The answers of the four commands.
nlohmann::json notes_json(std::vector<NoteRecord> notes, bool with_text);
nlohmann::json files_json(std::vector<FileRecord> files);
nlohmann::json folders_json(std::vector<std::string> folders);

}  // namespace orvane::workspace
