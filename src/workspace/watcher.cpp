#include "workspace/watcher.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "workspace/atomic_write.hpp"
#include "workspace/listing.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane {

namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// A delivery lists at most this many entries found inside a folder that has just appeared.
constexpr std::size_t kMaxFoundEntries = 256;
constexpr std::string_view kCacheMarker = "CACHEDIR.TAG";

using Clock = std::chrono::steady_clock;

// What the rescan compares of an entry below a folder that is not watched.
struct Stamp {
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  unsigned mode = 0;
  bool operator==(const Stamp&) const = default;
};

using Snapshot = std::map<std::string, Stamp>;

// Every entry below `path` (ignored folders left out, links not followed) with its stamp.
void snapshot(const std::string& path, Snapshot& out, int depth = 0) {
  if (depth > 256) return;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> folders;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string child = workspace::join(path, n);
    out[child] = Stamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                       st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec,
                       st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec, st.st_mode};
    if (S_ISDIR(st.st_mode) && !workspace::is_ignored_dir_name(n)) folders.push_back(std::move(child));
  }
  ::closedir(dir);
  for (const auto& f : folders) snapshot(f, out, depth + 1);
}

// A limit of watches per user, as text ("unknown" when it cannot be read): the system's
// (fs.inotify.max_user_watches) or that of this process's user namespace.
std::string watch_limit(const char* path) {
  std::ifstream in(path);
  std::string value;
  if (!(in >> value)) value = "unknown";
  return value;
}

std::string period_text(std::chrono::milliseconds period) {
  if (period.count() % 1000 == 0) return std::to_string(period.count() / 1000) + " s";
  return std::to_string(period.count()) + " ms";
}

[[noreturn]] void cannot_watch(const std::string& root, int error) {
  std::string reason = error == ENOSPC ? "inotify watch limit reached (os error 28)" : workspace::os_error_text(error);
  throw std::runtime_error("cannot watch " + root + ": " + reason);
}

// The components of a path as the relevance test compares them: "/" first for an absolute path,
// then the names, empty ones and "." left out.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  if (path.starts_with('/')) out.emplace_back("/");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

namespace workspace {

bool path_is_relevant(const std::string& root, const std::string& path) {
  auto base = components(root);
  auto full = components(path);
  if (full.size() < base.size() || !std::equal(base.begin(), base.end(), full.begin())) return true;
  if (full.size() == base.size()) return true;
  std::string working = root;
  for (std::size_t i = base.size(); i + 1 < full.size(); ++i) {
    if (is_ignored_dir_name(full[i])) return false;
    working = join(working, full[i]);
    if (has_cache_marker(working)) return false;
  }
  return !is_junk_file(full.back()) && !is_write_temp_name(full.back());
}

bool change_is_relevant(const std::string& root, const std::vector<std::string>& paths) {
  if (paths.empty()) return true;
  for (const auto& p : paths) {
    if (path_is_relevant(root, p)) return true;
  }
  return false;
}

}  // namespace workspace

struct FolderWatcher::Impl {
  // One watched folder. Its path is its parent's path joined with its name, so a moved folder
  // and everything below it report under the new path once the node is moved.
  struct Node {
    int wd = -1;
    Node* parent = nullptr;
    std::string name;
    std::map<std::string, Node*, std::less<>> children;
    bool cache_top = false;  // holds the cache marker: its subfolders are not watched
  };
  struct PendingMove {
    Node* node;
    int age;
  };

  // A folder that could not be watched, with what was below it when last read.
  struct Unwatched {
    std::string path;
    Snapshot seen;
  };

  std::string root;
  Handler handler;
  Options options;
  // Held while changes are read and delivered, by the event thread or by sync().
  std::mutex process;
  std::vector<Unwatched> unwatched;
  int first_error = 0;
  bool told = false;  // the partial state has been told
  std::atomic<bool> partial{false};
  Clock::time_point next_rescan;
  int inotify = -1;
  int wake = -1;
  std::unordered_map<int, std::unique_ptr<Node>> nodes;
  Node* root_node = nullptr;
  std::map<std::uint32_t, PendingMove> pending;
  std::thread thread;

