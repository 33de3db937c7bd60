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

void atomic_write(const std::string& path, std::string_view bytes) {
  if (auto parent = parent_of(path)) create_dir_all(*parent);
  replace_file(path, bytes);
}

}  // namespace orvane::workspace
