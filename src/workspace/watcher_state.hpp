#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class FolderWatcher;

// The folder watchers by canonical workspace root.
struct WatcherState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<FolderWatcher>> watchers;
};

}  // namespace orvane
