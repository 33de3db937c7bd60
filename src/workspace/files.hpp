// The file service over a workspace folder: notes with their sidecars, plain files carried as
// Base64 text, and folders. Every operation takes the workspace root and paths relative to it,
// does its few file-system steps directly and throws (std::runtime_error or OsError) to answer
// with an error message.
#pragma once

#include <cstdint>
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

// A file opened for reading a part at a time (a viewer that reads only the parts it shows).
class FileReader {
 public:
  FileReader(Fd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }
  // Bytes [offset, offset + length), cut at the end of the file (none at or past it); throws OsError.
  std::string read(std::uint64_t offset, std::uint64_t length) const;

 private:
  Fd fd_;
  std::uint64_t size_;
};

// `rel` opened for reading by parts; throws OsError (a folder: "Is a directory (os error 21)").
FileReader file_open(const std::string& root, const std::string& rel, Links links = Links::Follow);

// The most bytes one `file_read_range` call answers; a longer range is cut there.
inline constexpr std::uint64_t kMaxRangeBytes = 64u << 20;
void file_write(const std::string& root, const std::string& rel, const std::string& base64,
                Links links = Links::Follow);
void file_delete(const std::string& root, const std::string& rel, Links links = Links::Follow);
void file_rename(const std::string& root, const std::string& from, const std::string& to, Links links = Links::Follow);

void folder_create(const std::string& root, const std::string& rel, Links links = Links::Follow);
void folder_delete(const std::string& root, const std::string& rel, Links links = Links::Follow);
void folder_rename(const std::string& root, const std::string& from, const std::string& to,
                   Links links = Links::Follow);

}  // namespace orvane::workspace
