/*
 * Keeps a session's recent output in memory up to a byte cap, and keeps a copy on disk as one file
 * per session id. Storing, removing and reading all get their path from one function, so an id it
 * refuses makes each of them do nothing. Disk errors are not reported: a store gives up quietly
 * and a read gives what it could get, possibly an empty string.
 */
#include "terminal/scrollback.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "workspace/paths.hpp"

namespace orvane::terminal {

namespace fs = std::filesystem;

namespace {

bool write_private(const fs::path& path, std::string_view bytes) {
  // O_NOFOLLOW makes the open fail when the path itself is a symbolic link. The 0600 here applies
  // only to a newly created file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);  // a file that was there before keeps no wider mode
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok = false;
  }
  // close stands first so that the descriptor is released after a failed write too.
  return ::close(fd) == 0 && ok;
}

// Creates the folder (and its parents) when missing, and makes it the user's alone.
bool private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat, not stat, so a symbolic link in the folder's place is refused; mkdir's EEXIST does not
  // tell what is there.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 0777) != 0700) ::chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace

// Drops whole chunks from the front, so less than the cap may remain: with a cap of 100, chunks of
// 60, 30 and 20 shrink to 50. A single chunk above the cap leaves nothing.
void Scrollback::push(std::string chunk) {
  total_ += chunk.size();
  chunks_.push_back(std::move(chunk));
  while (total_ > kScrollbackCap && !chunks_.empty()) {
    total_ -= chunks_.front().size();
    chunks_.pop_front();
  }
}

// Cut first, so that the cap drops old text piece by piece and not all at once.
void Scrollback::push_pieces(std::string_view text) {
  for (auto piece : split_on_characters(text, kReplayPiece)) push(std::string(piece));
}

std::string Scrollback::joined() const {
  std::string all;
  all.reserve(total_);
  for (const auto& c : chunks_) all += c;
  return all;
}

// The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> split_on_characters(std::string_view text, std::size_t max) {
  std::vector<std::string_view> pieces;
  // A UTF-8 character takes up to 4 bytes, so a smaller limit could not hold every one whole.
  if (max < 4) max = 4;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + max);
    // Back off over continuation bytes to the start of the character that would be cut.
    if (end < text.size()) {
      // With max 4, "aaa€" (6 bytes) would be cut at byte 4, inside the euro sign; the cut moves
      // back to 3 and gives "aaa" and "€".
      std::size_t cut = end;
      while (cut > start && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      // If only continuation bytes lie between, the cut stays at the limit so that the loop still
      // advances.
      if (cut > start) end = cut;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

std::optional<fs::path> snapshot_path(const fs::path& data_dir, std::string_view id) {
  if (id.empty() || data_dir.empty()) return std::nullopt;
  // Without dots and slashes an id such as "../x" cannot name a file outside the snapshot folder.
  for (char c : id) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    if (!ok) return std::nullopt;
  }
  return data_dir / "terminal-snapshots" / (std::string(id) + ".ansi");
}

void store_snapshot(const fs::path& data_dir, std::string_view id, std::string_view bytes) {
  auto path = snapshot_path(data_dir, id);
  if (!path || !private_folder(path->parent_path())) return;
  // Written beside the target and then renamed over it, so a reader finds the old snapshot or the
  // new one, not half of one. If this write fails, the old snapshot stays.
  fs::path tmp = *path;
  tmp += ".tmp";
  if (!write_private(tmp, bytes)) return;
  if (::rename(tmp.c_str(), path->c_str()) != 0) {
    write_private(*path, bytes);
    ::unlink(tmp.c_str());
  }
}

void remove_snapshot(const fs::path& data_dir, std::string_view id) {
  if (auto path = snapshot_path(data_dir, id)) ::unlink(path->c_str());
}

std::string read_replay(const fs::path& data_dir, std::string_view id) {
  auto path = snapshot_path(data_dir, id);
  if (!path) return {};
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Only the last kScrollbackCap bytes are read, in line with the cap in memory.
    off_t from = st.st_size > static_cast<off_t>(kScrollbackCap) ? st.st_size - static_cast<off_t>(kScrollbackCap) : 0;
    bytes.resize(kScrollbackCap);
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, from + static_cast<off_t>(got));
      if (n > 0)
        got += static_cast<std::size_t>(n);
      else if (n == 0 || errno != EINTR)
        break;
    }
    bytes.resize(got);
  }
  ::close(fd);
  // The tail may begin in the middle of a character, so the bytes need not be valid UTF-8 as they
  // stand.
  return workspace::utf8_lossy(bytes);
}

}  // namespace orvane::terminal
