/*
 * Derives the paths of one workspace database from its root and handles the files around it, with
 * no state kept in memory between calls. A mirror write sits between begin_db_write and
 * finish_db_write, so a marker still on disk means the write did not reach its end.
 * recover_interrupted_write acts on such a marker by moving the database aside through
 * quarantine_db_artifacts, which also prunes older quarantines. Failing to place a marker throws;
 * later clean-up failures are returned as text or ignored.
 */
#include "graph_db/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "lib/context.hpp"
#include "lib/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::graph {

namespace fs = std::filesystem;

namespace {

// The file name as UTF-8 text, or nothing.
std::optional<std::string> utf8_name(const fs::path& path) {
  auto name = path.filename().string();
  if (name.empty() || !workspace::utf8_valid(name)) return std::nullopt;
  return name;
}

fs::path sibling(const fs::path& db_path, const std::string& name) { return db_path.parent_path() / name; }

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The number after "<name>.corrupt-" when the rest is an unsigned decimal (an optional "+").
std::optional<std::uint64_t> quarantine_number(std::string_view entry, std::string_view prefix) {
  if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
  auto rest = entry.substr(prefix.size());
  // std::from_chars accepts no plus sign, so one is dropped here first.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // Both checks are needed: ec catches a missing number or one above 64 bits, and the end check
  // refuses trailing text such as "12ab" or "100.wal", so companions are not counted as
  // quarantines.
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return n;
}

}  // namespace

std::uint64_t unix_seconds() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return secs.count() < 0 ? 0 : static_cast<std::uint64_t>(secs.count());
}

std::string fnv1a64_hex(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // Bytes are taken unsigned, since a negative char would sign-extend and flip the upper bits of
  // the hash. The multiplication wraps modulo 2^64, as FNV-1a requires.
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  // Sixteen digits and the terminating NUL. The zero padding keeps every name the same length.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

fs::path resolve_db_path(std::string_view root) {
  fs::path base;
  try {
    base = app_data_dir(ORVANE_BUNDLE_ID);
  } catch (const std::exception&) {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  fs::path folder = base / "graph-db";
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link named graph-db is left alone even
  // when it points to a regular file.
  if (fs::is_regular_file(fs::symlink_status(folder, ec))) fs::remove(folder, ec);
  return folder / fnv1a64_hex(root);
}

std::string path_text(const fs::path& path) { return workspace::utf8_lossy(path.native()); }

fs::path write_marker_path(const fs::path& db_path) {
  fs::path parent = db_path.has_parent_path() ? db_path.parent_path() : fs::path(".");
  return parent / (utf8_name(db_path).value_or("graph-db") + ".write-in-progress");
}

fs::path begin_db_write(const fs::path& db_path, std::string_view operation) {
  fs::path marker = write_marker_path(db_path);
  // Written whole beside the marker and renamed over it: a kill while it is written leaves no
  // marker rather than an empty one (which would read as an interrupted native write).
  fs::path part = marker;
  // += extends the file name itself, where / would start a new path component. The part file stays
  // in the marker's folder, so the rename never crosses file systems.
  part += ".part";
  std::string content = "operation=" + std::string(operation) + "\nstartedAt=" + std::to_string(unix_seconds()) + "\n";
  // O_TRUNC lets a part file left by an earlier kill be reused instead of blocking the write.
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("graph db write marker failed: " + os_error_text(errno));
  ssize_t written = ::write(fd, content.data(), content.size());
  // errno is saved after each call because close and the removal below may overwrite it before the
  // message is built.
  int write_errno = errno;
  // A short write skips the sync and leaves rc at 0; the size check below reports it.
  int rc = written == static_cast<ssize_t>(content.size()) ? ::fsync(fd) : 0;
  int sync_errno = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(content.size())) {
    remove_quietly(part);
    // A short write sets no errno, so EIO stands in for it.
    throw std::runtime_error("graph db write marker failed: " + os_error_text(written < 0 ? write_errno : EIO));
  }
  if (rc != 0) {
    remove_quietly(part);
    throw std::runtime_error("graph db write marker sync failed: " + os_error_text(sync_errno));
  }
  if (::rename(part.c_str(), marker.c_str()) != 0) {
    int rename_errno = errno;
    remove_quietly(part);
    throw std::runtime_error("graph db write marker failed: " + os_error_text(rename_errno));
  }
  return marker;
}

std::optional<std::string> finish_db_write(const fs::path& marker) {
  // The cleanup failure is returned instead of thrown, leaving the caller to decide whether it
  // matters once the write itself is done.
  if (::unlink(marker.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return "graph db write marker cleanup failed: " + os_error_text(errno);
}

std::optional<std::string> interrupted_write_operation(const fs::path& db_path) {
  fs::path marker = write_marker_path(db_path);
  int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  // n is negative when reading failed, for example when the marker path is a directory, which
  // opens read-only but cannot be read.
  if (n < 0 || !workspace::utf8_valid(text)) return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    auto line = rest.substr(0, end);
    // A last line without a newline gives npos: substr above has then taken the whole remainder,
    // and emptying rest ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view key = "operation=";
    if (line.substr(0, key.size()) == key) {
      auto operation = line.substr(key.size());
      // The first operation line decides: an empty one ends the search even if a later line names
      // an operation.
      if (operation.empty()) return std::nullopt;
      return std::string(operation);
    }
  }
  return std::nullopt;
}

std::optional<std::string> recover_interrupted_write(const fs::path& db_path) {
  fs::path marker = write_marker_path(db_path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(marker, ec))) return std::nullopt;
  // The marker goes last, so a kill during the quarantine leaves it in place and the next call
  // tries again. It is deleted even when nothing could be moved, and the caller gets nothing in
  // that case just as when there was no marker.
  auto moved = quarantine_db_artifacts(db_path);
  remove_quietly(marker);
  return moved;
}

std::optional<std::string> quarantine_db_artifacts(const fs::path& db_path) {
  auto name = utf8_name(db_path);
  if (!name || !db_path.has_parent_path()) return std::nullopt;
  const fs::path parent = db_path.parent_path();
  // A quarantine earlier in the same second keeps its name: this one takes the next free second.
  std::uint64_t secs = unix_seconds();
  std::error_code ec;
  while (fs::exists(fs::symlink_status(parent / (*name + ".corrupt-" + std::to_string(secs)), ec))) ++secs;
  const std::string target_name = *name + ".corrupt-" + std::to_string(secs);
  const fs::path target = parent / target_name;
  // A directory at the database path is deleted with its contents, not quarantined. The rename
  // below then finds nothing to move and the function returns nothing.
  if (fs::is_directory(fs::symlink_status(db_path, ec))) fs::remove_all(db_path, ec);
  bool moved = ::rename(db_path.c_str(), target.c_str()) == 0;
  if (moved) {
    // The companions follow only a database that moved, under its new name, so that log and shadow
    // stay paired with it. Either may be absent, so the result of the rename is ignored.
    for (const char* side : {".wal", ".shadow"}) {
      ::rename(sibling(db_path, *name + side).c_str(), (parent / (target_name + side)).c_str());
    }
  }
  remove_quietly(sibling(db_path, *name + ".lock"));
  remove_quietly(sibling(db_path, *name + ".tmp"));
  // Without a new quarantine nothing is pruned, so repeated calls cannot eat up the older copies.
  if (!moved) return std::nullopt;

  const std::string prefix = *name + ".corrupt-";
  std::vector<std::uint64_t> numbers;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    if (auto n = quarantine_number(it->path().filename().native(), prefix)) numbers.push_back(*n);
  }
  // Sorted as numbers, since as text "1000" would come before "999".
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());  // "+7" and "7"
  if (numbers.size() > 3) {
    // Written as i + 3 < size to avoid unsigned underflow. With 100, 200, 300, 400 and a current
    // time, i takes 0 and 1, so 100 and 200 go.
    for (std::size_t i = 0; i + 3 < numbers.size(); ++i) {
      const std::string old = prefix + std::to_string(numbers[i]);
      for (const char* side : {"", ".wal", ".shadow"}) remove_quietly(parent / (old + side));
    }
  }
  return path_text(target);
}

