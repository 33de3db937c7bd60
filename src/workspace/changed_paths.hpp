// The paths under a root that the watcher reported changed since an index last caught up, taken
// whole by the next sync. An empty report means "anything may have changed".
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvane::workspace {

class ChangedPaths {
 public:
  explicit ChangedPaths(const std::string& root) : prefix_(root.ends_with('/') ? root : root + "/") {}

  /** Absolute paths as the watcher reports them; those outside the root are left out. */
  void add(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    if (paths.empty()) {
      all_ = true;
      return;
    }
    for (const auto& p : paths)
      if (p.starts_with(prefix_)) relative_.insert(p.substr(prefix_.size()));
  }

  struct Taken {
    std::set<std::string> relative;  // paths relative to the root
    bool all = false;
  };

  /** Whether anything was reported since the last take(). */
  bool pending() {
    std::lock_guard lock(mutex_);
    return all_ || !relative_.empty();
  }

  /** What was reported since the last call, cleared. */
  Taken take() {
    std::lock_guard lock(mutex_);
    Taken out{std::move(relative_), all_};
    relative_.clear();
    all_ = false;
    return out;
  }

 private:
  const std::string prefix_;
  std::mutex mutex_;
  std::set<std::string> relative_;
  bool all_ = false;
};

}  // namespace orvane::workspace
