#include "workspace/listing_cache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

using walk::Contents;
using walk::Folder;

// Every folder of the tree, parents first.
void folders_of(Folder& folder, std::vector<Folder*>& out) {
  out.push_back(&folder);
  for (auto& child : folder.children) folders_of(*child, out);
}

void contents_of(const Folder& folder, std::vector<const Contents*>& out) {
  out.push_back(folder.contents.get());
  for (const auto& child : folder.children) contents_of(*child, out);
}

// What changed for one kind of answer since it was last built: the folders' contents that went
// and those that came. Everything named here is kept alive, by the answer last built or by
// `added`, so no address is reused while it is listed.
struct Changes {
  bool whole = true;  // build from the tree afresh
  std::vector<const Contents*> removed;
  std::vector<std::shared_ptr<const Contents>> added;

  void clear() {
    whole = false;
    removed.clear();
    added.clear();
  }
};

// The folder contents an answer keeps alive: those of an earlier set and a few more, so that
// a change costs what changed, not a copy of every folder's. A chain grown long is made whole
// again, which bounds what it keeps beyond the tree to the contents of its last few changes.
struct Held {
  std::shared_ptr<const Held> base;
  std::vector<std::shared_ptr<const Contents>> own;
  std::size_t depth = 0;
};

constexpr std::size_t kMaxHeldDepth = 32;

}  // namespace

struct ListingCache::State {
  std::unique_ptr<InsideTree> inside;
  std::unique_ptr<Folder> tree;
  dev_t dev = 0;
  ino_t ino = 0;
  std::unordered_map<const Contents*, Folder*> owner;  // the current contents of each folder
  std::vector<Folder*> volatile_folders;
  std::shared_ptr<const Held> held;  // every current contents, and a few earlier ones
  std::shared_ptr<const Listed> notes, files, folders;
  Changes notes_changes, files_changes;
  bool folders_stale = true;

  // The owners, volatile folders and held contents of the whole tree, afresh.
  void index_tree() {
    owner.clear();
    volatile_folders.clear();
    std::vector<Folder*> all;
    folders_of(*tree, all);
    owner.reserve(all.size());
    auto whole = std::make_shared<Held>();
    whole->own.reserve(all.size());
    for (Folder* f : all) {
      owner.emplace(f->contents.get(), f);
      whole->own.push_back(f->contents);
      if (f->contents->volatile_) volatile_folders.push_back(f);
    }
    held = std::move(whole);
  }

  // The same after a read of some folders: `removed` went (their folders dropped or read
  // again), `read` were read (some of them since dropped with a subtree).
  void index_change(const std::vector<const Contents*>& removed, const std::vector<Folder*>& read,
                    const std::vector<std::unique_ptr<Folder>>& dropped) {
    if (held->depth + 1 >= kMaxHeldDepth) {
      index_tree();
      return;
    }
    std::vector<Folder*> gone;
    for (const auto& d : dropped) folders_of(*d, gone);
    std::sort(gone.begin(), gone.end());
    for (const Contents* c : removed) owner.erase(c);
    auto next = std::make_shared<Held>();
    next->base = held;
    next->depth = held->depth + 1;
    for (Folder* f : read) {
      if (std::binary_search(gone.begin(), gone.end(), f)) continue;
      owner[f->contents.get()] = f;
      next->own.push_back(f->contents);
    }
    held = std::move(next);
    volatile_folders.erase(
        std::remove_if(
            volatile_folders.begin(), volatile_folders.end(),
            [&](Folder* f) { return std::binary_search(gone.begin(), gone.end(), f) || !f->contents->volatile_; }),
        volatile_folders.end());
    for (Folder* f : read) {
      if (f->contents->volatile_ && !std::binary_search(gone.begin(), gone.end(), f) &&
          std::find(volatile_folders.begin(), volatile_folders.end(), f) == volatile_folders.end())
        volatile_folders.push_back(f);
    }
  }

  void forget() {
    tree.reset();
    owner.clear();
    volatile_folders.clear();
    notes.reset();
    files.reset();
    folders.reset();
    held.reset();
    notes_changes = Changes{};
    files_changes = Changes{};
    folders_stale = true;
  }
};

ListingCache::ListingCache(std::string root, Links links)
    : root_(std::move(root)), links_(links), state_(std::make_unique<State>()) {}

ListingCache::~ListingCache() = default;

void ListingCache::changed(const std::vector<std::string>& paths) {
  std::lock_guard lock(pending_mutex_);
  if (paths.empty()) {
    pending_all_ = true;
    pending_.clear();
    return;
  }
  if (pending_all_) return;
  pending_.insert(pending_.end(), paths.begin(), paths.end());
  // A long burst before any look-up: reading the whole tree again is as cheap.
  if (pending_.size() > 100000) {
    pending_all_ = true;
    pending_.clear();
  }
}

