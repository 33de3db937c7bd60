// One registered terminal session, as the registry, its output reader and its input writer
// share it. Internal to the terminal module.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/pty.hpp"
#include "terminal/scrollback.hpp"
#include "terminal/ssh_handoff.hpp"

namespace orvane {

class TerminalSession {
 public:
  enum class Start { Pending, Running, Failed };

  std::string id;
  std::string window_label;  // guarded by the registry's mutex

  // Set by the create that reserved the id; read after `wait_started` answered Running.
  std::mutex start_mutex;
  std::condition_variable started;
  Start start = Start::Pending;
  std::string start_error;

  std::uint32_t pid = 0;
  std::uint64_t created_ms = 0;
  std::optional<std::string> cwd;
  std::optional<std::string> agent;              // the agent CLI the program names
  std::optional<std::string> resume_session_id;  // guarded by the registry's mutex
  std::filesystem::path codex_sessions_dir;
  std::filesystem::path claude_projects_dir;
  std::shared_ptr<PtyChild> child;
  std::shared_ptr<terminal::SharedScrollback> scrollback = std::make_shared<terminal::SharedScrollback>();
  std::atomic<std::uint64_t> work_ms{0};
  std::atomic<std::uint64_t> input_ms{0};
  // The one-use file of the ssh password, while there is one: it goes when the session does.
  std::shared_ptr<terminal::SshSecretFile> ssh_secret;

  // Input not yet written, in the order it was given.
  std::mutex input_mutex;
  std::condition_variable input_ready;
  std::deque<std::string> input;
  bool input_closed = false;
  std::optional<std::string> input_error;

  // Waits until the start is decided; true when the child runs.
  bool running() {
    std::lock_guard lock(start_mutex);
    return start == Start::Running;
  }
  bool wait_started() {
    std::unique_lock lock(start_mutex);
    started.wait(lock, [&] { return start != Start::Pending; });
    return start == Start::Running;
  }
  void set_start(Start outcome, std::string error = {}) {
    {
      std::lock_guard lock(start_mutex);
      start = outcome;
      start_error = std::move(error);
    }
    started.notify_all();
  }
  void close_input() {
    {
      std::lock_guard lock(input_mutex);
      input_closed = true;
      input.clear();
    }
    input_ready.notify_all();
  }
};

}  // namespace orvane
