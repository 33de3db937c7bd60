#include "workspace/commands.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "lib/context.hpp"
#include "lib/string_args.hpp"
#include "workspace/atomic_write.hpp"
#include "workspace/base64.hpp"
#include "workspace/files.hpp"
#include "workspace/handoff.hpp"
#include "workspace/link_index.hpp"
#include "workspace/text_search.hpp"
#include "workspace/listing.hpp"
#include "workspace/listing_cache.hpp"
#include "workspace/naming.hpp"
#include "workspace/paths.hpp"
#include "workspace/watcher.hpp"
#include "workspace/watcher_state.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using workspace::check_no_nul;

std::string arg(const Args& args, std::string_view key) { return args.get<std::string>(key); }

// The key of a root in WatcherState: its canonical form, or the text as passed when that cannot
// be found.
std::string watch_key(const std::string& root) { return workspace::canonical(root).value_or(root); }

// The full-text index of the root under `key`, made (for `root` as given) when there is none.
std::shared_ptr<workspace::TextIndex> text_index_for(const std::string& root, const std::string& key,
                                                     WatcherState& state) {
  std::lock_guard lock(state.mutex);
  auto& kept = state.text_indexes[key];
  if (!kept || kept->root() != root) {
    const std::filesystem::path folder =
        state.search_dir.empty() ? app_data_dir(ORVANE_BUNDLE_ID) / "search" : state.search_dir;
    kept = std::make_shared<workspace::TextIndex>(root, workspace::text_index_path(folder, key));
  }
  return kept;
}

json workspace_watch(const Args& args, const CallContext& ctx, workspace::Links links) {
  const std::string root = arg(args, "root");
  workspace::check_workspace_root(root);
  const std::string key = watch_key(root);
  EventSink* events = &ctx.events;
  auto& state = ctx.states.get<WatcherState>();
  FolderWatcher::Options options;
  bool first_watch = false;
  {
    std::lock_guard lock(state.mutex);
    options.rescan_period = state.rescan_period;
    first_watch = state.swept.insert(key).second;
  }
  // What saves killed before their rename left beside the files goes at the root's first watch
  // (later ones go with the next save of their file).
  if (first_watch) workspace::remove_leftover_temps(root);
  // Some folder cannot be watched: the front end is told once, with the root marked partial.
  options.on_partial = [root, events](std::size_t, int) {
    events->emit(kWorkspaceChangedEvent, json{{"partial", true}, {"root", root}});
  };
  auto cache = std::make_shared<workspace::ListingCache>(root, links);
  std::shared_ptr<workspace::LinkIndex> index;
  {
    std::lock_guard lock(state.mutex);
    auto& kept = state.indexes[key];
    if (!kept) kept = std::make_shared<workspace::LinkIndex>(root);
    // an index made for another spelling of the root reads the watcher's paths under its own
    else if (kept->root() != root) kept = std::make_shared<workspace::LinkIndex>(root);
    index = kept;
  }
  // what was missed between the last look-up and this watch is read again
  index->changed({});
  std::shared_ptr<workspace::TextIndex> text = text_index_for(root, key, state);
  text->changed({});
  // The watcher holds the search index weakly: the index's own threads may hold the watcher last
  // (while they read its listing), and an index must not go with it on one of them.
  auto watcher = std::make_shared<FolderWatcher>(
      root,
      [root, events, cache, index, weak_text = std::weak_ptr<workspace::TextIndex>(text)](
          const std::vector<std::string>& paths) {
        cache->changed(paths);
        index->changed(paths);
        if (auto text = weak_text.lock()) text->changed(paths);
        if (workspace::change_is_relevant(root, paths)) events->emit(kWorkspaceChangedEvent, json{{"root", root}});
      },
      std::move(options));
  // The search index brought in line now, at low priority, so that the first search rarely waits.
  text->sync_later(
      [w = std::weak_ptr<FolderWatcher>(watcher), c = std::weak_ptr<workspace::ListingCache>(cache)]()
          -> std::shared_ptr<const workspace::Listed> {
        auto watching = w.lock();
        auto kept = c.lock();
        if (!watching || !kept) return nullptr;
        return kept->listing(workspace::ListKind::Notes, [&] { return watching->sync(); });
      },
      links);
  std::lock_guard lock(state.mutex);
  // The watcher replaced, if any, stops here, under the lock.
  state.watchers[key] = std::move(watcher);
  state.caches[key] = std::move(cache);
  return nullptr;
}

