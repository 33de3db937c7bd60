// What the workspace and preview tests share: a temporary folder, an event sink that records,
// and a dispatcher with the workspace commands, called through its JSON interface.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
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
#include "workspace/commands.hpp"

namespace orvane::testing_support {

using nlohmann::json;
using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/orvane-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Event {
  std::string name;
  json payload;
};

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view name, const json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), payload});
    cv_.notify_all();
  }
  void emit_to(std::string_view, std::string_view name, const json& payload) override { emit(name, payload); }

  // Waits until more than `seen` events were recorded.
  bool wait_beyond(std::size_t seen, std::chrono::milliseconds patience = 5s) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, patience, [&] { return events_.size() > seen; });
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

inline void write_file(const std::string& path, std::string_view content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Sets the modification time (seconds since the epoch) without following links.
inline void set_mtime(const std::string& path, long seconds, long nanoseconds = 0) {
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    manage_feature_states(states);
    dispatcher = std::make_unique<Dispatcher>(states, events);
    register_workspace_commands(*dispatcher);
    register_preview_commands(*dispatcher);
    root = tmp.path() + "/ws";
    std::filesystem::create_directories(root);
  }
  ~WorkspaceTest() override { dispatcher->shutdown(); }

  Answer call(std::string_view name, json args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    dispatcher->dispatch(name, std::move(args), "main", [promise](Answer a) { promise->set_value(std::move(a)); });
    if (future.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << name << ": no answer";
      return Answer::error("no answer");
    }
    return future.get();
  }
  // The result of a call that must succeed.
  json ok(std::string_view name, json args) {
    Answer a = call(name, args);
    EXPECT_TRUE(a.ok) << name << " " << args.dump() << " failed: " << a.value.dump();
    return a.value;
  }
  // The message of a call that must fail.
  std::string error(std::string_view name, json args) {
    Answer a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " " << args.dump() << " succeeded: " << a.value.dump();
    return a.value.is_string() ? a.value.get<std::string>() : a.value.dump();
  }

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

  TempDir tmp;
  RecordingSink events;
  StateRegistry states;
  std::unique_ptr<Dispatcher> dispatcher;
  std::string root;
};

}  // namespace orvane::testing_support
