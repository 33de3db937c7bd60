#include "terminal/close.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "lib/child.hpp"
#include "lib/context.hpp"
#include "terminal/commands.hpp"
#include "terminal/processes.hpp"
#include "terminal/session.hpp"

namespace orvane::terminal {

namespace {

constexpr auto kCloseGrace = std::chrono::milliseconds(250);
constexpr auto kExitGrace = std::chrono::milliseconds(100);

// One process to signal: through its pidfd, or by pid where the system has none.
struct Target {
  pid_t pid = 0;
  int pidfd = -1;
  bool owned = false;  // the pidfd is ours to close (the session's child keeps its own)

  bool alive() const { return pidfd >= 0 ? pidfd_signal(pidfd, 0) == 0 : ::kill(pid, 0) == 0; }
  void signal(int sig) const {
    if (pidfd >= 0) {
      pidfd_signal(pidfd, sig);
    } else if (pid > 1) {
      ::kill(pid, sig);
    }
  }
};

// What one session's termination signals.
struct ProcessTree {
  std::shared_ptr<TerminalSession> session;
  Target child;
  pid_t pgid = -1;
  std::vector<Target> descendants;
};

// A listed process, if it is still the one listed (same start time once its pidfd is open).
std::optional<Target> open_target(pid_t pid, std::uint64_t started) {
  if (pid <= 1 || pid == ::getpid()) return std::nullopt;
  int fd = open_pidfd(pid);
  if (fd < 0) {
    if (errno != ENOSYS) return std::nullopt;  // gone already
    return Target{pid, -1, false};
  }
  if (started != 0 && process_started(pid) != started) {
    ::close(fd);
    return std::nullopt;
  }
  return Target{pid, fd, true};
}

// The slave of the session's terminal; an empty path when it cannot be told.
Terminal terminal_of(const TerminalSession& s) {
  unsigned int n = 0;
  if (!s.child || ::ioctl(s.child->master(), TIOCGPTN, &n) != 0) return {};
  Terminal t{"/dev/pts/" + std::to_string(n), 0};
  struct stat st {};
  if (::stat(t.path.c_str(), &st) == 0) t.rdev = st.st_rdev;
  return t;
}

ProcessTree tree_of(const std::shared_ptr<TerminalSession>& s, const std::vector<ProcessRow>& rows,
                    const std::vector<pid_t>& holders) {
  ProcessTree tree;
  tree.session = s;
  const auto pid = static_cast<pid_t>(s->pid);
  if (pid <= 1) return tree;
  tree.child = Target{pid, s->child ? s->child->pidfd() : -1, false};
  // The group is the child's own while the child is not reaped: its id cannot be anyone else's.
  if (tree.child.alive()) {
    pid_t group = ::getpgid(pid);
    if (group > 1 && tree.child.alive()) tree.pgid = group;
  }
  std::set<pid_t> seen{pid};
  for (std::uint32_t d : descendants_of(rows, s->pid)) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return r.pid == d; });
    if (!seen.insert(static_cast<pid_t>(d)).second) continue;
    if (auto t = open_target(static_cast<pid_t>(d), row == rows.end() ? 0 : row->started))
      tree.descendants.push_back(*t);
  }
  for (pid_t holder : holders) {
    if (!seen.insert(holder).second) continue;
    if (auto t = open_target(holder, process_started(holder))) tree.descendants.push_back(*t);
  }
  return tree;
}

void send(const std::vector<ProcessTree>& trees, int sig) {
  for (const auto& t : trees) {
    if (t.pgid > 1 && t.child.alive()) ::kill(-t.pgid, sig);
    if (t.child.pid > 1) t.child.signal(sig);
    for (const auto& d : t.descendants) d.signal(sig);
  }
}

