#include "workspace/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <random>

#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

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
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[i] = kHex[v & 15];
  return out;
}

// "<name>.<suffix>.tmp", the name shortened when the whole would exceed the system's limit.
std::string temp_name(std::string_view name) {
  std::string suffix = "." + random_suffix() + ".tmp";
  constexpr std::size_t kNameMax = NAME_MAX;
  if (name.size() + suffix.size() > kNameMax) name = name.substr(0, kNameMax > suffix.size() ? kNameMax - suffix.size() : 0);
  return std::string(name) + suffix;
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

void replace_file(const std::string& path, std::string_view bytes) {
  const std::string name(file_name_of(path));
  const std::string folder = parent_of(path).value_or(std::string());

  struct stat existing;
  const bool keep_mode = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = join(folder, temp_name(name));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw OsError(errno);
  }
  if (fd < 0) throw OsError(EEXIST);

  try {
    write_all(fd, bytes);
    if (keep_mode) (void)::fchmod(fd, existing.st_mode & 07777);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) throw OsError(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) throw OsError(errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
}

void atomic_write(const std::string& path, std::string_view bytes) {
  if (auto parent = parent_of(path)) create_dir_all(*parent);
  replace_file(path, bytes);
}

}  // namespace orvane::workspace
