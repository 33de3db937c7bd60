/*
 * Starts programs on terminals and carries bytes between them and the windows. A create reserves
 * the id in the registry, starts the child without holding the registry's lock, then leaves two
 * detached threads behind: one writes queued input to the terminal, the other decodes output into
 * the scrollback and sends it as events. Writes and resizes look the session up by id and then
 * work on the shared object, which the threads keep alive after the registry has let go of it. The
 * reader also winds the session up once the output ends or the child exits.
 */
#include "terminal/sessions.hpp"

#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "agent/login_env.hpp"
#include "lib/os_error.hpp"
#include "terminal/agents.hpp"
#include "terminal/session.hpp"
#include "terminal/utf8_chunks.hpp"
#include "workspace/paths.hpp"

extern char** environ;

namespace orvane::terminal {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

constexpr std::size_t kReadBlock = 4096;
// Output that arrives this soon after input or a resize is the echo of it, not a sign of work.
constexpr std::uint64_t kEchoWindowMs = 300;
// After the child has exited, output still on its way through the terminal is read until none
// has come for this long (or the terminal is closed), for at most kDrainLimit.
constexpr int kDrainQuietMs = 20;
constexpr auto kDrainLimit = std::chrono::milliseconds(1000);

std::runtime_error no_such_session(std::string_view id) {
  return std::runtime_error("no such terminal session: " + std::string(id));
}

std::vector<std::string> process_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) env.emplace_back(*entry);
  return env;
}

// Searches from the back, so the last of several entries wins: "A=1", "A=2" gives "2". The "="
// must follow the name directly, which keeps "TERMINFO=x" from answering for "TERM".
std::optional<std::string> lookup(const std::vector<std::string>& env, std::string_view name) {
  for (auto it = env.rbegin(); it != env.rend(); ++it) {
    if (it->size() > name.size() && (*it)[name.size()] == '=' && it->starts_with(name))
      return it->substr(name.size() + 1);
    if (it->size() == name.size() + 1 && it->starts_with(name) && it->back() == '=') return std::string();
  }
  return std::nullopt;
}

std::optional<std::string> lookup(const Pairs& pairs, std::string_view name) {
  for (const auto& [k, v] : pairs)
    if (k == name) return v;
  return std::nullopt;
}

// Drops every entry of that name before adding the new one, so the child sees a single value
// whatever duplicates the list held.
void set_var(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  std::erase_if(env, [&](const std::string& e) { return e.size() > name.size() && e[name.size()] == '=' && e.starts_with(name); });
  env.push_back(name + "=" + value);
}

// An empty value or one that is not valid UTF-8 counts as unset; child_env then puts the default
// locale in its place.
bool usable(const std::optional<std::string>& value) {
  return value && !value->empty() && workspace::utf8_valid(*value);
}

// The folders the agent CLIs keep their session logs in.
void session_log_dirs(TerminalSession& s, const Pairs* login) {
  // The login shell's value comes before the application's own environment, so the folders match
  // what a child started with the login environment sees.
  auto pick = [&](const char* name) -> std::optional<std::string> {
    if (login) {
      if (auto v = lookup(*login, name)) return v;
    }
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
  };
  fs::path home = pick("HOME").value_or("");
  // With HOME=/home/u and no CODEX_HOME this is /home/u/.codex/sessions.
  s.codex_sessions_dir = fs::path(pick("CODEX_HOME").value_or((home / ".codex").string())) / "sessions";
  s.claude_projects_dir = fs::path(pick("CLAUDE_CONFIG_DIR").value_or((home / ".claude").string())) / "projects";
}

// Lives on the "term-read" thread, one per started child. It shares ownership of the registry and
// the session, so both outlast the calls that made them.
class Reader {
 public:
  Reader(std::shared_ptr<TerminalState> state, std::shared_ptr<TerminalSession> session, Host host)
      : state_(std::move(state)), session_(std::move(session)), host_(std::move(host)) {}