  ~Impl() {
    if (inotify >= 0) ::close(inotify);
    if (wake >= 0) ::close(wake);
  }

  // The node's path, built from the root as passed; false when the node is cut off from the root
  // (moved out of the tree, or its folder deleted).
  bool path_of(const Node* node, std::string& out) const {
    if (node == root_node) {
      out = root;
      return true;
    }
    if (!node->parent || !path_of(node->parent, out)) return false;
    out = workspace::join(out, node->name);
    return true;
  }

  void detach(Node* node) {
    if (node->parent) {
      auto it = node->parent->children.find(node->name);
      if (it != node->parent->children.end() && it->second == node) node->parent->children.erase(it);
    }
    node->parent = nullptr;
  }

  void attach(Node* node, Node* parent, std::string name) {
    detach(node);
    node->parent = parent;
    node->name = std::move(name);
    parent->children[node->name] = node;
  }

  // Forgets the node and everything below it, removing their watches.
  void drop_tree(Node* node) {
    while (!node->children.empty()) drop_tree(node->children.begin()->second);
    detach(node);
    const int wd = node->wd;
    ::inotify_rm_watch(inotify, wd);
    nodes.erase(wd);
  }

  void drop_children(Node* node) {
    while (!node->children.empty()) drop_tree(node->children.begin()->second);
  }

