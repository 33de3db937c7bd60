// The file service over a workspace folder: notes with their sidecars, plain files carried as
// Base64 text, and folders. Every operation takes the workspace root and paths relative to it,
// does its few file-system steps directly and throws (std::runtime_error or OsError) to answer
// with an error message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "workspace/tree.hpp"

namespace orvane::workspace {

// Whole-file read as bytes; throws OsError.
std::string read_whole_file(const std::string& path);

// Each operation reaches the entries below `root` following links as `links` allows: the
// desktop follows every link, the bridge only links that stay inside the root.

// {markdown, sidecar}: the note's text and its sidecar's, the latter null when it cannot be read
// as UTF-8 text.
nlohmann::json note_read(const std::string& root, const std::string& rel, Links links = Links::Follow);
void note_write(const std::string& root, const std::string& rel, const std::string& markdown,
                const std::string& sidecar, Links links = Links::Follow);
void note_create(const std::string& root, const std::string& rel, const std::string& markdown,
                 const std::string& sidecar, Links links = Links::Follow);
void note_delete(const std::string& root, const std::string& rel, Links links = Links::Follow);
void note_rename(const std::string& root, const std::string& from, const std::string& to, Links links = Links::Follow);

std::string file_read(const std::string& root, const std::string& rel, Links links = Links::Follow);  // Base64
void file_write(const std::string& root, const std::string& rel, const std::string& base64,
                Links links = Links::Follow);
void file_delete(const std::string& root, const std::string& rel, Links links = Links::Follow);
void file_rename(const std::string& root, const std::string& from, const std::string& to, Links links = Links::Follow);

void folder_create(const std::string& root, const std::string& rel, Links links = Links::Follow);
void folder_delete(const std::string& root, const std::string& rel, Links links = Links::Follow);
void folder_rename(const std::string& root, const std::string& from, const std::string& to,
                   Links links = Links::Follow);

}  // namespace orvane::workspace
