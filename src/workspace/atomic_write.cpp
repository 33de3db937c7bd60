#include "workspace/atomic_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "workspace/listing.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

constexpr std::size_t kSuffixDigits = 16;
constexpr std::string_view kTempEnd = ".tmp";
// A leftover temporary file older than this belongs to a write that will never finish.
constexpr std::time_t kStaleAfterSeconds = 60;

std::mutex g_source_mutex;
std::function<std::string()> g_source;

std::string random_suffix() {
  {
    std::lock_guard lock(g_source_mutex);
    if (g_source) return g_source();
  }
  thread_local std::mt19937_64 engine([] {
    std::random_device device;
    std::uint64_t seed = (std::uint64_t(device()) << 32) ^ device();
    seed ^= std::uint64_t(::getpid()) << 16;
    seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed;
  }());
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t v = engine();
  std::string out(kSuffixDigits, '0');
  for (std::size_t i = kSuffixDigits; i-- > 0; v >>= 4) out[i] = kHex[v & 15];
  return out;
}

// The part of the target's name that its temporary names begin with: the whole name, shortened
// when name and suffix together would exceed the system's limit.
std::string_view temp_stem(std::string_view name, std::size_t suffix_size) {
  constexpr std::size_t kNameMax = NAME_MAX;
  if (name.size() + suffix_size > kNameMax) name = name.substr(0, kNameMax > suffix_size ? kNameMax - suffix_size : 0);
  return name;
}

// "<name>.<suffix>.tmp", the name shortened when the whole would exceed the system's limit.
std::string temp_name(std::string_view name) {
  std::string suffix = "." + random_suffix() + std::string(kTempEnd);
  return std::string(temp_stem(name, suffix.size())) + suffix;
}

// Removes the temporary files of `target` that are older than a minute. Failures are ignored:
// the write goes on.
void remove_stale_temps(const Place& target, std::string_view name) {
  const std::string_view stem = temp_stem(name, 1 + kSuffixDigits + kTempEnd.size());
  try {
    Fd folder = target.open_folder();
    DIR* dir = ::fdopendir(folder.get());
    if (!dir) return;
    folder.release();
    const std::time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
      std::string_view n = entry->d_name;
      if (n.size() != stem.size() + 1 + kSuffixDigits + kTempEnd.size() || !n.starts_with(stem) ||
          !is_write_temp_name(n))
        continue;
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      if (now - st.st_mtim.tv_sec > kStaleAfterSeconds) (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  } catch (const OsError&) {
  }
}

// A rename replaces a file whenever its folder may be written, whatever the file's own
// permissions. The file is opened for writing first (nothing truncated, closed at once), so that
// a file the caller may not write (read-only for this user, on a read-only mount, immutable, a
// running program) is refused with the system's own error, as writing it in place would be. A
// file that is gone by now, or has been swapped for a link, is no longer there to protect.
void refuse_unwritable(const Place& target) {
  int fd = ::openat(target.dir, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != ENOENT && errno != ELOOP) throw OsError(errno);
}

// One folder's leftover temporary files, then its subfolders' (never through a link; ignored
// folders left out but for the workspace's own ".orvane", which the front end writes through this
// service too). Takes `folder` over.
std::size_t sweep_folder(int folder, std::time_t cutoff, int depth) {
  DIR* dir = ::fdopendir(folder);
  if (!dir) {
    ::close(folder);
    return 0;
  }
  std::size_t removed = 0;
  std::vector<std::string> subfolders;
  const uid_t me = ::geteuid();
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view n = entry->d_name;
    if (n == "." || n == "..") continue;
    const bool temp = is_write_temp_name(n);
    if (!temp && entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < 128 && (n == ".orvane" || !is_ignored_dir_name(n))) subfolders.emplace_back(n);
    } else if (temp && S_ISREG(st.st_mode) && st.st_uid == me && st.st_mtim.tv_sec < cutoff &&
               ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  for (const auto& name : subfolders) {
    int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removed += sweep_folder(sub, cutoff, depth + 1);
  }
  ::closedir(dir);
  return removed;
}

void write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void testing::set_temp_suffix_source(std::function<std::string()> source) {
  std::lock_guard lock(g_source_mutex);
  g_source = std::move(source);
}

bool is_write_temp_name(std::string_view name) {
  constexpr std::size_t kTail = 1 + kSuffixDigits + kTempEnd.size();
  if (name.size() <= kTail || !name.ends_with(kTempEnd) || name[name.size() - kTail] != '.') return false;
  for (char c : name.substr(name.size() - kTail + 1, kSuffixDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void replace_file(const std::string& path, std::string_view bytes) {
  replace_at(Place{AT_FDCWD, path, nullptr}, bytes);
}

void replace_at(const Place& target, std::string_view bytes) {
  const std::string name(file_name_of(target.name));

  struct stat existing;
  const bool keep_mode =
      ::fstatat(target.dir, target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
  if (keep_mode) refuse_unwritable(target);
  remove_stale_temps(target, name);

  Place temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target.beside(temp_name(name));
    fd = ::openat(temp.dir, temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw OsError(errno);
  }
  if (fd < 0) throw OsError(EEXIST);

  try {
    write_all(fd, bytes);
    if (keep_mode) (void)::fchmod(fd, existing.st_mode & 07777);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) throw OsError(errno);
    if (::renameat(temp.dir, temp.name.c_str(), target.dir, target.name.c_str()) != 0) throw OsError(errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(temp.dir, temp.name.c_str(), 0);
    throw;
  }
}

std::size_t remove_leftover_temps(const std::string& root, std::chrono::seconds older_than) {
  int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  return sweep_folder(folder, ::time(nullptr) - static_cast<std::time_t>(older_than.count()), 0);
}

void atomic_write(const std::string& path, std::string_view bytes) {
  if (auto parent = parent_of(path)) create_dir_all(*parent);
  replace_file(path, bytes);
}

}  // namespace orvane::workspace