// Sleeps up to `grace`, less once every signalled process has exited.
void wait_for_exits(const std::vector<ProcessTree>& trees, std::chrono::milliseconds grace) {
  std::vector<pollfd> fds;
  bool pid_only = false;
  for (const auto& t : trees) {
    for (const Target* target : {&t.child}) {
      if (target->pid <= 1) continue;
      if (target->pidfd < 0) pid_only = true;
      else fds.push_back({target->pidfd, POLLIN, 0});
    }
    for (const auto& d : t.descendants) {
      if (d.pidfd < 0) pid_only = true;
      else fds.push_back({d.pidfd, POLLIN, 0});
    }
  }
  if (pid_only) {
    std::this_thread::sleep_for(grace);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + grace;
  while (!fds.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    std::erase_if(fds, [](const pollfd& p) { return p.revents != 0; });
  }
}

// Terminations still running on their own threads; the exit waits for them (a window destroyed
// while the application quits hands its sessions to one).
std::mutex flight_mutex;
std::condition_variable flight_done;
int in_flight = 0;

void start_thread(std::function<void()> body) {
  {
    std::lock_guard lock(flight_mutex);
    ++in_flight;
  }
  std::thread thread([body = std::move(body)] {
    ::pthread_setname_np(::pthread_self(), "term-end");
    body();
    std::lock_guard lock(flight_mutex);
    --in_flight;
    flight_done.notify_all();
  });
  thread.detach();
}

// (id, scrollback) of the chosen sessions, read under the registry's lock.
template <class Pick>
std::vector<std::pair<std::string, std::string>> snapshots_of(TerminalState& state, Pick&& pick) {
  std::vector<std::pair<std::string, std::string>> out;
  std::lock_guard lock(state.mutex);
  for (const auto& [id, s] : state.sessions) {
    if (!pick(*s)) continue;
    std::lock_guard scroll(s->scrollback->mutex);
    out.emplace_back(id, s->scrollback->scrollback.joined());
  }
  return out;
}

template <class Pick>
Sessions remove_if(TerminalState& state, Pick&& pick) {
  Sessions removed;
  std::lock_guard lock(state.mutex);
  for (auto it = state.sessions.begin(); it != state.sessions.end();) {
    if (pick(*it->second)) {
      removed.push_back(it->second);
      it = state.sessions.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

// Writes the snapshots of the chosen sessions, then takes them out of the registry; the choice is
// made again for the removal, so a session that changed hands in between follows its new owner.
template <class Pick>
Sessions snapshot_and_remove(TerminalState& state, const DataDir& data_dir, Pick&& pick) {
  auto snapshots = snapshots_of(state, pick);
  if (data_dir) {
    for (const auto& [id, text] : snapshots) store_snapshot(*data_dir, id, text);
  }
  return remove_if(state, pick);
}

}  // namespace

DataDir application_data_dir() {
  try {
    return app_data_dir(ORVANE_BUNDLE_ID);
  } catch (const std::exception&) {
    return std::nullopt;  // no data folder: no snapshots
  }
}

void terminate_sessions(Sessions sessions, std::chrono::milliseconds grace) {
  if (sessions.empty()) return;
  // A session whose child is still being started is ended once it runs.
  Sessions running;
  for (auto& s : sessions)
    if (s->wait_started()) running.push_back(s);
  if (!running.empty()) {
    const auto rows = process_rows();
    std::vector<Terminal> terminals;
    for (const auto& s : running) terminals.push_back(terminal_of(*s));
    const auto holders = terminal_holders(terminals);
    std::vector<ProcessTree> trees;
    for (std::size_t i = 0; i < running.size(); ++i) trees.push_back(tree_of(running[i], rows, holders[i]));
    send(trees, SIGHUP);
    wait_for_exits(trees, grace);
    send(trees, SIGKILL);
    for (auto& t : trees) {
      if (t.child.pid > 1) t.child.signal(SIGKILL);
      for (auto& d : t.descendants)
        if (d.owned) ::close(d.pidfd);
    }
  }
  for (auto& s : sessions) s->close_input();
  sessions.clear();
}

void terminate_sessions_async(Sessions sessions) {
  if (sessions.empty()) return;
  start_thread([sessions = std::move(sessions)]() mutable { terminate_sessions(std::move(sessions), kCloseGrace); });
}

void close_session(TerminalState& state, const DataDir& data_dir, std::string_view id) {
  Sessions removed;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.sessions.find(id);
    if (it != state.sessions.end()) {
      removed.push_back(it->second);
      state.sessions.erase(it);
    }
  }
  if (data_dir) remove_snapshot(*data_dir, id);
  terminate_sessions_async(std::move(removed));
}

void adopt_session(TerminalState& state, std::string_view id, const std::string& window) {
  std::lock_guard lock(state.mutex);
  auto it = state.sessions.find(id);
  if (it != state.sessions.end()) it->second->window_label = window;
}

std::size_t prune_sessions(TerminalState& state, const std::string& window, std::uint64_t before_ms,
                           const std::vector<std::string>& keep_ids) {
  const std::set<std::string, std::less<>> keep(keep_ids.begin(), keep_ids.end());
  // The creation time is set when the child starts: one still starting is newer than any page.
  Sessions removed = remove_if(state, [&](TerminalSession& s) {
    return s.window_label == window && !keep.contains(s.id) && s.running() && s.created_ms < before_ms;
  });
  const std::size_t n = removed.size();
  terminate_sessions_async(std::move(removed));
  return n;
}

void close_window_sessions(TerminalState& state, const DataDir& data_dir, std::string_view label) {
  terminate_sessions_async(snapshot_and_remove(state, data_dir, [&](TerminalSession& s) { return s.window_label == label; }));
}

void close_all_sessions(TerminalState& state, const DataDir& data_dir) {
  terminate_sessions(snapshot_and_remove(state, data_dir, [](TerminalSession&) { return true; }), kExitGrace);
  std::unique_lock lock(flight_mutex);
  flight_done.wait_for(lock, kCloseGrace * 4, [] { return in_flight == 0; });
}

}  // namespace orvane::terminal

namespace orvane {

void close_window_sessions(StateRegistry& states, std::string_view label) {
  if (auto state = states.try_get<TerminalState>()) terminal::close_window_sessions(*state, terminal::application_data_dir(), label);
}

void close_all_sessions(StateRegistry& states) {
  if (auto state = states.try_get<TerminalState>()) terminal::close_all_sessions(*state, terminal::application_data_dir());
}

void register_terminal_lifecycle(Lifecycle& lifecycle) {
  // no session runs yet: secret files of a killed earlier run go now
  lifecycle.on_start([](StateRegistry&, const StartContext&) { remove_terminal_leftovers(); });
  lifecycle.on_window_destroyed([](StateRegistry& states, std::string_view label) { close_window_sessions(states, label); });
  lifecycle.on_exit([](StateRegistry& states) { close_all_sessions(states); });
}

}  // namespace orvane
