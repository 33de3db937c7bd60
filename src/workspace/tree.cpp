#include "workspace/tree.hpp"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::atomic<bool> g_have_openat2{true};  // cleared once the kernel answers that it has none
std::atomic<bool> g_walk_forced{false};

// `rel` as a path for the *at() calls: "." for the root itself.
std::string at_path(std::string_view rel) {
  std::string path;
  for (std::string_view part : rel_components(rel)) {
    if (!path.empty()) path += '/';
    path.append(part);
  }
  return path.empty() ? std::string(".") : path;
}

// openat2 beneath `dir`: the descriptor, or -1 with errno (ENOSYS when the kernel has none).
int open_beneath_dir(int dir, const std::string& path, int flags, std::uint64_t resolve) {
  if (g_walk_forced || !g_have_openat2) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = resolve | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for another try.
    if ((errno == EAGAIN || errno == EINTR) && attempt < 8) continue;
    if (errno == ENOSYS) g_have_openat2 = false;
    return -1;
  }
}

std::string read_link(int link_fd) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlinkat(link_fd, "", buffer, sizeof buffer);
  if (n < 0) throw OsError(errno);
  if (static_cast<std::size_t>(n) == sizeof buffer) throw OsError(ENAMETOOLONG);
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool is_link(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
}

// Every link followed: the paths are the root joined with the relative path, as given.
class FollowTree final : public Tree {
 public:
  explicit FollowTree(std::string root) : root_(std::move(root)) {}