namespace {

// The folder of the tree a change at `path` may have changed, and the folder `path` names when
// it is one: the deepest folder known on the way, its parent too when the path names it.
void mark(Folder& top, const std::string& root, const std::string& path, std::vector<Folder*>& out) {
  std::string_view rest = path;
  if (!rest.starts_with(root)) return;
  rest.remove_prefix(root.size());
  if (!rest.empty() && rest.front() != '/' && !root.ends_with('/')) return;  // a sibling with a longer name
  Folder* at = &top;
  auto components = rel_components(rest);
  std::size_t matched = 0;
  for (; matched < components.size(); ++matched) {
    Folder* next = nullptr;
    for (auto& child : at->children) {
      if (child->name == components[matched]) {
        next = child.get();
        break;
      }
    }
    if (!next) break;
    at = next;
  }
  out.push_back(at);
  if (matched == components.size() && at->parent) out.push_back(at->parent);
}

template <class Record>
const std::vector<Record>& records(const Contents& c);
template <>
const std::vector<walk::Note>& records<walk::Note>(const Contents& c) {
  return c.notes;
}
template <>
const std::vector<walk::File>& records<walk::File>(const Contents& c) {
  return c.files;
}

// Newest first, ties in walk order: the order of the answers.
template <class Record>
struct AnswerOrder {
  const std::unordered_map<const Contents*, Folder*>& owner;
  bool operator()(const Listed::Ref<Record>& a, const Listed::Ref<Record>& b) const {
    if (a.record->modified_ms != b.record->modified_ms) return a.record->modified_ms > b.record->modified_ms;
    const Folder* fa = owner.at(a.folder);
    const Folder* fb = owner.at(b.folder);
    const std::size_t ia = static_cast<std::size_t>(a.record - records<Record>(*a.folder).data());
    const std::size_t ib = static_cast<std::size_t>(b.record - records<Record>(*b.folder).data());
    return walk::walks_before(fa, ia, fb, ib, std::is_same_v<Record, walk::Note>);
  }
};

// The sorted refs of one kind, built afresh from the tree or from the last ones by what changed.
template <class Record>
std::vector<Listed::Ref<Record>> sorted_refs(const Folder& tree, const std::vector<Listed::Ref<Record>>* last,
                                             const Changes& changes,
                                             const std::unordered_map<const Contents*, Folder*>& owner) {
  using Ref = Listed::Ref<Record>;
  std::vector<Ref> out;
  if (!last || changes.whole) {
    walk::in_walk_order(
        tree, [](const Folder&) {},
        [&](const Contents& c, const walk::Note& n) {
          if constexpr (std::is_same_v<Record, walk::Note>) out.push_back({&n, &c});
        },
        [&](const Contents& c, const walk::File& f) {
          if constexpr (std::is_same_v<Record, walk::File>) out.push_back({&f, &c});
        });
    // The tree's own contents first (the walk visits records after their folder), then sort.
    std::stable_sort(out.begin(), out.end(),
                     [](const Ref& a, const Ref& b) { return a.record->modified_ms > b.record->modified_ms; });
    return out;
  }
  std::vector<const Contents*> removed(changes.removed);
  std::sort(removed.begin(), removed.end());
  auto gone = [&](const Contents* c) {
    if (removed.size() <= 8) return std::find(removed.begin(), removed.end(), c) != removed.end();
    return std::binary_search(removed.begin(), removed.end(), c);
  };
  // The contents that came and are still in the tree (some came and went again), once each.
  std::vector<const Contents*> came;
  for (const auto& c : changes.added)
    if (owner.contains(c.get())) came.push_back(c.get());
  std::sort(came.begin(), came.end());
  came.erase(std::unique(came.begin(), came.end()), came.end());
  std::vector<Ref> fresh;
  for (const Contents* c : came) {
    for (const Record& r : records<Record>(*c)) fresh.push_back({&r, c});
  }
  AnswerOrder<Record> order{owner};
  std::sort(fresh.begin(), fresh.end(), order);
  // One pass: the last answer less what went, with what came merged in.
  out.resize(last->size() + fresh.size());
  std::size_t n = 0, f = 0;
  for (const Ref& r : *last) {
    if (!removed.empty() && gone(r.folder)) continue;
    while (f < fresh.size() && order(fresh[f], r)) out[n++] = fresh[f++];
    out[n++] = r;
  }
  while (f < fresh.size()) out[n++] = fresh[f++];
  out.resize(n);
  return out;
}

}  // namespace

