// The managed state of folder watching: the watcher of each watched root, and the listing cache
// that watcher keeps current, both under the root's canonical path. The mutex guards the maps
// only; a watcher and a cache have locks of their own.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace orvane {

class FolderWatcher;

namespace workspace {
class ListingCache;
class LinkIndex;
class TextIndex;
}

// The folder watchers by canonical workspace root.
struct WatcherState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<FolderWatcher>> watchers;
  std::map<std::string, std::shared_ptr<workspace::ListingCache>> caches;
  // The link index of each root asked for one (watched or not), kept between look-ups.
  std::map<std::string, std::shared_ptr<workspace::LinkIndex>> indexes;
  // The full-text index of each root searched, and the folder of their databases (empty: the
  // application's data folder's "search").
  std::map<std::string, std::shared_ptr<workspace::TextIndex>> text_indexes;
  std::filesystem::path search_dir;
  // The roots whose leftover temporary files have been swept, once per process, at their first watch.
  std::set<std::string> swept;
  // How often a watcher reads again the folders it cannot watch.
  std::chrono::milliseconds rescan_period = std::chrono::seconds(30);
};

}  // namespace orvane