json workspace_unwatch(const Args& args, const CallContext& ctx) {
  const std::string root = arg(args, "root");
  check_no_nul(root);
  const std::string key = watch_key(root);
  auto& state = ctx.states.get<WatcherState>();
  std::lock_guard lock(state.mutex);
  state.watchers.erase(key);
  state.caches.erase(key);
  return nullptr;
}

// The listing of one kind below `root`: from the listing cache of its watcher when the root is
// watched (with every folder, under the same link rule), walked afresh otherwise.
std::shared_ptr<const workspace::Listed> listing_of(const std::string& root, workspace::ListKind kind,
                                                    workspace::Links links, const CallContext& ctx) {
  workspace::check_workspace_root(root);
  std::shared_ptr<FolderWatcher> watcher;
  std::shared_ptr<workspace::ListingCache> cache;
  {
    auto& state = ctx.states.get<WatcherState>();
    const std::string key = watch_key(root);
    std::lock_guard lock(state.mutex);
    if (auto w = state.watchers.find(key); w != state.watchers.end()) watcher = w->second;
    if (auto c = state.caches.find(key); c != state.caches.end()) cache = c->second;
  }
  if (watcher && cache && cache->links() == links) {
    if (auto listed = cache->listing(kind, [&] { return watcher->sync(); })) return listed;
  }
  return workspace::walk_listing(root, kind, links);
}

// The link index of `root`, in line with its notes as listed now.
std::shared_ptr<workspace::LinkIndex> link_index_of(const std::string& root, workspace::Links links,
                                                    const CallContext& ctx) {
  auto listed = listing_of(root, workspace::ListKind::Notes, links, ctx);
  std::shared_ptr<workspace::LinkIndex> index;
  {
    auto& state = ctx.states.get<WatcherState>();
    std::lock_guard lock(state.mutex);
    auto& kept = state.indexes[watch_key(root)];
    if (!kept) kept = std::make_shared<workspace::LinkIndex>(root);
    index = kept;
  }
  index->sync(listed, workspace::NoteTexts(root, links));
  return index;
}

// The hits of a full-text query over `root`, its index first brought in line with its notes.
json workspace_search(const Args& a, workspace::Links links, const CallContext& ctx) {
  const std::string root = arg(a, "root");
  auto listed = listing_of(root, workspace::ListKind::Notes, links, ctx);
  auto& state = ctx.states.get<WatcherState>();
  std::shared_ptr<workspace::TextIndex> index;
  {
    const std::string key = watch_key(root);
    std::lock_guard lock(state.mutex);
    if (auto it = state.text_indexes.find(key); it != state.text_indexes.end()) index = it->second;
  }
  if (!index) index = text_index_for(root, watch_key(root), state);
  index->sync(listed, workspace::NoteTexts(root, links));
  const auto limit = a.has("limit") ? a.get<std::uint64_t>("limit") : 30;
  return index->search(arg(a, "query"), std::min<std::uint64_t>(limit, 1000));
}

std::size_t bounded(const Args& args, std::string_view key, std::size_t fallback, std::size_t most) {
  if (!args.has(key)) return fallback;
  return std::min<std::size_t>(args.get<std::uint64_t>(key), most);
}

// The link rule the commands were registered with.
std::atomic<workspace::Links> registered_links{workspace::Links::Follow};

}  // namespace

std::shared_ptr<workspace::LinkIndex> workspace_link_index(const std::string& root, const CallContext& ctx) {
  check_no_nul(root);
  return link_index_of(root, registered_links.load(), ctx);
}

