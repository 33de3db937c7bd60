// The recursive folder watcher behind "workspace://changed": one inotify instance and one event
// thread per watched root. Folders are watched as they appear, a moved folder goes on reporting
// under its new path, and the paths handed to the handler are built from the root exactly as
// passed. Folders with an ignored name are not watched at all, and a folder holding the cache
// marker only for its own entries, since nothing below them is ever a relevant change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class FolderWatcher {
 public:
  // One delivery: the paths of the changes read together, in order. An empty list means that
  // changes were lost (the kernel's queue overflowed) and anything may have changed.
  using Handler = std::function<void(const std::vector<std::string>& paths)>;

  // Watches `root` (links followed for the root itself) and every folder below it, and starts
  // the event thread that calls `handler`. Throws std::runtime_error with the watcher's error
  // text ("cannot watch <root>: <reason>") when that fails.
  FolderWatcher(std::string root, Handler handler);
  // Stops delivery: wakes the event thread and joins it. Must not run on that thread.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  const std::string& root() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace workspace {

// Whether one delivery concerns the workspace's visible content: an empty delivery does; else
// the first relevant path decides.
bool change_is_relevant(const std::string& root, const std::vector<std::string>& paths);

// A path is relevant when it lies outside `root` (compared component by component), is the root
// itself, or lies below it with no ignored folder name and no folder holding the cache marker
// (tested on disk now) above its last component, and that last component is neither a junk
// name nor the temporary file of a write.
bool path_is_relevant(const std::string& root, const std::string& path);

}  // namespace workspace

}  // namespace orvane
