// Runs of the outside CLI coding agents, claude and codex, over a workspace folder: a run on a
// pseudo-terminal of 40 rows by 120 columns, or (claude with interactive permissions) on three
// pipes, its standard input fed by the front end. Every line of output reaches the windows as
// "agent://line" {runId, stream, line}, and the run's end as one "agent://exit" {runId, code,
// error: null}, keys in that order.
//
// The run's reader threads own the child and its output; the state holds what a cancel and the
// input need. A run ends once its child has exited and what it left readable was delivered (up to
// 1 s, for a job it started that holds the output); the child's process group is then hung up, the
// child reaped, the run's own entry removed and the exit emitted. Every function here is safe to
// call from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/login_env.hpp"
#include "agent/state.hpp"
#include "lib/child.hpp"
#include "lib/events.hpp"

namespace orvane {

// One run as the state keeps it: the handle that signals its child and, for an interactive run,
// the child's standard input (-1 once closed).
class AgentRun {
 public:
  enum class Kind { Pty, Interactive };
  AgentRun(Kind kind, std::shared_ptr<ChildProcess> process, int input = -1)
      : kind(kind), process(std::move(process)), input_(input) {}
  ~AgentRun();
  AgentRun(const AgentRun&) = delete;
  AgentRun& operator=(const AgentRun&) = delete;

  const Kind kind;
  const std::shared_ptr<ChildProcess> process;

  // Writes all of `data` while the input is open, nothing once it is closed; throws OsError
  // ("Broken pipe (os error 32)" when the child no longer reads it) when writing fails.
  void write_input(std::string_view data);
  void close_input();

 private:
  std::mutex input_mutex_;
  int input_;
};

namespace agent {

inline constexpr unsigned short kPtyRows = 40, kPtyCols = 120;
inline constexpr std::size_t kReadBlock = 8192;

struct RunRequest {
  std::string run_id, provider, root, prompt;
  std::optional<std::string> model, session_id;  // empty counts as not given
  bool bypass_permissions = false, read_only = false, interactive_permissions = false;
};

// Whether the request is an interactive run (claude with interactive permissions).
bool interactive(const RunRequest& request);
// The child's arguments, after the program.
std::vector<std::string> run_arguments(const RunRequest& request);
// The changes to the application's environment, in order: TERM, NO_COLOR, CLICOLOR, the login
// pairs but _, PWD, PATH, SHLVL and OLDPWD, then PATH `path`.
std::vector<std::pair<std::string, std::optional<std::string>>> run_environment(const EnvPairs& login, const std::string& path);

// Starts the run; returns once its child and threads are started. Throws std::runtime_error with
// the message the command answers; a run that did not start left no entry and emitted nothing.
// `events` must outlive the run.
void start_run(const std::shared_ptr<AgentState>& state, EventSink& events, RunRequest request);
// The input of an interactive run: writes `data` as given / closes it. No interactive run of that
// id: nothing. write_input throws OsError when the write fails.
void write_input(AgentState& state, const std::string& run_id, std::string_view data);
void end_input(AgentState& state, const std::string& run_id);
// Hangs up (pseudo-terminal) or kills (pipes) the run's child and its process group; the entry
// stays until the run's reader has ended it. No run of that id, or a child already reaped: nothing.
void cancel_run(AgentState& state, const std::string& run_id);

// Splits a byte stream into lines at "\n": the terminator and every carriage return before it
// dropped, empty lines skipped. The line given to `on_line` is valid until it returns.
class LineSplitter {
 public:
  using OnLine = std::function<void(std::string_view)>;
  explicit LineSplitter(OnLine on_line) : on_line_(std::move(on_line)) {}
  void feed(std::string_view bytes);
  // The last line, when the stream did not end with "\n".
  void finish();

 private:
  void line(std::string_view bytes);
  OnLine on_line_;
  std::string pending_;
};

// The stream of a pseudo-terminal line: "stdout" when it begins, past white space, with "{".
const char* pty_stream(std::string_view line);

}  // namespace agent
}  // namespace orvane