std::vector<workspace::FileRecord> workspace_files(const std::string& root, const CallContext& ctx) {
  check_no_nul(root);
  return workspace::file_records(*listing_of(root, workspace::ListKind::Files, registered_links.load(), ctx));
}

void register_workspace_commands(Dispatcher& d, workspace::Links links) {
  registered_links.store(links);
  using namespace workspace;
  constexpr std::string_view kMove[] = {"root", "from", "to"};
  constexpr std::string_view kNote[] = {"root", "relPath", "markdown", "sidecar"};
  constexpr std::string_view kFile[] = {"root", "relPath", "base64"};
  constexpr std::string_view kUrl[] = {"url"};
  d.register_command("note_read", string_args(kRootAndRelPath, note_read, links));
  d.register_command("note_write", string_args(kNote, note_write, links));
  d.register_command("note_create", string_args(kNote, note_create, links));
  d.register_command("note_delete", string_args(kRootAndRelPath, note_delete, links));
  d.register_command("note_rename", string_args(kMove, note_rename, links));
  d.register_command("file_read", string_args(kRootAndRelPath, file_read, links));
  // Part of a file: {base64: bytes [offset, offset + length) cut at the end and at
  // kMaxRangeBytes, size: the whole file's}.
  d.register_command("file_read_range", [links](const Args& a, const CallContext&) {
    const FileReader file = file_open(arg(a, "root"), arg(a, "relPath"), links);
    const std::string bytes =
        file.read(a.get<std::uint64_t>("offset"), std::min(a.get<std::uint64_t>("length"), kMaxRangeBytes));
    return json{{"base64", base64_encode(bytes)}, {"size", file.size()}};
  });
  d.register_command("file_write", string_args(kFile, file_write, links));
  d.register_command("file_delete", string_args(kRootAndRelPath, file_delete, links));
  d.register_command("file_rename", string_args(kMove, file_rename, links));
  d.register_command("folder_create", string_args(kRootAndRelPath, folder_create, links));
  d.register_command("folder_delete", string_args(kRootAndRelPath, folder_delete, links));
  d.register_command("folder_rename", string_args(kMove, folder_rename, links));

  // Many notes in one call (link maintenance over a whole workspace): each read or written as by
  // the commands for one; a note that fails answers {error} in its place and the rest go on.
  d.register_command("note_read_batch", [links](const Args& a, const CallContext&) {
    const std::string root = arg(a, "root");
    json out = json::array();
    for (const auto& rel : a.get<std::vector<std::string>>("relPaths")) {
      try {
        out.push_back(note_read(root, rel, links));
      } catch (const std::exception& e) {
        out.push_back(json{{"error", e.what()}});
      }
    }
    return out;
  });
  d.register_command("note_write_batch", [links](const Args& a, const CallContext&) {
    const std::string root = arg(a, "root");
    json out = json::array();
    for (const auto& note : a.value("notes")) {
      try {
        auto field = [&](const char* key) {
          auto it = note.find(key);
          if (it == note.end()) throw std::invalid_argument(std::string("missing field `") + key + "`");
          return it->get<std::string>();
        };
        note_write(root, field("relPath"), field("markdown"), field("sidecar"), links);
        out.push_back(json{{"ok", true}});
      } catch (const std::exception& e) {
        out.push_back(json{{"error", e.what()}});
      }
    }
    return out;
  });

  d.register_command("open_url", string_args(kUrl, open_url));
  d.register_command("open_external", string_args(kRootAndRelPath, open_external));
  d.register_command("reveal_path", string_args(kRootAndRelPath, reveal_path));
  d.register_command("note_download", string_args(kRootAndRelPath, note_download));
  d.register_command("icloud_workspace_root", [](const Args&, const CallContext&) { return icloud_workspace_root(); });

  // Each listing command answers as a value or, for callers that take streams, as its text in
  // pieces; the scan then reads the note texts only as its stream is read.
  auto listing = [links](const Args& a, const CallContext& ctx, ListKind kind) {
    return listing_of(arg(a, "root"), kind, links, ctx);
  };
  d.register_command(
      "workspace_scan",
      [links, listing](const Args& a, const CallContext& ctx) {
        return notes_json(note_records(*listing(a, ctx, ListKind::Notes), true, arg(a, "root"), links), true);
      },
      [links, listing](const Args& a, const CallContext& ctx) {
        return scan_stream(listing(a, ctx, ListKind::Notes), arg(a, "root"), links);
      });
  // The scan narrowed to the notes whose text may name one of `names` (link maintenance after a
  // rename reads only those).
  auto name_test = [](const Args& a) {
    return std::make_shared<const NameTest>(a.get<std::vector<std::string>>("names"));
  };
  d.register_command(
      "workspace_scan_naming",
      [links, listing, name_test](const Args& a, const CallContext& ctx) {
        auto test = name_test(a);
        auto notes = note_records(*listing(a, ctx, ListKind::Notes), true, arg(a, "root"), links);
        std::erase_if(notes, [&](const NoteRecord& n) { return !(*test)(n.text); });
        return notes_json(std::move(notes), true);
      },
      [links, listing, name_test](const Args& a, const CallContext& ctx) {
        return scan_stream(listing(a, ctx, ListKind::Notes), arg(a, "root"), links, name_test(a));
      });
  d.register_command(
      "workspace_list_notes",
      [listing](const Args& a, const CallContext& ctx) {
        return notes_json(note_records(*listing(a, ctx, ListKind::Notes), false, {}, Links::Follow), false);
      },
      [listing](const Args& a, const CallContext& ctx) {
        return list_stream(listing(a, ctx, ListKind::Notes), ListKind::Notes);
      });
  d.register_command(
      "workspace_list_files",
      [listing](const Args& a, const CallContext& ctx) {
        return files_json(file_records(*listing(a, ctx, ListKind::Files)));
      },
      [listing](const Args& a, const CallContext& ctx) {
        return list_stream(listing(a, ctx, ListKind::Files), ListKind::Files);
      });
  d.register_command(
      "workspace_list_folders",
      [listing](const Args& a, const CallContext& ctx) {
        return folders_json(folder_records(*listing(a, ctx, ListKind::Folders)));
      },
      [listing](const Args& a, const CallContext& ctx) {
        return list_stream(listing(a, ctx, ListKind::Folders), ListKind::Folders);
      });

  // The link index: bounded pages of it, one note's backlinks, names for completion, broken links.
  d.register_command("link_index_page", [links](const Args& a, const CallContext& ctx) {
    return link_index_of(arg(a, "root"), links, ctx)
        ->page(bounded(a, "offset", 0, SIZE_MAX), bounded(a, "limit", kLinkIndexPage, kLinkIndexPage));
  });
  d.register_command("link_index_digest", [links](const Args& a, const CallContext& ctx) {
    return link_index_of(arg(a, "root"), links, ctx)
        ->digest(bounded(a, "offset", 0, SIZE_MAX), bounded(a, "limit", kLinkIndexPage, kLinkIndexPage));
  });
  d.register_command("link_index_backlinks", [links](const Args& a, const CallContext& ctx) {
    return link_index_of(arg(a, "root"), links, ctx)->backlinks(arg(a, "relPath"));
  });
  d.register_command("link_index_names", [links](const Args& a, const CallContext& ctx) {
    const std::string query = a.has("query") ? arg(a, "query") : std::string();
    return link_index_of(arg(a, "root"), links, ctx)->names(query, bounded(a, "limit", 50, kLinkIndexPage));
  });
  d.register_command("link_index_broken", [links](const Args& a, const CallContext& ctx) {
    return link_index_of(arg(a, "root"), links, ctx)->broken(bounded(a, "limit", 500, kLinkIndexPage));
  });

  d.register_command("workspace_search",
                     [links](const Args& a, const CallContext& ctx) { return workspace_search(a, links, ctx); });

  d.register_command("workspace_watch",
                     [links](const Args& a, const CallContext& ctx) { return workspace_watch(a, ctx, links); });
  d.register_command("workspace_unwatch", workspace_unwatch);
}

}  // namespace orvane
