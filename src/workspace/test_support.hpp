// The fixture of the workspace and preview tests: a temporary folder with a workspace root in
// it, and a dispatcher with the workspace and preview commands, called through its JSON
// interface. The helpers it builds on are in src/testing.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "preview/preview.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/recording_sink.hpp"
#include "testing/temp_dir.hpp"
#include "workspace/commands.hpp"
#include "workspace/watcher_state.hpp"

namespace orvane::testing_support {

using nlohmann::json;
using namespace std::chrono_literals;

class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    root = tmp.path() + "/ws";
    std::filesystem::create_directories(root);
    // a watch brings the root's search index in line: kept here, not in the user's data folder
    states.get<WatcherState>().search_dir = tmp.path() + "/search-index";
  }

  Answer call(std::string_view name, json args) { return commands.call(name, std::move(args)); }
  json ok(std::string_view name, json args) { return commands.ok(name, std::move(args)); }
  std::string error(std::string_view name, json args) { return commands.error(name, std::move(args)); }

  std::string at(const std::string& rel) const { return root + "/" + rel; }
  json args(std::string rel) const { return json{{"root", root}, {"relPath", std::move(rel)}}; }
  json move_args(std::string from, std::string to) const { return json{{"root", root}, {"from", from}, {"to", to}}; }

  // Names in a folder, sorted.
  static std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared after `tmp`: the dispatcher and its watchers stop before the folder goes.
  TempDir tmp;
  CommandDispatcher commands{[](Dispatcher& d) { register_workspace_commands(d); }, register_preview_commands};
  RecordingSink& events = commands.events;
  StateRegistry& states = commands.states;
  std::unique_ptr<Dispatcher>& dispatcher = commands.dispatcher;
  std::string root;
};

}  // namespace orvane::testing_support