  // Leaves the loop on end of file, on a read or poll error, or when the child's exit is seen;
  // each way leads through finish(), without which the session would stay registered.
  void run() {
    PtyChild& child = *session_->child;
    char buffer[kReadBlock];
    bool child_gone = false;
    int reads = 0;
    while (!child_gone) {
      // Read while there is output; wait only when there is none.
      ssize_t n = ::read(child.master(), buffer, sizeof buffer);
      if (n > 0) {
        deliver(std::string_view(buffer, static_cast<std::size_t>(n)));
        // A child that has exited while a job it left keeps writing is noticed all the same.
        if (++reads % 64 == 0 && child.pidfd() >= 0) {
          // A look with no waiting. One every 64 reads means at most 64 * 4096 = 262144 bytes pass
          // between looks, without a poll for each block.
          pollfd exited{child.pidfd(), POLLIN, 0};
          if (::poll(&exited, 1, 0) > 0) child_gone = true;
        }
        continue;
      }
      // EIO: every slave descriptor is closed, the terminal's end of file.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
      if (errno == EINTR) continue;
      // A pidfd becomes readable when its process exits. Without one only the terminal is watched,
      // and the session ends at its end of file.
      pollfd fds[2] = {{child.master(), POLLIN, 0}, {child.pidfd(), POLLIN, 0}};
      int ready = ::poll(fds, child.pidfd() >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno != EINTR) break;
      // The exit counts only when the terminal has nothing to report. If both are ready the loop
      // reads on first, so output written just before the exit is not cut off.
      if (ready > 0 && child.pidfd() >= 0 && fds[1].revents && !fds[0].revents) child_gone = true;
    }
    if (child_gone) drain(buffer);
    finish();
  }

