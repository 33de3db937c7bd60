/*
 * Runs each agent CLI as a child process and turns its output into events from detached threads.
 * start_run settles the executable and environment, then starts the child on a terminal or on
 * pipes, enters an AgentRun in the state's map and opens a StartGate that holds the threads back.
 * From there bytes go through read_output and LineSplitter to an Emitter; after the last line the
 * child is reaped, the entry removed and the exit emitted, in that order. Input and cancel calls
 * reach a run through the map, guarded by the state's mutex, while each run guards its input
 * descriptor with its own.
 */
#include "agent/runs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "lib/os_error.hpp"
#include "lib/pty.hpp"
#include "workspace/paths.hpp"

namespace orvane {

// Takes no lock: callers hold the run by shared_ptr, so none can still be writing when the last
// owner lets go.
AgentRun::~AgentRun() {
  if (input_ >= 0) ::close(input_);
}

void AgentRun::write_input(std::string_view data) {
  // Held for the whole write, so that two messages cannot interleave and close_input cannot close
  // the descriptor in the middle of one.
  std::lock_guard lock(input_mutex_);
  if (input_ < 0) return;
  const int error = write_all_to_child(input_, data);
  if (error != 0) throw OsError(error);
}

void AgentRun::close_input() {
  std::lock_guard lock(input_mutex_);
  if (input_ >= 0) ::close(input_);
  // With -1 a second close, a later write and the destructor leave the descriptor alone; its old
  // number may by then belong to another file.
  input_ = -1;
}

namespace agent {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

// What a run's output may still deliver once its child has exited.
constexpr auto kExitGrace = std::chrono::seconds(1);

// Where a run's lines and end go.
class Emitter {
 public:
  Emitter(EventSink& events, std::string run_id) : events_(events), run_id_(std::move(run_id)) {}

  void line(const char* stream, std::string_view bytes) {
    // ordered_json keeps keys in the order they are assigned, where the library's default type
    // sorts them by name.
    ordered_json payload;
    payload["runId"] = run_id_;
    payload["stream"] = stream;
    // Output may hold any bytes, but nlohmann's serializer throws on strings that are not valid
    // UTF-8.
    payload["line"] = workspace::utf8_lossy(bytes);
    try {
      events_.emit_ordered("agent://line", payload);
    } catch (...) {
      // A failing emission is not the run's end.
    }
  }

  void exit(std::optional<int> code) {
    ordered_json payload;
    payload["runId"] = run_id_;
    // A default-constructed ordered_json is null, which is what a run without a known code
    // reports.
    payload["code"] = code ? ordered_json(*code) : ordered_json();
    payload["error"] = nullptr;
    // Swallowed because this runs on a detached thread, where an escaping exception would
    // terminate the whole application.
    try {
      events_.emit_ordered("agent://exit", payload);
    } catch (...) {
    }
  }

 private:
  EventSink& events_;
  const std::string run_id_;
};

// Reads `fd` (non-blocking) until its end, or until `child` has exited and the grace after that
// has passed. Answers whether the end of the output was reached.
bool read_output(int fd, const ChildProcess& child, LineSplitter& lines) {
  char buffer[kReadBlock];
  std::optional<Clock::time_point> deadline;
  bool ended = false;
  while (!ended) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {child.pidfd(), POLLIN, 0}};
    // The pidfd of an exited child stays readable, so it leaves the set once the deadline is
    // known; otherwise each poll would return at once and the loop would spin through the grace.
    const int count = child.pidfd() >= 0 && !deadline ? 2 : 1;
    int timeout = -1;
    if (deadline) {
      // Rounded up: with 0.4 ms left this gives 1, where truncation would give 0 and end the loop
      // before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) break;
      timeout = static_cast<int>(left);
    }
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0) {
      // The next pass computes the timeout afresh from the deadline, so interruptions do not
      // lengthen the grace.
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;  // the deadline is checked above
    if (count == 2 && fds[1].revents) deadline = Clock::now() + kExitGrace;
    // Tests for any event, since poll reports POLLHUP and POLLERR unasked; the read below then
    // finds the end or the error.
    if (!fds[0].revents) continue;
    // Read while there is output, so that a busy stream is not polled for every block.
    while (true) {
      // Relies on the descriptor being non-blocking: EAGAIN is what leads back to the poll. A
      // blocking read would hide the child's exit while a leftover job keeps the output open.
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // EIO from a terminal: every subordinate descriptor is closed.
      if (n == 0 || errno != EAGAIN) ended = true;
      break;
    }
  }
  // Delivers an unterminated last line, also when the grace ran out.
  lines.finish();
  return ended;
}

