#include "workspace/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "workspace/atomic_write.hpp"
#include "workspace/base64.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

[[noreturn]] void fail(std::string message) { throw std::runtime_error(std::move(message)); }

// Renames `from` onto `to` unless something, even a dangling link, stands at `to` by then: the
// existence test before it and the move are one step where the file system allows.
void rename_no_replace(const std::string& from, const std::string& to, const std::string& to_as_received) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EEXIST) fail("target already exists: " + to_as_received);
  if (error != EINVAL && error != ENOSYS) throw OsError(error);
  if (::rename(from.c_str(), to.c_str()) != 0) throw OsError(errno);
}

void create_parents(const std::string& path) {
  if (auto parent = parent_of(path)) create_dir_all(*parent);
}

// Removes the folder `name` below the open folder `parent` with everything inside, links not
// followed. Entries that vanish meanwhile are no error; the first other failure ends the removal.
void remove_tree_at(int parent, const char* name) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return;
    if (error == ENOTDIR || error == ELOOP) {
      if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) throw OsError(errno);
      return;
    }
    throw OsError(error);
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    throw OsError(error);
  }
  try {
    std::vector<std::string> folders;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view n = entry->d_name;
      if (n == "." || n == "..") continue;
      unsigned char type = entry->d_type;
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
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) throw OsError(errno);
}

}  // namespace

std::string read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw OsError(errno);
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
        out.resize(at);
        if (error == EINTR) continue;
        ::close(fd);
        throw OsError(error);
      }
      out.resize(at + static_cast<std::size_t>(n));
      if (n == 0) break;
      continue;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      throw OsError(error);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

nlohmann::json note_read(const std::string& root, const std::string& rel) {
  const std::string path = resolve_entry(root, rel);
  std::string markdown = read_whole_file(path);
  if (!utf8_valid(markdown)) fail("stream did not contain valid UTF-8");
  nlohmann::json sidecar = nullptr;
  try {
    std::string text = read_whole_file(sidecar_for(path));
    if (utf8_valid(text)) sidecar = std::move(text);
  } catch (const OsError&) {
  }
  return nlohmann::json{{"markdown", std::move(markdown)}, {"sidecar", std::move(sidecar)}};
}

void note_write(const std::string& root, const std::string& rel, const std::string& markdown,
                const std::string& sidecar) {
  const std::string path = resolve_entry(root, rel);
  atomic_write(path, markdown);
  atomic_write(sidecar_for(path), sidecar);
}

void note_create(const std::string& root, const std::string& rel, const std::string& markdown,
                 const std::string& sidecar) {
  const std::string path = resolve_entry(root, rel);
  if (entry_exists(path)) fail("note already exists: " + rel);
  atomic_write(path, markdown);
  atomic_write(sidecar_for(path), sidecar);
}

void note_delete(const std::string& root, const std::string& rel) {
  const std::string path = resolve_entry(root, rel);
  if (entry_exists(path) && ::unlink(path.c_str()) != 0) throw OsError(errno);
  const std::string sidecar = sidecar_for(path);
  if (entry_exists(sidecar)) (void)::unlink(sidecar.c_str());
}

void note_rename(const std::string& root, const std::string& from, const std::string& to) {
  // The note moves as a file does; its sidecar follows when it has one.
  file_rename(root, from, to);
  const std::string sidecar = sidecar_for(resolve_entry(root, from));
  if (entry_exists(sidecar)) (void)::rename(sidecar.c_str(), sidecar_for(resolve_entry(root, to)).c_str());
}

std::string file_read(const std::string& root, const std::string& rel) {
  return base64_encode(read_whole_file(resolve_entry(root, rel)));
}

void file_write(const std::string& root, const std::string& rel, const std::string& base64) {
  const std::string path = resolve_entry(root, rel);
  create_parents(path);
  replace_file(path, base64_decode(base64));
}

void file_delete(const std::string& root, const std::string& rel) {
  const std::string path = resolve_entry(root, rel);
  if (!entry_exists(path)) return;
  if (::unlink(path.c_str()) != 0) throw OsError(errno);
}

void file_rename(const std::string& root, const std::string& from, const std::string& to) {
  const std::string source = resolve_entry(root, from);
  const std::string target = resolve_entry(root, to);
  if (entry_exists(target)) fail("target already exists: " + to);
  create_parents(target);
  rename_no_replace(source, target, to);
}

void folder_create(const std::string& root, const std::string& rel) { create_dir_all(resolve(root, rel)); }

void folder_delete(const std::string& root, const std::string& rel) {
  const std::string path = resolve_entry(root, rel);
  if (!is_directory(path)) fail("not a directory: " + rel);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link to a folder: the link goes, the folder it points to stays.
    if (::unlink(path.c_str()) != 0) throw OsError(errno);
    return;
  }
  remove_tree_at(AT_FDCWD, path.c_str());
}

void folder_rename(const std::string& root, const std::string& from, const std::string& to) {
  const std::string source = resolve_entry(root, from);
  const std::string target = resolve_entry(root, to);
  if (!is_directory(source)) fail("not a directory: " + from);
  if (entry_exists(target)) fail("target already exists: " + to);
  create_parents(target);
  rename_no_replace(source, target, to);
}

}  // namespace orvane::workspace