  Fd open(std::string_view rel, int flags) const override {
    int fd = ::open(path(rel).c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw OsError(errno);
    return Fd(fd);
  }

  std::optional<struct stat> stat(std::string_view rel) const override {
    struct stat st;
    if (::stat(path(rel).c_str(), &st) != 0) return std::nullopt;
    return st;
  }

  Place place(std::string_view rel, bool make_parents) const override {
    std::string at = path(rel);
    if (make_parents) {
      if (auto parent = parent_of(at)) create_dir_all(*parent);
    }
    return Place{AT_FDCWD, std::move(at), nullptr};
  }

  void create_folders(std::string_view rel) const override { create_dir_all(path(rel)); }

 private:
  std::string path(std::string_view rel) const { return join(root_, rel); }

  std::string root_;
};

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Place Place::beside(std::string_view other) const {
  return Place{dir, join(parent_of(name).value_or(std::string()), other), held};
}

Fd Place::open_folder() const {
  auto folder = parent_of(name);
  const std::string path = folder && !folder->empty() ? *folder : ".";
  int fd = ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError(errno);
  return Fd(fd);
}

bool Tree::is_directory(std::string_view rel) const {
  auto st = stat(rel);
  return st && S_ISDIR(st->st_mode);
}

std::unique_ptr<Tree> make_tree(const std::string& root, Links links) {
  if (links == Links::StayInside) return std::make_unique<InsideTree>(root);
  return std::make_unique<FollowTree>(root);
}

InsideTree::InsideTree(std::string root) : path_(std::move(root)) {
  check_no_nul(path_);
  int fd = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError(errno);
  root_ = Fd(fd);
}

Fd InsideTree::open(std::string_view rel, int flags) const { return open_beneath(rel, flags, true); }

std::optional<struct stat> InsideTree::stat(std::string_view rel) const {
  try {
    Fd fd = open_beneath(rel, O_PATH, true);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    return st;
  } catch (const OsError&) {
    return std::nullopt;
  }
}

Place InsideTree::place(std::string_view rel, bool make_parents) const {
  auto parts = rel_components(rel);
  if (parts.empty()) throw OsError(EINVAL);
  std::string parent;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent = join(parent, parts[i]);
  if (make_parents) create_folders(parent);
  auto held = std::make_shared<const Fd>(open_beneath(parent, O_PATH | O_DIRECTORY, true));
  return Place{held->get(), std::string(parts.back()), held};
}

void InsideTree::create_folders(std::string_view rel) const {
  auto parts = rel_components(rel);
  std::string prefix;
  Fd here;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name(parts[i]);
    if (::mkdirat(here.get() < 0 ? root_.get() : here.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
      throw OsError(errno);
    prefix = join(prefix, name);
    try {
      here = open_beneath(prefix, O_PATH | O_DIRECTORY, true);
    } catch (const OsError& e) {
      // Something other than a folder stands there: as mkdir reports it for the last name.
      if (e.number == ENOTDIR && i + 1 == parts.size()) throw OsError(EEXIST);
      throw;
    }
  }
}

Fd InsideTree::open_without_links(std::string_view rel, int flags) const {
  const std::string path = at_path(rel);
  int fd = open_beneath_dir(root_.get(), path, flags | O_NOFOLLOW, RESOLVE_NO_SYMLINKS);
  if (fd >= 0) return Fd(fd);
  if (errno != ENOSYS) throw OsError(errno);
  // Folder by folder, none of them a link.
  auto parts = rel_components(rel);
  if (parts.empty()) {
    fd = ::openat(root_.get(), ".", flags | O_CLOEXEC);
    if (fd < 0) throw OsError(errno);
    return Fd(fd);
  }
  Fd here;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string name(parts[i]);
    fd = ::openat(here.get() < 0 ? root_.get() : here.get(), name.c_str(),
                  (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw OsError(errno);
    here = Fd(fd);
  }
  return here;
}

Fd InsideTree::open_beneath(std::string_view rel, int flags, bool follow_last) const {
  int fd = open_beneath_dir(root_.get(), at_path(rel), flags | (follow_last ? 0 : O_NOFOLLOW), 0);
  if (fd >= 0) return Fd(fd);
  // EXDEV: the path left the root, or met an absolute link, which may still lead inside: the
  // walk decides.
  if (errno != ENOSYS && errno != EXDEV) throw OsError(errno);
  return walk_beneath(rel, flags, follow_last);
}

// The path resolved one name at a time from open folders, links read and followed here rather
// than by the kernel, so no step can leave the root: ".." never climbs above it, and an absolute
// link counts only when it names a path inside the root's canonical path.
Fd InsideTree::walk_beneath(std::string_view rel, int flags, bool follow_last) const {
  const int final_flags = (flags & ~O_NOFOLLOW) | O_NOFOLLOW | O_CLOEXEC;
  std::vector<Fd> folders;  // entered below the root, innermost last
  auto here = [&] { return folders.empty() ? root_.get() : folders.back().get(); };
  std::deque<std::string> todo;
  for (std::string_view part : rel_components(rel)) todo.emplace_back(part);
  int links = 0;

  while (!todo.empty()) {
    const std::string name = std::move(todo.front());
    todo.pop_front();
    if (name == "..") {
      if (folders.empty()) throw OsError(ENOENT);  // above the root
      folders.pop_back();
      continue;
    }
    const bool last = todo.empty();
    const int want = last ? final_flags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd link;
    int fd = ::openat(here(), name.c_str(), want);
    if (fd >= 0) {
      Fd opened(fd);
      // Without O_PATH, O_NOFOLLOW refuses a link; with it, the link itself is opened.
      if (!(want & O_PATH) || !is_link(opened.get())) {
        if (last) return opened;
        folders.push_back(std::move(opened));
        continue;
      }
      link = std::move(opened);
    } else {
      const int error = errno;
      if (error != ELOOP && error != ENOTDIR) throw OsError(error);
      int probe = ::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (probe < 0) throw OsError(error);
      link = Fd(probe);
      if (!is_link(link.get())) throw OsError(error);
    }

    if (last && !follow_last) {
      if (flags & O_PATH) return link;
      throw OsError(ELOOP);
    }
    if (++links > kMaxLinks) throw OsError(ELOOP);
    std::string target = read_link(link.get());
    if (target.starts_with('/')) {
      if (!canonical_) canonical_ = canonical(path_).value_or(std::string());
      const std::string& base = *canonical_;
      const bool inside = base == "/" || (!base.empty() && target.starts_with(base) &&
                                          (target.size() == base.size() || target[base.size()] == '/'));
      if (!inside) throw OsError(ENOENT);
      folders.clear();
      target.erase(0, base == "/" ? 0 : base.size());
    }
    auto parts = rel_components(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  // The path ends on a folder already entered (the root, or one that a link leads back to).
  int fd = ::openat(here(), ".", final_flags & ~O_NOFOLLOW);
  if (fd < 0) throw OsError(errno);
  return Fd(fd);
}

void testing::set_walk_without_openat2(bool on) { g_walk_forced = on; }

}  // namespace orvane::workspace