bool is_transient_open_error(std::string_view text, const fs::path& db_path) {
  std::string message(text);
  // The path (and any form of it the engine prints) says nothing about the failure.
  std::vector<std::string> paths = {db_path.native(), db_path.parent_path().native()};
  std::error_code ec;
  auto absolute = fs::absolute(db_path, ec);
  if (!ec) {
    paths.push_back(absolute.native());
    paths.push_back(absolute.parent_path().native());
    // weakly_canonical also works when the file does not exist yet, and covers messages in which
    // symbolic links are already resolved.
    auto canonical = fs::weakly_canonical(absolute, ec);
    if (!ec) paths.push_back(canonical.native()), paths.push_back(canonical.parent_path().native());
  }
  // Longest first: removing the parent folder before the full path would break up the full path
  // and leave its file name behind in the text.
  std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& p : paths) {
    // An empty string matches at every position and would loop forever; "/" would strip every
    // slash from the message.
    if (p.empty() || p == "/") continue;
    for (auto at = message.find(p); at != std::string::npos; at = message.find(p, at)) message.erase(at, p.size());
  }
  // Lowered only after the paths are gone, because they are matched in their original case. Only
  // ASCII letters change, so the locale plays no part and UTF-8 bytes stay intact.
  std::transform(message.begin(), message.end(), message.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  static constexpr std::string_view kPhrases[] = {"lock",     "another process",         "in use",      "busy",
                                                   "permission", "denied",               "no space",    "temporarily unavailable",
                                                   "would block", "timed out",           "timeout"};
  // Phrases match anywhere, even inside a word: "lock" also accepts "locked".
  return std::any_of(std::begin(kPhrases), std::end(kPhrases),
                     [&](std::string_view phrase) { return message.find(phrase) != std::string::npos; });
}

}  // namespace orvane::graph
