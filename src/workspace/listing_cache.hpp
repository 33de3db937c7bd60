// The listing cache of one watched workspace root: the folder tree as last read (walk.hpp),
// kept current by the root's folder watcher. A change reported for an entry marks the folder
// that holds it to be read again; a lost change (the watcher's queue overflowed) marks the
// whole tree. A look-up first has the watcher hand over every change it has been told of, reads
// again only the folders marked (and those holding links, whose targets change unreported), and
// updates the sorted answers by what changed, so that it answers exactly what a fresh walk would
// and costs a walk only the first time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "workspace/listing.hpp"
#include "workspace/tree.hpp"

namespace orvane::workspace {

class ListingCache {
 public:
  // `root` exactly as the watcher was given it: the paths of its changes begin with it.
  ListingCache(std::string root, Links links);
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  Links links() const { return links_; }

  // One delivery of the watcher: the paths changed, or none when anything may have changed.
  // Any thread; only records the paths, never waits for a look-up.
  void changed(const std::vector<std::string>& paths);

  // The listing of `kind` as a walk of the root would give it now. `sync` runs first, under the
  // cache's lock, to hand over the changes the watcher has been told of (through `changed`),
  // and answers whether the watcher still sees every folder; when it does not, or the root is
  // no longer the folder that was watched, the answer is null and the caller walks. Runs on the
  // calling thread (the walk uses a few more); one look-up at a time; throws only on memory
  // exhaustion.
  std::shared_ptr<const Listed> listing(ListKind kind, const std::function<bool()>& sync);

 private:
  struct State;
  const std::string root_;
  const Links links_;
  std::mutex pending_mutex_;
  std::vector<std::string> pending_;
  bool pending_all_ = true;  // nothing read yet
  std::mutex mutex_;         // one look-up at a time
  std::unique_ptr<State> state_;
};

}  // namespace orvane::workspace
