// The recursive folder watcher behind "workspace://changed": one inotify instance and one event
// thread per watched root. Folders are watched as they appear, a moved folder goes on reporting
// under its new path, and the paths handed to the handler are built from the root exactly as
// passed. Folders with an ignored name are not watched at all, and a folder holding the cache
// marker only for its own entries, since nothing below them is ever a relevant change.
//
// A folder that cannot be watched (the system's limit of watches reached, or no permission)
// leaves the watcher partial rather than failed: it says so once through its partial handler
// and on standard error, and finds the changes below such folders by reading them again every
// rescan period, trying each time to watch them after all.
#pragma once

#include <chrono>
#include <cstddef>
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
  // Told each time the watcher goes from watching every folder to missing some: how many
  // folders it could not watch (each with everything below it) and the system's error number
  // for the first of them.
  using PartialHandler = std::function<void(std::size_t unwatched, int error)>;

  struct Options {
    std::chrono::milliseconds rescan_period = std::chrono::seconds(30);
    PartialHandler on_partial;
  };

  // Watches `root` (links followed for the root itself) and every folder below it, and starts
  // the event thread that calls the handlers (`handler` also inside sync()). Throws
  // std::runtime_error with the watcher's error text ("cannot watch <root>: <reason>") when
  // the root itself cannot be watched.
  FolderWatcher(std::string root, Handler handler, Options options);
  FolderWatcher(std::string root, Handler handler) : FolderWatcher(std::move(root), std::move(handler), Options{}) {}
  // Stops delivery: wakes the event thread and joins it. Must not run on that thread.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  const std::string& root() const;

  // Reads and delivers to the handler, on the calling thread, every change the system has
  // queued so far, so that whatever happened before the call has been delivered when it
  // returns. Returns whether every folder of the tree is watched. Any thread but the handler's
  // own; waits for a delivery in progress.
  bool sync();

  // Whether some folder is not watched (its changes then come by the rescan). Any thread.
  bool partial() const;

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