  // The child has exited; a job it left running may hold the terminal open, so what is readable
  // now is delivered and the session ends.
  void drain(char* buffer) {
    // Two limits work together: 20 ms of silence ends the drain early, and this deadline, checked
    // before each round, stops a job that prints every 10 ms from keeping the session open.
    const auto until = std::chrono::steady_clock::now() + kDrainLimit;
    PtyChild& child = *session_->child;
    while (std::chrono::steady_clock::now() < until) {
      pollfd fd{child.master(), POLLIN, 0};
      int ready = ::poll(&fd, 1, kDrainQuietMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return;
      ssize_t n = ::read(child.master(), buffer, kReadBlock);
      if (n > 0) {
        deliver(std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        return;
      }
    }
  }

  // Blocking after the chunks are stored also stops the reads, so the terminal's buffer fills up
  // and the program's own writes block.
  void deliver(std::string_view bytes) {
    decoder_.feed(bytes, [&](std::string_view chunk) { on_chunk(chunk); });
    // The program waits while the windows have too much of the output still to run.
    if (host_.events) host_.events->wait_for_room();
  }

  void on_chunk(std::string_view chunk) {
    const std::uint64_t now = detail::now_ms();
    // Input at 1000 and output at 1200 is 200 ms apart and taken as echo; output at 1400 counts as
    // work. If the clock has stepped back the gap is 0, since the unsigned subtraction would
    // otherwise wrap to a huge one. A chunk with the work marker counts whatever the gap.
    const std::uint64_t input = session_->input_ms.load(std::memory_order_relaxed);
    if ((now > input ? now - input : 0) > kEchoWindowMs || detail::contains_work_marker(chunk))
      session_->work_ms.store(now, std::memory_order_relaxed);
    std::string text(chunk);
    {
      // Held for the push alone, so a re-attach reading the scrollback does not wait for the event
      // to be sent.
      std::lock_guard lock(session_->scrollback->mutex);
      session_->scrollback->scrollback.push(text);
    }
    if (host_.events) {
      // An exception leaving a detached thread would end the whole application, so a failed emit
      // costs only this event.
      try {
        host_.events->emit("terminal://output", nlohmann::json{{"id", session_->id}, {"data", std::move(text)}});
      } catch (...) {
      }
    }
  }

  // The session leaves the registry (and its snapshot goes) before "terminal://exit" is sent, so
  // a create that answers the exit starts a new session rather than re-attaching to this one.
  void finish() {
    std::optional<std::uint32_t> code = session_->child->wait();
    // Wakes the writer so that its thread ends, and makes a write that had already looked the
    // session up fail instead of queueing input nobody will take.
    session_->close_input();
    if (session_->ssh_secret) session_->ssh_secret->remove();
    bool removed = false;
    {
      std::lock_guard lock(state_->mutex);
      auto it = state_->sessions.find(session_->id);
      // Only this reader's own session: a successor under the same id is left alone.
      if (it != state_->sessions.end() && it->second == session_) {
        state_->sessions.erase(it);
        removed = true;
      }
    }
    // The file is named by the id alone. When the entry was already gone or belongs to a
    // successor, the snapshot is no longer this reader's to delete.
    if (removed && host_.data_dir) remove_snapshot(*host_.data_dir, session_->id);
    if (host_.events) {
      // Sent even when the entry had been removed by someone else. A child without an exit code
      // gives a null "code".
      try {
        host_.events->emit("terminal://exit",
                           nlohmann::json{{"id", session_->id}, {"code", code ? nlohmann::json(*code) : nlohmann::json()}});
      } catch (...) {
      }
    }
  }

  std::shared_ptr<TerminalState> state_;
  std::shared_ptr<TerminalSession> session_;
  Host host_;
  Utf8Chunks decoder_;
};

// Writes the session's queued input in order; a program that does not read blocks only this.
void write_input(std::shared_ptr<TerminalSession> session) {
  if (!session->wait_started()) return;
  const int fd = session->child->master();
  while (true) {
    std::string data;
    {
      std::unique_lock lock(session->input_mutex);
      // Closing is checked ahead of the queue, so input still waiting when the session closes is
      // dropped, not written.
      session->input_ready.wait(lock, [&] { return session->input_closed || !session->input.empty(); });
      if (session->input_closed) return;
      // Taken out under the lock but written without it, so write_session can go on queueing while
      // the program is slow to read.
      data = std::move(session->input.front());
      session->input.pop_front();
    }
    std::size_t done = 0;
    while (done < data.size()) {
      // The terminal may take only part of the data: if 4 of 10 bytes go, the next round offers
      // the other 6.
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        // close_input signals a condition variable, which does not wake a poll. The 100 ms limit
        // is what lets a blocked writer notice the close.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        std::lock_guard lock(session->input_mutex);
        if (session->input_closed) return;
        continue;
      }
      std::lock_guard lock(session->input_mutex);
      // A write of 0 bytes sets no errno, so EIO stands in for it. The text is kept for
      // write_session, which throws it on each later call, since no writer is left to take the
      // input.
      session->input_error = os_error_text(n < 0 ? errno : EIO);
      session->input.clear();
      return;
    }
  }
}

// The thread is detached, so `body` must own whatever it uses. `name` is kept as a pointer and has
// to outlive the thread's start, as a literal does; Linux allows it 15 characters.
void start_thread(const char* name, std::function<void()> body) {
  std::thread thread([name, body = std::move(body)] {
    ::pthread_setname_np(::pthread_self(), name);
    body();
  });
  thread.detach();
}

// Starts the child of a session whose id this create reserved.
void start_child(TerminalSession& s, const Host& host, const CreateRequest& request, std::string& replay) {
  if (host.data_dir) replay = read_replay(*host.data_dir, request.id);
  // A null `login` means the login environment was not asked for; session_log_dirs and child_env
  // both use the pointer as that switch.
  const Pairs* login = request.login_env ? &agent::login_shell_env() : nullptr;
  s.created_ms = detail::now_ms();
  session_log_dirs(s, login);
  s.cwd = request.cwd;
  if (request.shell) {
    // Only a program named in the request is checked for an agent. The default shell leaves both
    // fields empty.
    s.agent = command_agent(*request.shell);
    s.resume_session_id = resume_id_in_args(s.agent, request.args ? *request.args : std::vector<std::string>{});
  }

  PtySpawn spec;
  if (request.shell) {
    spec.program = request.login_env ? agent::resolve_bin(*request.shell) : *request.shell;
  } else {
    spec.program = detail::default_shell();
  }
  if (request.args) spec.args = *request.args;
  spec.cwd = request.cwd;
  spec.cols = request.cols;
  spec.rows = request.rows;
  spec.env = detail::child_env(process_environment(), request.env, login, login ? agent::augmented_path() : "");
  // Needs the filled-in spec and has to come before the spawn. The session keeps the result so
  // that finish() can remove the file.
  s.ssh_secret = hand_off_password(spec, request, host);
  s.child = std::make_shared<PtyChild>(PtyChild::spawn(spec));
  s.pid = s.child->pid() > 0 ? static_cast<std::uint32_t>(s.child->pid()) : 0;
  // The reader thread does not exist yet, so the earlier output goes in ahead of anything the new
  // child prints.
  if (!replay.empty()) {
    std::lock_guard lock(s.scrollback->mutex);
    s.scrollback->scrollback.push_pieces(replay);
  }
  // The start counts as work. With the input time at 0, the child's first output is far outside
  // the echo window and counts too.
  s.work_ms = detail::now_ms();
  s.input_ms = 0;
}

}  // namespace