  // Watches the folder at `path` (below `parent` under `name`, or the root when `parent` is
  // null) and the folders below it. Entries met inside are added to `found` when given. Returns
  // the error of the folder's own watch (0 when it is watched).
  int watch_tree(const std::string& path, Node* parent, std::string_view name, std::vector<std::string>* found) {
    std::uint32_t mask = kMask | (parent ? IN_DONT_FOLLOW : 0);
    int wd = ::inotify_add_watch(inotify, path.c_str(), mask);
    if (wd < 0) {
      const int error = errno;
      if (parent) not_watched(path, error);
      return error;
    }
    Node* node;
    if (auto it = nodes.find(wd); it != nodes.end()) {
      node = it->second.get();  // already watched (met again after an overflow)
    } else {
      auto fresh = std::make_unique<Node>();
      fresh->wd = wd;
      node = fresh.get();
      nodes.emplace(wd, std::move(fresh));
    }
    if (parent) {
      if (node->parent != parent || node->name != name) attach(node, parent, std::string(name));
    } else {
      root_node = node;
    }

    DIR* dir = ::opendir(path.c_str());
    if (!dir) return 0;
    std::vector<std::string> folders;
    bool marked = false;
    while (dirent* e = ::readdir(dir)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN || (type == DT_LNK && n == kCacheMarker)) {
        struct stat st;
        int flags = n == kCacheMarker ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::fstatat(::dirfd(dir), e->d_name, &st, flags) == 0)
          type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (found && found->size() < kMaxFoundEntries) found->push_back(workspace::join(path, n));
      if (type == DT_DIR && !workspace::is_ignored_dir_name(n)) folders.emplace_back(n);
      if (parent && type == DT_REG && n == kCacheMarker) marked = true;
    }
    ::closedir(dir);
    node->cache_top = marked;
    if (marked) {
      drop_children(node);
      return 0;
    }
    for (const auto& folder : folders) watch_tree(workspace::join(path, folder), node, folder, found);
    return 0;
  }

  // Notes a folder below the root that cannot be watched; the rescan reads it from now on.
  void not_watched(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return;  // gone already: its removal is reported
    if (unwatched.empty()) first_error = error;
    Unwatched u{path, {}};
    snapshot(path, u.seen);
    unwatched.push_back(std::move(u));
    if (unwatched.size() == 1) next_rescan = Clock::now() + options.rescan_period;
  }

  // Tells, once, that folders went unwatched; notes when they are all watched again.
  void tell_partial() {
    partial = !unwatched.empty();
    if (unwatched.empty()) {
      told = false;
      return;
    }
    if (told) return;
    told = true;
    const std::string period = period_text(options.rescan_period);
    if (first_error == ENOSPC) {
      std::fprintf(stderr,
                   "orvane: %s: %zu folders (with everything below them) cannot be watched: the inotify watch "
                   "limit is reached (fs.inotify.max_user_watches = %s, in this user namespace %s). Their changes "
                   "are found by a scan every %s. Raise the limit with `sudo sysctl "
                   "fs.inotify.max_user_watches=1048576` (a line fs.inotify.max_user_watches=1048576 in a file of "
                   "/etc/sysctl.d/ keeps it).\n",
                   root.c_str(), unwatched.size(), watch_limit("/proc/sys/fs/inotify/max_user_watches").c_str(),
                   watch_limit("/proc/sys/user/max_inotify_watches").c_str(), period.c_str());
    } else {
      std::fprintf(stderr,
                   "orvane: %s: %zu folders (with everything below them) cannot be watched (%s). Their changes "
                   "are found by a scan every %s.\n",
                   root.c_str(), unwatched.size(), workspace::os_error_text(first_error).c_str(), period.c_str());
    }
    if (options.on_partial) {
      try {
        options.on_partial(unwatched.size(), first_error);
      } catch (...) {
      }
    }
  }

  void deliver(const std::vector<std::string>& paths) {
    try {
      handler(paths);
    } catch (...) {
      // A failing handler must not end the watcher.
    }
  }

  // The rescan of the folders not watched: each is tried again, and the changes below those
  // still not watched are delivered.
  void rescan() {
    next_rescan = Clock::now() + options.rescan_period;
    if (unwatched.empty()) return;
    int probe = ::inotify_add_watch(inotify, unwatched.front().path.c_str(), kMask | IN_DONT_FOLLOW);
    if (probe >= 0) {
      // Watches can be had again (the limit was raised, say): watch the tree afresh, and since
      // anything may have changed meanwhile, say so.
      unwatched.clear();
      watch_tree(root, nullptr, {}, nullptr);
      tell_partial();
      deliver({});
      return;
    }
    std::vector<std::string> paths;
    for (auto it = unwatched.begin(); it != unwatched.end();) {
      Snapshot now;
      snapshot(it->path, now);
      for (const auto& [path, stamp] : now) {
        auto was = it->seen.find(path);
        if (was == it->seen.end() || !(was->second == stamp)) paths.push_back(path);
      }
      for (const auto& [path, stamp] : it->seen)
        if (!now.contains(path)) paths.push_back(path);
      it->seen = std::move(now);
      if (!workspace::is_directory(it->path)) {
        paths.push_back(it->path);
        it = unwatched.erase(it);
      } else {
        ++it;
      }
    }
    tell_partial();
    if (!paths.empty()) deliver(paths);
  }

  // Reads one batch of events and turns it into one delivery. Returns -1 when nothing was
  // queued, 0 when the batch produced nothing to report, 1 for a delivery.
  int read_batch(std::vector<std::string>& paths) {
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t n = ::read(inotify, buffer, sizeof buffer);
    if (n <= 0) return -1;
    bool overflow = false;
    bool any = false;
    for (auto& [cookie, move] : pending) ++move.age;
    for (ssize_t at = 0; at < n;) {
      auto* ev = reinterpret_cast<inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        overflow = true;
        continue;
      }
      auto it = nodes.find(ev->wd);
      if (it == nodes.end()) continue;
      Node* node = it->second.get();
      if (ev->mask & IN_IGNORED) {
        for (auto& [name, child] : node->children) child->parent = nullptr;
        node->children.clear();
        detach(node);
        if (node == root_node) root_node = nullptr;
        nodes.erase(it);
        continue;
      }
      std::string base;
      if (!path_of(node, base)) continue;  // a folder no longer in the tree
      std::string_view name = ev->len ? std::string_view(ev->name) : std::string_view();
      std::string path = name.empty() ? base : workspace::join(base, name);
      any = true;
      paths.push_back(path);
      if (name.empty()) continue;

      if (ev->mask & IN_ISDIR) {
        bool ignored = workspace::is_ignored_dir_name(name);
        if (ev->mask & IN_CREATE) {
          if (!ignored && !node->cache_top) watch_tree(path, node, name, &paths);
        } else if (ev->mask & IN_MOVED_FROM) {
          if (auto c = node->children.find(name); c != node->children.end()) {
            Node* child = c->second;
            detach(child);
            pending[ev->cookie] = PendingMove{child, 0};
          }
        } else if (ev->mask & IN_MOVED_TO) {
          auto move = pending.find(ev->cookie);
          if (move != pending.end()) {
            Node* child = move->second.node;
            pending.erase(move);
            if (ignored || node->cache_top) {
              drop_tree(child);
            } else {
              attach(child, node, std::string(name));
            }
          } else if (!ignored && !node->cache_top) {
            watch_tree(path, node, name, &paths);
          }
        } else if (ev->mask & IN_DELETE) {
          if (auto c = node->children.find(name); c != node->children.end()) {
            c->second->parent = nullptr;
            node->children.erase(c);
          }
        }
      } else if (name == kCacheMarker && node != root_node) {
        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
          if (workspace::is_regular_file(path)) {
            node->cache_top = true;
            drop_children(node);
          }
        } else if ((ev->mask & (IN_DELETE | IN_MOVED_FROM)) && node->cache_top) {
          node->cache_top = false;
          if (node->parent) watch_tree(base, node->parent, node->name, nullptr);
        }
      }
    }
    if (overflow) {
      // Changes were lost, folders created meanwhile among them: watch the tree afresh.
      paths.clear();
      unwatched.clear();
      watch_tree(root, nullptr, {}, nullptr);
      return 1;
    }
    return any ? 1 : 0;
  }

  bool sync() {
    std::lock_guard lock(process);
    std::vector<std::string> paths;
    for (;;) {
      paths.clear();
      int read = read_batch(paths);
      if (read < 0) break;
      if (read > 0) deliver(paths);
    }
    tell_partial();
    return unwatched.empty();
  }

  // Folders moved out of the tree: their move-from was not matched by a move-to.
  void settle_moves() {
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->second.age >= 1) {
        drop_tree(it->second.node);
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }

  void run() {
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    std::vector<std::string> paths;
    {
      std::lock_guard lock(process);
      tell_partial();
    }
    for (;;) {
      // With a move half seen, wait a little for its other half, then settle it; with folders
      // not watched, wake for their rescan.
      int timeout = -1;
      {
        std::lock_guard lock(process);
        if (!pending.empty()) timeout = 20;
        if (!unwatched.empty()) {
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_rescan - Clock::now()).count();
          int until = static_cast<int>(std::clamp<long long>(left, 0, 60000));
          timeout = timeout < 0 ? until : std::min(timeout, until);
        }
      }
      int ready = ::poll(fds, 2, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      std::lock_guard lock(process);
      if (ready == 0) {
        for (auto& [cookie, move] : pending) move.age = 1;
        settle_moves();
        if (!unwatched.empty() && Clock::now() >= next_rescan) rescan();
        continue;
      }
      paths.clear();
      if (read_batch(paths) > 0) deliver(paths);
      tell_partial();
      settle_moves();
      if (!unwatched.empty() && Clock::now() >= next_rescan) rescan();
    }
  }
};

FolderWatcher::FolderWatcher(std::string root, Handler handler, Options options) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  impl_->handler = std::move(handler);
  impl_->options = std::move(options);
  if (impl_->options.rescan_period <= std::chrono::milliseconds(0))
    impl_->options.rescan_period = std::chrono::milliseconds(1);
  impl_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->inotify < 0) cannot_watch(impl_->root, errno);
  impl_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->wake < 0) cannot_watch(impl_->root, errno);
  if (int error = impl_->watch_tree(impl_->root, nullptr, {}, nullptr)) cannot_watch(impl_->root, error);
  impl_->partial = !impl_->unwatched.empty();
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

FolderWatcher::~FolderWatcher() {
  if (impl_->thread.joinable()) {
    std::uint64_t one = 1;
    while (::write(impl_->wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
    impl_->thread.join();
  }
}

const std::string& FolderWatcher::root() const { return impl_->root; }

bool FolderWatcher::sync() { return impl_->sync(); }

bool FolderWatcher::partial() const { return impl_->partial; }

}  // namespace orvane
