/*
 * Starts programs on three pipes and gives back a handle by which they are signalled, waited for
 * and reaped. spawn_piped checks the spec, finds the program and makes the pipes, then starts it
 * through posix_spawn, or through fork_exec when a parent-death signal is wanted; both routes set
 * the child up alike. The pid and a pidfd go into a shared ChildProcess, where mutex_ and reaped_
 * order signals against the reap. Start failures surface as OsError, while write_all_to_child
 * returns its errno.
 */
#include "lib/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/os_error.hpp"
#include "lib/process.hpp"

extern char** environ;

namespace orvane {

namespace {

// The system calls take C strings, which end at the first NUL, so a text holding one would reach
// the child cut short.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Setting -1 makes a second call harmless: close_all and ~PipedChild may meet descriptors that
// were closed already.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Ties the two posix_spawn objects to a scope, so they are destroyed also when a check() between
// their setup and the start throws.
struct SpawnSetup {
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// The posix_spawn family returns its error number rather than setting errno.
void check(int error) {
  if (error != 0) throw OsError(error);
}

// posix_spawn cannot ask for a parent-death signal: a fork whose child makes only
// async-signal-safe calls before the exec, reporting an exec failure's errno through a
// close-on-exec pipe. The hygiene is that of the posix_spawn path.
pid_t fork_exec(const std::string& program, char* const* args, char* const* envp, int (&ends)[3][2],
                const std::optional<std::string>& cwd, int death_signal) {
  int report[2];
  // Close-on-exec is what reports success: a successful execve closes the child's write end, and
  // the parent then reads end of file instead of an errno.
  if (::pipe2(report, O_CLOEXEC) != 0) throw OsError(errno);
  const pid_t parent = ::getpid();
  sigset_t all, old;
  // Signals stay blocked across the fork, so that no handler of this process runs in the child
  // before its dispositions are reset.
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto fail = [&](int error) {
      while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
      }
      ::_exit(127);
    };
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // The result is ignored because SIGKILL and SIGSTOP refuse any change.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    // The request covers a parent that ends from now on; one that ended earlier sends nothing,
    // hence the comparison with the pid taken before the fork.
    if (::prctl(PR_SET_PDEATHSIG, death_signal) != 0) fail(errno);
    if (::getppid() != parent) ::_exit(127);  // the parent already went
    if (::setpgid(0, 0) != 0) fail(errno);
    for (int i = 0; i < 3; ++i)
      if (::dup2(ends[i][0], i) < 0) fail(errno);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // The report pipe stays open (close-on-exec) until the exec.
    if (cwd && ::chdir(cwd->c_str()) != 0) fail(errno);
    // Unblocked after the dispositions are back at their defaults: a signal that was held back
    // until now takes its default action.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), args, envp);
    fail(errno);
  }
  // Kept at once, since the calls that follow may change errno.
  const int fork_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    throw OsError(fork_errno);
  }
  int error = 0;
  ssize_t n;
  // Blocks until the child has either started the program or reported an errno. This side's write
  // end has to be closed by then, or the end of file would not come.
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // A whole int arrived, so the start failed. The child is reaped here because no ChildProcess
  // will exist to do it.
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw OsError(error);
  }
  return pid;
}

}  // namespace

int pidfd_signal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
  (void)pidfd;
  (void)sig;
  errno = ENOSYS;
  return -1;
#endif
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  return -1;
}

ChildProcess::~ChildProcess() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool ChildProcess::signal(int sig, bool group) {
  std::lock_guard lock(mutex_);
  // A pid of 0 must not get through: kill would take it for the caller's own process group.
  if (reaped_ || pid_ <= 0) return false;
  // Not reaped: the pid, and the group named by it, are still this child's.
  const int sent = pidfd_ >= 0 ? pidfd_signal(pidfd_, sig) : ::kill(pid_, sig);
  // The child leads a group whose id is its pid, so the negated pid names that group. The result
  // counts for nothing here; the return value speaks of the child alone.
  if (group) ::kill(-pid_, sig);
  return sent == 0;
}