namespace detail {

// Wall-clock time, which can jump either way; a clock set before 1970 gives 0.
std::uint64_t now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Compares at every position and ignores the case of ASCII letters, so "Esc TO INTERRUPT" matches
// as well.
bool contains_work_marker(std::string_view text) {
  constexpr std::string_view marker = "to interrupt";
  if (text.size() < marker.size()) return false;
  for (std::size_t i = 0; i + marker.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < marker.size()) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != marker[k]) break;
      ++k;
    }
    if (k == marker.size()) return true;
  }
  return false;
}

// Probed once, on first use, by trying to load the locale; the reference stays valid for the rest
// of the run.
const std::string& default_locale() {
  static const std::string name = [] {
    locale_t probe = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    if (!probe) return std::string("C.UTF-8");
    ::freelocale(probe);
    return std::string("en_US.UTF-8");
  }();
  return name;
}

std::string default_shell() {
  if (auto shell = agent::detail::env_text("SHELL")) return *shell;
  struct passwd pw, *found = nullptr;
  char buffer[4096];
  // getpwuid_r returns 0 for a user without an entry too and leaves `found` null, hence both
  // checks. The name points into `buffer` and is copied into the returned string.
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_shell &&
      *found->pw_shell)
    return found->pw_shell;
  return "/bin/sh";
}

// Later steps override earlier ones: base, TERM and locale defaults, the caller's pairs, then the
// login environment. A caller's TERM=dumb therefore stays, as the login's TERM is skipped, but its
// PATH gives way to `path` whenever `login` is given.
std::vector<std::string> child_env(const std::vector<std::string>& base, const Pairs& caller, const Pairs* login,
                                   const std::string& path) {
  std::vector<std::string> env = base;
  set_var(env, "TERM", "xterm-256color");
  for (const char* name : {"LANG", "LC_CTYPE"}) {
    if (!usable(lookup(base, name))) set_var(env, name, default_locale());
  }
  for (const auto& [k, v] : caller) set_var(env, k, v);
  if (login) {
    for (const auto& [k, v] : *login) {
      // PWD, OLDPWD, SHLVL and _ describe the login shell itself and would be wrong in the child.
      if (k == "PWD" || k == "PATH" || k == "TERM" || k == "SHLVL" || k == "OLDPWD" || k == "_") continue;
      set_var(env, k, v);
    }
    set_var(env, "PATH", path);
  }
  return env;
}

}  // namespace detail

