/*
 * Reads, writes, renames and deletes notes, files and folders below a workspace root. The
 * operations on a root first run the relative path through a resolve call kept only for what it
 * throws, then build a tree under the caller's link rule and act on a folder descriptor plus a
 * name with the *at system calls. A note is a markdown file with a sidecar: the markdown decides
 * success, and trouble with the sidecar is tolerated on reading, deleting and renaming, but not on
 * writing. Failures are thrown, either as OsError with the errno or as a runtime_error with a
 * message.
 */
#include "workspace/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "workspace/atomic_write.hpp"
#include "workspace/base64.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"
#include "workspace/tree.hpp"

namespace orvane::workspace {

namespace {

[[noreturn]] void fail(std::string message) { throw std::runtime_error(std::move(message)); }

// Renames `from` onto `to` unless something, even a dangling link, stands at `to` by then: the
// existence test before it and the move are one step where the file system allows.
void rename_no_replace(const Place& from, const Place& to, const std::string& to_as_received) {
  if (::renameat2(from.dir, from.name.c_str(), to.dir, to.name.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EEXIST) fail("target already exists: " + to_as_received);
  // These two codes can mean that the file system or the kernel lacks the no-replace flag, so a
  // plain rename is tried. That one replaces an existing file, which is why callers test the
  // target first. If EINVAL had another cause, such as moving a folder into itself, the second
  // call fails too and its error is thrown.
  if (error != EINVAL && error != ENOSYS) throw OsError(error);
  if (::renameat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) != 0) throw OsError(errno);
}

// With no flags, unlinkat removes a file or the link itself and refuses a directory.
void remove_at(const Place& place) {
  if (::unlinkat(place.dir, place.name.c_str(), 0) != 0) throw OsError(errno);
}

// Declared ahead because read_entry uses it; the definition is in the reopened unnamed namespace
// below.
std::string read_all(const Fd& fd);

std::string read_entry(const Tree& tree, std::string_view rel) { return read_all(tree.open(rel, O_RDONLY | O_NOCTTY)); }

// Removes the folder `name` below the open folder `parent` with everything inside, links not
// followed. Entries that vanish meanwhile are no error; the first other failure ends the removal.
void remove_tree_at(int parent, const char* name) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return;
    // The name is a link or not a folder at all, so the entry itself is unlinked and nothing
    // behind it is touched.
    if (error == ENOTDIR || error == ELOOP) {
      if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) throw OsError(errno);
      return;
    }
    throw OsError(error);
  }
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close,
  // with errno saved first because close may change it.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    throw OsError(error);
  }
  try {
    // Subfolders are only noted while the listing is read and are emptied afterwards. Each level
    // keeps its descriptor open during the recursion, so a tree ten folders deep holds about ten.
    std::vector<std::string> folders;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared again after each entry because a tolerated ENOENT would otherwise look like a failed
    // listing.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view n = entry->d_name;
      if (n == "." || n == "..") continue;
      unsigned char type = entry->d_type;
      // Some file systems do not report a type. DT_REG here just means "unlink it"; if the stat
      // fails, the type stays unknown and the entry takes the same path, where having vanished is
      // no error.
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      if (type == DT_DIR) {
        folders.emplace_back(n);
      } else if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) {
        throw OsError(errno);
      }
      errno = 0;
    }
    if (errno != 0) throw OsError(errno);
    for (const auto& folder : folders) remove_tree_at(fd, folder.c_str());
  } catch (...) {
    ::closedir(dir);
    throw;
  }
  ::closedir(dir);
  // This succeeds only on an empty folder, so an entry added since the listing makes the removal
  // fail instead of being lost.
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) throw OsError(errno);
}

}  // namespace