// A poll with timeout 0 just looks at the pidfd. Without a pidfd the answer stays false, and the
// exit shows through wait() instead.
bool ChildProcess::exited() const {
  if (pidfd_ < 0) return false;
  pollfd fd{pidfd_, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

std::optional<int> ChildProcess::wait() {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (pidfd_ >= 0) {
    // The pidfd turns readable at the exit; the child stays a zombie, its pid unused, until the
    // reap below.
    while (true) {
      pollfd fd{pidfd_, POLLIN, 0};
      const int ready = ::poll(&fd, 1, -1);
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    // Several threads may see the pidfd turn readable; the first to take the lock reaps, the
    // others end here with no status.
    if (reaped_) return std::nullopt;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    // Set even when waitpid failed, so that later signals are refused rather than sent to a pid
    // that may no longer be the child's.
    reaped_ = true;
    if (done != pid_) return std::nullopt;
    return status;
  }
  // Without pidfds the wait reaps as it returns.
  pid_t done;
  // Runs without the mutex, as holding it here would block signal() until the child exits.
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  std::lock_guard lock(mutex_);
  if (reaped_) return std::nullopt;
  reaped_ = true;
  if (done != pid_) return std::nullopt;
  return status;
}

PipedChild::PipedChild(PipedChild&& other) noexcept
    : process(std::move(other.process)), in(other.in), out(other.out), err(other.err) {
  other.in = other.out = other.err = -1;
}

PipedChild::~PipedChild() {
  close_fd(in);
  close_fd(out);
  close_fd(err);
}

std::vector<std::string> changed_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) env.emplace_back(*entry);
  for (const auto& [key, value] : changes) {
    if (key.empty() || key.find('=') != std::string::npos || holds_nul(key)) throw OsError(EINVAL);
    if (value && holds_nul(*value)) throw OsError(EINVAL);
    // Drops each entry of exactly this name: for the key "PATH", "PATH=/bin" has "=" at index 4
    // and goes, while "PATHEXT=x" has "E" there and stays.
    std::erase_if(env, [&](const std::string& e) { return e.size() > key.size() && e[key.size()] == '=' && e.starts_with(key); });
    if (value) env.push_back(key + "=" + *value);
  }
  return env;
}

std::string environment_value(const std::vector<std::string>& env, std::string_view name) {
  return environment_entry(env, name).value_or("");
}

PipedChild spawn_piped(const PipedSpawn& spec) {
  if (spec.argv.empty() || spec.argv[0].empty()) throw OsError(EINVAL);
  for (const auto& arg : spec.argv)
    if (holds_nul(arg)) throw OsError(EINVAL);
  for (const auto& entry : spec.env)
    if (holds_nul(entry)) throw OsError(EINVAL);
  if (spec.cwd && holds_nul(*spec.cwd)) throw OsError(EINVAL);
  // The search follows the PATH the child will get, not the one of this process; a missing or
  // empty one is replaced by the usual system folders.
  const std::string path = environment_value(spec.env, "PATH");
  const std::string program = find_program(spec.argv[0], path.empty() ? "/usr/local/bin:/usr/bin:/bin" : path);

  // [0] the child's end, [1] ours: stdin is written by us, stdout and stderr read.
  int ends[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  auto close_all = [&] {
    for (auto& pair : ends) {
      close_fd(pair[0]);
      close_fd(pair[1]);
    }
  };
  for (int i = 0; i < 3; ++i) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      const int error = errno;
      close_all();
      throw OsError(error);
    }
    // pipe2 gives the read end first. The child reads its stdin, so it takes fds[0] of pipe 0, but
    // fds[1] of pipes 1 and 2, which it writes.
    ends[i][0] = i == 0 ? fds[0] : fds[1];
    ends[i][1] = i == 0 ? fds[1] : fds[0];
  }
  try {
    SpawnSetup setup;
    // File actions run in the order they are added: the ends must be copied to 0, 1 and 2 before
    // everything from 3 up is closed.
    for (int i = 0; i < 3; ++i) check(::posix_spawn_file_actions_adddup2(&setup.actions, ends[i][0], i));
    check(::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3));
    if (spec.cwd) check(::posix_spawn_file_actions_addchdir_np(&setup.actions, spec.cwd->c_str()));
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    check(::posix_spawnattr_setsigmask(&setup.attr, &none));
    check(::posix_spawnattr_setsigdefault(&setup.attr, &all));
    check(::posix_spawnattr_setpgroup(&setup.attr, 0));
    // The mask, default signals and group set above take effect only through these flags.
    check(::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));
    std::vector<char*> args;
    // The pointers borrow the strings of `spec`, which outlive the start; the cast is there
    // because the exec interface wants char*.
    for (const auto& arg : spec.argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : spec.env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (spec.parent_death_signal != 0)
      pid = fork_exec(program, args.data(), envp.data(), ends, spec.cwd, spec.parent_death_signal);
    else
      check(::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, args.data(), envp.data()));
    PipedChild child;
    child.process = std::make_shared<ChildProcess>(pid, open_pidfd(pid));
    // Were these kept open, reading the child's output would not reach its end after the child has
    // gone, nor would writing to it give EPIPE.
    for (auto& pair : ends) close_fd(pair[0]);
    child.in = ends[0][1];
    child.out = ends[1][1];
    child.err = ends[2][1];
    return child;
  } catch (...) {
    close_all();
    throw;
  }
}

int write_all_to_child(int fd, std::string_view data) {
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  int error = 0;
  for (std::size_t at = 0; at < data.size();) {
    const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    at += static_cast<std::size_t>(n);
  }
  // The SIGPIPE raised by the failed write is still pending on this thread. It has to be consumed
  // before the old mask returns, since unblocking would deliver it.
  if (error == EPIPE) {
    const timespec now{};
    ::sigtimedwait(&pipe_signal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return error;
}

}  // namespace orvane
