#include "workspace/commands.hpp"

#include <memory>

#include "workspace/files.hpp"
#include "workspace/handoff.hpp"
#include "workspace/listing.hpp"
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

json workspace_watch(const Args& args, const CallContext& ctx) {
  const std::string root = arg(args, "root");
  workspace::check_workspace_root(root);
  const std::string key = watch_key(root);
  EventSink* events = &ctx.events;
  auto watcher = std::make_shared<FolderWatcher>(root, [root, events](const std::vector<std::string>& paths) {
    if (workspace::change_is_relevant(root, paths)) events->emit(kWorkspaceChangedEvent, json{{"root", root}});
  });
  auto& state = ctx.states.get<WatcherState>();
  std::lock_guard lock(state.mutex);
  // The watcher replaced, if any, stops here, under the lock.
  state.watchers[key] = std::move(watcher);
  return nullptr;
}

json workspace_unwatch(const Args& args, const CallContext& ctx) {
  const std::string root = arg(args, "root");
  check_no_nul(root);
  const std::string key = watch_key(root);
  auto& state = ctx.states.get<WatcherState>();
  std::lock_guard lock(state.mutex);
  state.watchers.erase(key);
  return nullptr;
}

}  // namespace

void register_workspace_commands(Dispatcher& d, workspace::Links links) {
  using namespace workspace;
  d.register_command("note_read", [links](const Args& a, const CallContext&) {
    return note_read(arg(a, "root"), arg(a, "relPath"), links);
  });
  d.register_command("note_write", [links](const Args& a, const CallContext&) {
    note_write(arg(a, "root"), arg(a, "relPath"), arg(a, "markdown"), arg(a, "sidecar"), links);
    return json(nullptr);
  });
  d.register_command("note_create", [links](const Args& a, const CallContext&) {
    note_create(arg(a, "root"), arg(a, "relPath"), arg(a, "markdown"), arg(a, "sidecar"), links);
    return json(nullptr);
  });
  d.register_command("note_delete", [links](const Args& a, const CallContext&) {
    note_delete(arg(a, "root"), arg(a, "relPath"), links);
    return json(nullptr);
  });
  d.register_command("note_rename", [links](const Args& a, const CallContext&) {
    note_rename(arg(a, "root"), arg(a, "from"), arg(a, "to"), links);
    return json(nullptr);
  });
  d.register_command("file_read", [links](const Args& a, const CallContext&) {
    return json(file_read(arg(a, "root"), arg(a, "relPath"), links));
  });
  d.register_command("file_write", [links](const Args& a, const CallContext&) {
    file_write(arg(a, "root"), arg(a, "relPath"), arg(a, "base64"), links);
    return json(nullptr);
  });
  d.register_command("file_delete", [links](const Args& a, const CallContext&) {
    file_delete(arg(a, "root"), arg(a, "relPath"), links);
    return json(nullptr);
  });
  d.register_command("file_rename", [links](const Args& a, const CallContext&) {
    file_rename(arg(a, "root"), arg(a, "from"), arg(a, "to"), links);
    return json(nullptr);
  });
  d.register_command("folder_create", [links](const Args& a, const CallContext&) {
    folder_create(arg(a, "root"), arg(a, "relPath"), links);
    return json(nullptr);
  });
  d.register_command("folder_delete", [links](const Args& a, const CallContext&) {
    folder_delete(arg(a, "root"), arg(a, "relPath"), links);
    return json(nullptr);
  });
  d.register_command("folder_rename", [links](const Args& a, const CallContext&) {
    folder_rename(arg(a, "root"), arg(a, "from"), arg(a, "to"), links);
    return json(nullptr);
  });

  d.register_command("open_url", [](const Args& a, const CallContext&) {
    open_url(arg(a, "url"));
    return json(nullptr);
  });
  d.register_command("open_external", [](const Args& a, const CallContext&) {
    open_external(arg(a, "root"), arg(a, "relPath"));
    return json(nullptr);
  });
  d.register_command("reveal_path", [](const Args& a, const CallContext&) {
    reveal_path(arg(a, "root"), arg(a, "relPath"));
    return json(nullptr);
  });
  d.register_command("note_download", [](const Args& a, const CallContext&) {
    note_download(arg(a, "root"), arg(a, "relPath"));
    return json(nullptr);
  });
  d.register_command("icloud_workspace_root", [](const Args&, const CallContext&) { return icloud_workspace_root(); });

  d.register_command("workspace_scan", [links](const Args& a, const CallContext&) {
    return notes_json(list_notes(arg(a, "root"), true, links), true);
  });
  d.register_command("workspace_list_notes", [links](const Args& a, const CallContext&) {
    return notes_json(list_notes(arg(a, "root"), false, links), false);
  });
  d.register_command("workspace_list_files", [links](const Args& a, const CallContext&) {
    return files_json(list_files(arg(a, "root"), links));
  });
  d.register_command("workspace_list_folders", [links](const Args& a, const CallContext&) {
    return folders_json(list_folders(arg(a, "root"), links));
  });

  d.register_command("workspace_watch", workspace_watch);
  d.register_command("workspace_unwatch", workspace_unwatch);
}

}  // namespace orvane