namespace {

// Reads to the end of the file whatever size fstat gave, since that size only sets the first
// reservation. At the top of each round `out` holds exactly the bytes read so far. A 100000-byte
// file is normally read straight into the string, and the read that finds the end then goes
// through the stack buffer, so the string need not grow for it.
std::string read_all(const Fd& file) {
  const int fd = file.get();
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    if (out.capacity() - out.size() >= sizeof buffer) {
      // Read straight into the string's spare room.
      std::size_t at = out.size();
      out.resize(out.capacity());
      ssize_t n = ::read(fd, out.data() + at, out.size() - at);
      if (n < 0) {
        int error = errno;
        // The string was stretched over its spare room, so it must shrink back before a retry or a
        // throw; otherwise filler bytes would count as content.
        out.resize(at);
        if (error == EINTR) continue;
        throw OsError(error);
      }
      out.resize(at + static_cast<std::size_t>(n));
      if (n == 0) break;
      continue;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

// Opens the path as given, with no root and no link rule applied.
std::string read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw OsError(errno);
  return read_all(Fd(fd));
}

nlohmann::json note_read(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  const auto tree = make_tree(root, links);
  std::string markdown = read_entry(*tree, rel);
  // The text goes into a JSON string, which the library refuses to serialize when it is not UTF-8.
  // A sidecar that is not UTF-8, or fails to read with OsError, is answered as null instead.
  if (!utf8_valid(markdown)) fail("stream did not contain valid UTF-8");
  nlohmann::json sidecar = nullptr;
  try {
    std::string text = read_entry(*tree, sidecar_for(rel));
    if (utf8_valid(text)) sidecar = std::move(text);
  } catch (const OsError&) {
  }
  return nlohmann::json{{"markdown", std::move(markdown)}, {"sidecar", std::move(sidecar)}};
}

namespace {

// Two separate replacements, markdown first: if the second throws, the new markdown is already in
// place.
void write_note(const Tree& tree, const std::string& rel, const std::string& markdown, const std::string& sidecar) {
  replace_at(tree.place(rel, true), markdown);
  const std::string side = sidecar_for(rel);
  replace_at(tree.place(side, true), sidecar);
}

}  // namespace

void note_write(const std::string& root, const std::string& rel, const std::string& markdown,
                const std::string& sidecar, Links links) {
  (void)resolve_entry(root, rel);
  write_note(*make_tree(root, links), rel, markdown, sidecar);
}

void note_create(const std::string& root, const std::string& rel, const std::string& markdown,
                 const std::string& sidecar, Links links) {
  (void)resolve_entry(root, rel);
  const auto tree = make_tree(root, links);
  // write_note replaces what it finds, so this test is what keeps an existing note from being
  // overwritten.
  if (tree->exists(rel)) fail("note already exists: " + rel);
  write_note(*tree, rel, markdown, sidecar);
}

void note_delete(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  const auto tree = make_tree(root, links);
  // A missing note is no error, and its sidecar is still looked for and removed.
  if (tree->exists(rel)) remove_at(tree->place(rel));
  const std::string sidecar = sidecar_for(rel);
  try {
    if (tree->exists(sidecar)) remove_at(tree->place(sidecar));
  } catch (const std::runtime_error&) {
  }
}

// If file_rename throws, for instance because the target exists, the sidecar stays where it was.
// The sidecar's own move is a plain rename that replaces one already at the new name, and its
// failure leaves the note's rename standing.
void note_rename(const std::string& root, const std::string& from, const std::string& to, Links links) {
  // The note moves as a file does; its sidecar follows when it has one.
  file_rename(root, from, to, links);
  const auto tree = make_tree(root, links);
  const std::string sidecar = sidecar_for(from);
  try {
    if (tree->exists(sidecar)) {
      Place source = tree->place(sidecar);
      Place target = tree->place(sidecar_for(to));
      (void)::renameat(source.dir, source.name.c_str(), target.dir, target.name.c_str());
    }
  } catch (const std::runtime_error&) {
  }
}

std::string file_read(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  return base64_encode(read_entry(*make_tree(root, links), rel));
}

FileReader file_open(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  Fd fd = make_tree(root, links)->open(rel, O_RDONLY | O_NOCTTY);
  struct stat st;
  // The open descriptor is examined, not the path, so the checks and the later reads concern the
  // same file. Ranges need a regular file, whose size is meaningful and which can be read at an
  // offset.
  if (::fstat(fd.get(), &st) != 0) throw OsError(errno);
  if (S_ISDIR(st.st_mode)) throw OsError(EISDIR);
  if (!S_ISREG(st.st_mode)) throw OsError(EINVAL);
  return FileReader(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

std::string FileReader::read(std::uint64_t offset, std::uint64_t length) const {
  std::string out;
  if (offset >= size_ || length == 0) return out;
  // The test above keeps size_ - offset from wrapping below zero. With a size of 10, offset 8 and
  // length 5 give 2 bytes.
  out.resize(static_cast<std::size_t>(std::min(length, size_ - offset)));
  std::size_t done = 0;
  while (done < out.size()) {
    // pread leaves the descriptor's position alone, so ranges can be read in any order; it may
    // return less than asked, hence the loop.
    ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    if (n == 0) break;  // the file was cut short meanwhile
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

void file_write(const std::string& root, const std::string& rel, const std::string& base64, Links links) {
  (void)resolve_entry(root, rel);
  const Place target = make_tree(root, links)->place(rel, true);
  // The text is decoded before replace_at is entered, so invalid base64 throws with the old
  // content untouched.
  replace_at(target, base64_decode(base64));
}

void file_delete(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  const auto tree = make_tree(root, links);
  if (!tree->exists(rel)) return;
  remove_at(tree->place(rel));
}

void file_rename(const std::string& root, const std::string& from, const std::string& to, Links links) {
  (void)resolve_entry(root, from);
  (void)resolve_entry(root, to);
  const auto tree = make_tree(root, links);
  // This refuses a taken name before the target place is prepared; rename_no_replace repeats the
  // refusal, with the same message, for a name taken in between.
  if (tree->exists(to)) fail("target already exists: " + to);
  const Place target = tree->place(to, true);
  rename_no_replace(tree->place(from), target, to);
}

void folder_create(const std::string& root, const std::string& rel, Links links) {
  (void)resolve(root, rel);
  make_tree(root, links)->create_folders(rel);
}

void folder_delete(const std::string& root, const std::string& rel, Links links) {
  (void)resolve_entry(root, rel);
  const auto tree = make_tree(root, links);
  if (!tree->is_directory(rel)) fail("not a directory: " + rel);
  const Place place = tree->place(rel);
  struct stat st;
  // is_directory may have accepted a link to a folder, so the entry itself is looked at. If this
  // stat fails, remove_tree_at decides, and there a vanished folder is no error.
  if (::fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    // A link to a folder: the link goes, the folder it points to stays.
    remove_at(place);
    return;
  }
  remove_tree_at(place.dir, place.name.c_str());
}

void folder_rename(const std::string& root, const std::string& from, const std::string& to, Links links) {
  (void)resolve_entry(root, from);
  (void)resolve_entry(root, to);
  const auto tree = make_tree(root, links);
  if (!tree->is_directory(from)) fail("not a directory: " + from);
  if (tree->exists(to)) fail("target already exists: " + to);
  const Place target = tree->place(to, true);
  rename_no_replace(tree->place(from), target, to);
}

}  // namespace orvane::workspace