// Either reserves the id and starts a child, or waits for the session that has it and re-attaches
// the window to it. The loop goes round again only when that session ended during the wait, and
// the next round may then reserve the id.
CreateAnswer create_session(const std::shared_ptr<TerminalState>& state, const Host& host, const std::string& window,
                            CreateRequest request) {
  while (true) {
    std::shared_ptr<TerminalSession> existing;
    std::shared_ptr<TerminalSession> reserved;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->sessions.find(request.id);
      if (it != state->sessions.end()) {
        existing = it->second;
      } else {
        // The id is taken before any child starts: a second create with it re-attaches.
        reserved = std::make_shared<TerminalSession>();
        reserved->id = request.id;
        reserved->window_label = window;
        state->sessions.emplace(request.id, reserved);
      }
    }

    if (reserved) {
      std::string replay;
      try {
        // Runs without the registry's lock, so a slow start holds up only creates of the same id,
        // which wait in wait_started.
        start_child(*reserved, host, request, replay);
      } catch (const std::exception& e) {
        {
          // The id is given back before the failure is announced, so whoever sees the failure can
          // try again at once. The pointer is compared because the entry may have been removed and
          // the id taken by another session.
          std::lock_guard lock(state->mutex);
          auto it = state->sessions.find(request.id);
          if (it != state->sessions.end() && it->second == reserved) state->sessions.erase(it);
        }
        reserved->set_start(TerminalSession::Start::Failed, e.what());
        throw;
      }
      // Comes after the last change start_child makes to the session: waiting creates and resizes
      // use the child as soon as this is set.
      reserved->set_start(TerminalSession::Start::Running);
      start_thread("term-write", [reserved] { write_input(reserved); });
      start_thread("term-read", [reader = std::make_shared<Reader>(state, reserved, host)] { reader->run(); });
      return {request.id, reserved->pid, replay.empty() ? std::nullopt : std::optional(std::move(replay))};
    }

    // Must wait without the registry's lock: a failing create needs that lock to give the id back
    // before it can announce the outcome, and the two would block each other.
    if (!existing->wait_started()) {
      std::lock_guard lock(existing->start_mutex);
      throw std::runtime_error(existing->start_error);
    }
    std::lock_guard lock(state->mutex);
    auto it = state->sessions.find(request.id);
    if (it == state->sessions.end() || it->second != existing) continue;  // it ended meanwhile
    existing->window_label = window;
    try {
      // A failed resize does not spoil the re-attach; the window still gets the pid and the output
      // so far.
      existing->child->resize(request.cols, request.rows);
    } catch (const std::exception&) {
    }
    // Taken while the registry's lock is held. The reader never holds both, so the order cannot
    // clash with it.
    std::lock_guard scroll(existing->scrollback->mutex);
    return {request.id, existing->pid, existing->scrollback->scrollback.joined()};
  }
}

void write_session(TerminalState& state, std::string_view id, std::string data) {
  std::shared_ptr<TerminalSession> session;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.sessions.find(id);
    if (it == state.sessions.end()) throw no_such_session(id);
    session = it->second;
  }
  const std::uint64_t now = detail::now_ms();
  // Set before the data is queued, so the echo cannot arrive ahead of the time it is measured
  // against. A line end also counts as work, since it usually submits something to the program.
  session->input_ms = now;
  if (data.find_first_of("\r\n") != std::string::npos) session->work_ms = now;
  {
    std::lock_guard lock(session->input_mutex);
    // An earlier write failure is reported ahead of a closed queue, so the caller learns the
    // cause. The call only queues: data given while the child is still starting waits for the
    // writer.
    if (session->input_error) throw std::runtime_error(*session->input_error);
    if (session->input_closed) throw no_such_session(id);
    session->input.push_back(std::move(data));
  }
  session->input_ready.notify_one();
}

void resize_session(TerminalState& state, std::string_view id, std::uint16_t cols, std::uint16_t rows) {
  std::shared_ptr<TerminalSession> session;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.sessions.find(id);
    if (it == state.sessions.end()) throw no_such_session(id);
    session = it->second;
  }
  // The child exists only once the start has succeeded, so this may block for a moment; a failed
  // start is answered like an unknown id.
  if (!session->wait_started()) throw no_such_session(id);
  // Marked before the resize, because the program may redraw at once and that output should pass
  // as echo.
  session->input_ms = detail::now_ms();
  session->child->resize(cols, rows);
}

}  // namespace orvane::terminal