// The start of a run's threads: each waits until all are started, and ends without a word when
// one could not be.
class StartGate {
 public:
  void open(bool go) {
    std::lock_guard lock(mutex_);
    decided_ = true;
    go_ = go;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    // The predicate serves a thread that arrives after open() and so missed the notification.
    // decided_ is separate from go_ to tell "not yet" from "no".
    cv_.wait(lock, [&] { return decided_; });
    return go_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool decided_ = false, go_ = false;
};

// Set when a thread is done.
class Done {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// Adds the flag to those already set, which a bare F_SETFL would clear. The two ends of a pipe
// have separate flags, so the child's end is not affected.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Removes the run's own entry (a later run under the same id keeps its own) and emits the exit.
void finish_run(AgentState& state, const std::shared_ptr<AgentRun>& run, const std::string& run_id, Emitter& emitter,
                std::optional<int> code) {
  {
    std::lock_guard lock(state.mutex);
    auto it = state.runs.find(run_id);
    if (it != state.runs.end() && it->second == run) state.runs.erase(it);
  }
  // Runs after the lock is released and the entry is gone, so a listener may call back into the
  // state without a deadlock and may reuse the id at once.
  emitter.exit(code);
}

// Ends the output of a child that has exited: a job it left holding the output is hung up, as a
// closed terminal would hang it up, before the child is reaped.
void hang_up_leftovers(ChildProcess& child, bool output_ended) {
  if (output_ended) return;
  // Until it is reaped, the exited child keeps its pid, so the group's number cannot pass to
  // strangers. SIGCONT follows because a stopped job acts on the hang-up only once it continues.
  child.signal(SIGHUP, true);
  child.signal(SIGCONT, true);
}

std::shared_ptr<AgentRun> lookup(AgentState& state, const std::string& run_id) {
  std::lock_guard lock(state.mutex);
  auto it = state.runs.find(run_id);
  // Hands out a shared owner, so the run stays valid if finish_run erases it meanwhile, and a slow
  // input write does not hold the state's mutex against a cancel.
  return it == state.runs.end() ? nullptr : it->second;
}

void insert(AgentState& state, const std::string& run_id, const std::shared_ptr<AgentRun>& run) {
  std::lock_guard lock(state.mutex);
  // Replaces an earlier run under the same id. That run's threads still own it and finish it, but
  // cancel and input calls now reach the new one.
  state.runs[run_id] = run;
}

// A thread that could not start: the child and its group are killed and reaped, the entry goes,
// and the start fails with the system's text.
[[noreturn]] void abandon(AgentState& state, const std::shared_ptr<AgentRun>& run, const std::string& run_id,
                          const std::system_error& error) {
  // The kill comes before the wait, which would otherwise last as long as the CLI chooses to run.
  run->process->signal(SIGKILL, true);
  run->process->wait();
  {
    std::lock_guard lock(state.mutex);
    auto it = state.runs.find(run_id);
    if (it != state.runs.end() && it->second == run) state.runs.erase(it);
  }
  throw std::runtime_error(os_error_text(error.code().value()));
}

void start_pty_run(const std::shared_ptr<AgentState>& state, EventSink& events, const RunRequest& r,
                   const std::string& executable, const std::vector<std::string>& env) {
  PtySpawn spec;
  spec.program = executable;
  spec.args = run_arguments(r);
  spec.cwd = r.root;
  spec.home_if_missing = false;
  spec.env = env;
  spec.cols = kPtyCols;
  spec.rows = kPtyRows;
  std::shared_ptr<PtyChild> child;
  try {
    child = std::make_shared<PtyChild>(PtyChild::spawn(spec));
  } catch (const PtySpawnError& e) {
    // The first text says the terminal could not be created, the second that the program could not
    // be run; only the second names the executable.
    if (e.opening) throw std::runtime_error(r.provider + " PTY 생성 실패: " + e.what());
    throw std::runtime_error(r.provider + " 실행 실패: " + e.what() + " (binary: " + executable + ")");
  }
  auto run = std::make_shared<AgentRun>(AgentRun::Kind::Pty, child->process());
  // Must come before the gate opens: a child that ends at once could otherwise have finish_run
  // look for the entry first, and it would then stay in the map for good.
  insert(*state, r.run_id, run);
  auto gate = std::make_shared<StartGate>();
  try {
    // The shared pointers are captured by value, so the detached thread keeps state, run and child
    // alive after this function returns; `events` is only referred to.
    std::thread([state, run, child, gate, run_id = r.run_id, &events] {
      if (!gate->wait()) return;
      Emitter emitter(events, run_id);
      LineSplitter lines([&](std::string_view line) { emitter.line(pty_stream(line), line); });
      const bool ended = read_output(child->master(), *child->process(), lines);
      // The output can also end while the child still runs, when it closes its terminal. It is
      // then not hung up, and the wait below lasts until it exits by itself.
      if (child->process()->exited()) hang_up_leftovers(*child->process(), ended);
      // A child ended by a signal reports 1 here.
      const auto code = child->wait();
      finish_run(*state, run, run_id, emitter, code ? std::optional<int>(static_cast<int>(*code)) : std::nullopt);
    }).detach();
  } catch (const std::system_error& e) {
    abandon(*state, run, r.run_id, e);
  }
  gate->open(true);
}

void start_interactive_run(const std::shared_ptr<AgentState>& state, EventSink& events, const RunRequest& r,
                           const std::string& executable, const std::vector<std::string>& env) {
  PipedSpawn spec;
  spec.argv.push_back(executable);
  for (auto& arg : run_arguments(r)) spec.argv.push_back(std::move(arg));
  spec.cwd = r.root;
  spec.env = env;
  std::shared_ptr<PipedChild> child;
  try {
    child = std::make_shared<PipedChild>(spawn_piped(spec));
  } catch (const OsError& e) {
    // Names claude outright because interactive() admits no other provider.
    throw std::runtime_error("claude 실행 실패: " + std::string(e.what()) + " (binary: " + executable + ")");
  }
  if (child->in < 0) throw std::runtime_error("stdin 파이프 생성 실패");
  if (child->out < 0) throw std::runtime_error("stdout 파이프 생성 실패");
  if (child->err < 0) throw std::runtime_error("stderr 파이프 생성 실패");
  set_nonblocking(child->out);
  set_nonblocking(child->err);
  // The exchange moves the descriptor to the AgentRun and leaves -1 behind, so it has a single
  // owner.
  auto run = std::make_shared<AgentRun>(AgentRun::Kind::Interactive, child->process, std::exchange(child->in, -1));
  insert(*state, r.run_id, run);
  auto gate = std::make_shared<StartGate>();
  auto errors_done = std::make_shared<Done>();
  try {
    std::thread([child, gate, errors_done, run_id = r.run_id, &events] {
      if (gate->wait()) {
        Emitter emitter(events, run_id);
        LineSplitter lines([&](std::string_view line) { emitter.line("stderr", line); });
        read_output(child->err, *child->process, lines);
      }
      // The stdout thread waits for this without a limit, so it has to be set whichever way the
      // gate went.
      errors_done->set();
    }).detach();
  } catch (const std::system_error& e) {
    abandon(*state, run, r.run_id, e);
  }
  try {
    std::thread([state, run, child, gate, errors_done, run_id = r.run_id, &events] {
      if (!gate->wait()) return;
      Emitter emitter(events, run_id);
      LineSplitter lines([&](std::string_view line) { emitter.line("stdout", line); });
      bool ended = read_output(child->out, *child->process, lines);
      if (child->process->exited()) hang_up_leftovers(*child->process, ended);
      // The error reader's lines come before the exit.
      errors_done->wait();
      std::optional<int> code;
      if (auto status = child->process->wait()) {
        // An exit with status 3 reports 3; a child killed by a signal, as cancel_run does to this
        // kind of run, reports -1. With no status the code stays null.
        if (WIFEXITED(*status)) code = WEXITSTATUS(*status);
        else if (WIFSIGNALED(*status)) code = -1;
      }
      finish_run(*state, run, run_id, emitter, code);
    }).detach();
  } catch (const std::system_error& e) {
    // The error reader is already waiting at the gate. Without this it would wait forever and keep
    // the child's pipes open.
    gate->open(false);
    abandon(*state, run, r.run_id, e);
  }
  gate->open(true);
}

// These are the characters with Unicode's White_Space property. U+FEFF and U+200B are not among
// them, so a line that begins with a byte order mark counts as starting with text.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// start_run chooses pipes or terminal by this and run_arguments the flags to match; both have to
// ask here, or the child would expect its input in another form than it gets.
bool interactive(const RunRequest& r) { return r.provider == "claude" && r.interactive_permissions; }

std::vector<std::string> run_arguments(const RunRequest& r) {
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  std::vector<std::string> args;
  if (r.provider == "codex") {
    args.push_back("exec");
    // `resume` is a subcommand of `exec`, so it goes before the options: session "s1" gives `exec
    // resume s1 --skip-git-repo-check ...`.
    if (given(r.session_id)) args.insert(args.end(), {"resume", *r.session_id});
    args.push_back("--skip-git-repo-check");
    args.push_back("-c");
    // read_only is tested first and wins when both flags are set, as in the claude branch below.
    // The inner quotes are part of the argument, since no shell strips them.
    args.push_back(r.read_only            ? R"(sandbox_mode="read-only")"
                   : r.bypass_permissions ? R"(sandbox_mode="danger-full-access")"
                                          : R"(sandbox_mode="workspace-write")");
    args.insert(args.end(), {"-c", R"(approval_policy="never")", "--json"});
    if (given(r.model)) args.insert(args.end(), {"-m", *r.model});
    // The prompt is an operand even when it begins with "-".
    args.insert(args.end(), {"--", r.prompt});
    return args;
  }
  if (interactive(r)) {
    // The prompt is absent from these arguments: with stream-json input the messages arrive on
    // standard input, through write_input.
    args = {"--output-format", "stream-json", "--verbose", "--input-format", "stream-json",
            "--permission-prompt-tool", "stdio", "--permission-mode", "acceptEdits"};
  } else {
    args = {"-p", r.prompt, "--output-format", "stream-json", "--verbose"};
    if (r.read_only) {
      args.insert(args.end(), {"--permission-mode", "plan"});
    } else if (r.bypass_permissions) {
      args.push_back("--dangerously-skip-permissions");
    } else {
      args.insert(args.end(), {"--permission-mode", "acceptEdits"});
    }
  }
  if (given(r.model)) args.insert(args.end(), {"--model", *r.model});
  if (given(r.session_id)) args.insert(args.end(), {"--resume", *r.session_id});
  return args;
}

std::vector<std::pair<std::string, std::optional<std::string>>> run_environment(const EnvPairs& login, const std::string& path) {
  std::vector<std::pair<std::string, std::optional<std::string>>> env = {
      {"TERM", "xterm-256color"}, {"NO_COLOR", "1"}, {"CLICOLOR", "0"}};
  for (const auto& [name, value] : login) {
    // These describe the capturing shell itself, such as its folder and nesting depth, not the
    // child, which starts in the run's root. The login PATH is left out in favour of `path`: login
    // {PATH=/a, LANG=C} with path "/b" adds LANG=C, then PATH=/b.
    if (name == "_" || name == "PWD" || name == "PATH" || name == "SHLVL" || name == "OLDPWD") continue;
    env.emplace_back(name, value);
  }
  env.emplace_back("PATH", path);
  return env;
}

void start_run(const std::shared_ptr<AgentState>& state, EventSink& events, RunRequest r) {
  if (r.provider != "claude" && r.provider != "codex") throw std::runtime_error("unknown agent provider: " + r.provider);
  // The provider's name doubles as the program's, which the check above limits to two. The lookup
  // needs the tool folders, so the first start in a process may wait here for the login shell.
  const std::string executable = resolve_bin(r.provider);
  std::vector<std::string> env;
  try {
    env = changed_environment(run_environment(login_shell_env(), augmented_path()));
  } catch (const OsError& e) {
    throw std::runtime_error(r.provider + " 실행 실패: " + e.what() + " (binary: " + executable + ")");
  }
  if (interactive(r)) {
    start_interactive_run(state, events, r, executable, env);
  } else {
    start_pty_run(state, events, r, executable, env);
  }
}

void write_input(AgentState& state, const std::string& run_id, std::string_view data) {
  auto run = lookup(state, run_id);
  if (run && run->kind == AgentRun::Kind::Interactive) run->write_input(data);
}

void end_input(AgentState& state, const std::string& run_id) {
  auto run = lookup(state, run_id);
  if (run && run->kind == AgentRun::Kind::Interactive) run->close_input();
}

void cancel_run(AgentState& state, const std::string& run_id) {
  // Held through the signal: `run` refers into the map, and finish_run needs this mutex to erase
  // the entry.
  std::lock_guard lock(state.mutex);
  auto it = state.runs.find(run_id);
  if (it == state.runs.end()) return;
  const AgentRun& run = *it->second;
  // The CLI on a terminal may end on its own terms at the hang-up; the one on pipes is killed.
  run.process->signal(run.kind == AgentRun::Kind::Pty ? SIGHUP : SIGKILL, true);
}

// Lines may span calls: feed("ab\ncd") delivers "ab" and keeps "cd"; feed("e\r\n") then makes
// "cde\r", delivered as "cde". A line wholly inside one block is passed on without a copy.
void LineSplitter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (!found) {
      pending_.append(bytes);
      return;
    }
    const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (pending_.empty()) {
      line(bytes.substr(0, cut));
    } else {
      pending_.append(bytes.substr(0, cut));
      // The callback gets a view into pending_, so the clearing has to wait until it returns.
      line(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(cut + 1);
  }
}

void LineSplitter::finish() {
  if (pending_.empty()) return;
  std::string last = std::move(pending_);
  // A moved-from string has an unspecified value; clearing it makes a second finish() do nothing.
  pending_.clear();
  line(last);
}

// A terminal usually turns "\n" into "\r\n", so a child that writes "\r\n" itself yields two
// carriage returns. Those inside the line stay: "50%\r100%\r" becomes "50%\r100%".
void LineSplitter::line(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  if (!bytes.empty()) on_line_(bytes);
}

// A terminal merges the child's output and error streams, so the text has to tell them apart: `
// {"a":1}` gives "stdout", while "[1]" or "Error {" gives "stderr".
const char* pty_stream(std::string_view line) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  std::size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c == '{') return "stdout";
      if (!is_space(c)) return "stderr";
      ++i;
      continue;
    }
    // A multi-byte character: white space only when it is a well-formed one (a malformed
    // sequence reads as U+FFFD).
    const std::size_t len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    // A length of 0 marks a byte that cannot begin a character; the second test keeps the loop
    // below from reading past a sequence cut off at the line's end.
    if (len == 0 || i + len > line.size()) return "stderr";
    // Keeps the lead byte's payload bits, to which each further byte adds six: E3 80 80 goes 0x3,
    // 0xC0, 0x3000, the ideographic space, and is skipped.
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return "stderr";
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!is_space(cp)) return "stderr";
    i += len;
  }
  return "stderr";
}

}  // namespace agent
}  // namespace orvane