std::shared_ptr<const Listed> ListingCache::listing(ListKind kind, const std::function<bool()>& sync) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  const bool whole_tree_watched = sync();
  std::vector<std::string> paths;
  bool all;
  {
    std::lock_guard pending(pending_mutex_);
    paths.swap(pending_);
    all = pending_all_;
    pending_all_ = false;
  }
  if (!whole_tree_watched) {
    // Changes in the folders not watched go unreported: nothing kept can be trusted.
    s.forget();
    std::lock_guard pending(pending_mutex_);
    pending_all_ = true;
    return nullptr;
  }
  struct stat st;
  if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    s.forget();
    std::lock_guard pending(pending_mutex_);
    pending_all_ = true;
    return nullptr;
  }
  if (s.tree && (st.st_dev != s.dev || st.st_ino != s.ino)) {
    // Another folder now stands at the root's path; the watcher sees the one it began with.
    s.forget();
    std::lock_guard pending(pending_mutex_);
    pending_all_ = true;
    return nullptr;
  }

  if (all || !s.tree) {
    s.forget();
    try {
      if (links_ == Links::StayInside) s.inside = std::make_unique<InsideTree>(root_);
    } catch (const std::exception&) {
      std::lock_guard pending(pending_mutex_);
      pending_all_ = true;
      return nullptr;
    }
    walk::Walker walker(root_, walk::Want::All, s.inside.get());
    s.tree = walker.read_all();
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.index_tree();
  } else {
    std::vector<Folder*> marked;
    for (const auto& p : paths) mark(*s.tree, root_, p, marked);
    marked.insert(marked.end(), s.volatile_folders.begin(), s.volatile_folders.end());
    if (!marked.empty()) {
      std::sort(marked.begin(), marked.end());
      marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
      // The order of each marked folder's subfolders before the read: a change of it moves
      // their records against one another, and then they are all sorted again.
      std::vector<std::vector<const Folder*>> order_before;
      std::vector<const Contents*> removed;
      for (Folder* f : marked) {
        removed.push_back(f->contents.get());
        std::vector<const Folder*> order;
        for (const auto& c : f->children) order.push_back(c.get());
        order_before.push_back(std::move(order));
      }
      walk::Walker walker(root_, walk::Want::All, s.inside.get());
      std::vector<std::unique_ptr<Folder>> dropped;
      std::vector<Folder*> read;
      walker.reread(marked, dropped, read);
      for (const auto& d : dropped) contents_of(*d, removed);
      std::vector<std::shared_ptr<const Contents>> added;
      for (Folder* f : read) added.push_back(f->contents);
      for (std::size_t i = 0; i < marked.size(); ++i) {
        std::vector<const Folder*> kept_before, now;
        for (const Folder* c : order_before[i]) {
          for (const auto& n : marked[i]->children)
            if (n.get() == c) kept_before.push_back(c);
        }
        for (const auto& n : marked[i]->children) {
          if (std::find(kept_before.begin(), kept_before.end(), n.get()) != kept_before.end()) now.push_back(n.get());
        }
        if (kept_before == now) continue;
        std::vector<Folder*> below;
        for (const auto& n : marked[i]->children) folders_of(*n, below);
        for (Folder* b : below) {
          removed.push_back(b->contents.get());
          added.push_back(b->contents);
        }
      }
      s.index_change(removed, read, dropped);
      for (Changes* c : {&s.notes_changes, &s.files_changes}) {
        if (c->whole) continue;
        c->removed.insert(c->removed.end(), removed.begin(), removed.end());
        c->added.insert(c->added.end(), added.begin(), added.end());
      }
      s.folders_stale = true;
      dropped.clear();  // after the answers' changes are noted: nothing listed pointed into them but `removed`
    }
  }

  switch (kind) {
    case ListKind::Notes:
      if (!s.notes || s.notes_changes.whole || !s.notes_changes.removed.empty() || !s.notes_changes.added.empty()) {
        auto next = std::make_shared<Listed>();
        next->notes = sorted_refs<walk::Note>(*s.tree, s.notes ? &s.notes->notes : nullptr, s.notes_changes, s.owner);
        next->held = s.held;
        s.notes = std::move(next);
        s.notes_changes.clear();
      }
      return s.notes;
    case ListKind::Files:
      if (!s.files || s.files_changes.whole || !s.files_changes.removed.empty() || !s.files_changes.added.empty()) {
        auto next = std::make_shared<Listed>();
        next->files = sorted_refs<walk::File>(*s.tree, s.files ? &s.files->files : nullptr, s.files_changes, s.owner);
        next->held = s.held;
        s.files = std::move(next);
        s.files_changes.clear();
      }
      return s.files;
    case ListKind::Folders:
      if (!s.folders || s.folders_stale) {
        auto next = std::make_shared<Listed>();
        std::vector<Folder*> all;
        folders_of(*s.tree, all);
        next->folders.reserve(all.size() - 1);
        for (std::size_t i = 1; i < all.size(); ++i) next->folders.push_back(&all[i]->contents->rel);
        next->held = s.held;
        s.folders = std::move(next);
        s.folders_stale = false;
      }
      return s.folders;
  }
  return nullptr;
}

}  // namespace orvane::workspace
