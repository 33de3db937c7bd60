// Children that run beside this process rather than to an end inside one call: the handle by
// which they are signalled and waited for, and a child started on three pipes. The children of
// pseudo-terminals (`pty.hpp`) use the same handle.
//
// A child gets the hygiene of `run_process` (`process.hpp`): no descriptor of this process from 3
// up, default signal dispositions with nothing blocked, a process group of its own (its id the
// child's pid), and a pidfd. Its exit is waited for on the pidfd without holding any lock, and it
// is reaped under a short lock that signals also take, so that a signal sent after the reap never
// reaches another process that got the same pid.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// A started child: its pid, its pidfd (-1 where the system has none) and whether it was reaped.
// Thread-safe; not copyable or movable (share it through a shared_ptr).
class ChildProcess {
 public:
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  ~ChildProcess();  // closes the pidfd; does not signal or wait
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_; }

  // Sends `sig` to the child and, with `group`, to every process of its process group, unless the
  // child was reaped. False when it was reaped or the child could not be signalled.
  bool signal(int sig, bool group = true);
  // Whether the child has exited (reaped or not); never waits.
  bool exited() const;
  // Waits until the child has exited, then reaps it: its wait status as waitpid gives it; none
  // when waiting failed or the child was reaped before. The wait itself holds no lock.
  std::optional<int> wait();

 private:
  const pid_t pid_;
  const int pidfd_;
  std::mutex mutex_;  // held to reap and to signal
  bool reaped_ = false;
};

// A pidfd of `pid`, close-on-exec; -1 where the system has none.
int open_pidfd(pid_t pid);

// Sends `sig` (0 only checks) to the process behind `pidfd`: 0, or -1 with errno set (ENOSYS
// where the system has no pidfd signals).
int pidfd_signal(int pidfd, int sig);

// A child whose standard input, output and error are pipes. The descriptors are this side's
// ends, close-on-exec; each is -1 once closed (or taken by a reader).
struct PipedChild {
  std::shared_ptr<ChildProcess> process;
  int in = -1, out = -1, err = -1;

  PipedChild() = default;
  PipedChild(PipedChild&& other) noexcept;
  PipedChild& operator=(PipedChild&&) = delete;
  ~PipedChild();  // closes the descriptors still held; does not signal or wait
};

struct PipedSpawn {
  std::vector<std::string> argv = {};  // argv[0]: a path, or a bare name looked for on the PATH of `env`
  std::optional<std::string> cwd = std::nullopt;  // must exist: a folder that does not fails the start
  std::vector<std::string> env = {};  // "NAME=value", the child's whole environment
  // A signal the child gets when the thread that started it ends (with this process, at the
  // latest); 0: none. Start such children from a thread that lives as long as they should.
  int parent_death_signal = 0;
};

// Writes all of `data` to `fd` (a pipe to a child): 0, or the errno of the failure. A child that
// has gone gives EPIPE, never a SIGPIPE that would end this process: the signal is blocked on the
// calling thread for the write and a pending one taken back.
int write_all_to_child(int fd, std::string_view data);

// Starts the child. Throws OsError when a pipe cannot be made or the program cannot be started
// ("No such file or directory (os error 2)" for a program or folder not found).
PipedChild spawn_piped(const PipedSpawn& spec);

// This process's environment with `changes` applied in order (a value sets the variable, none
// removes it), as "NAME=value" texts. Throws OsError(EINVAL) for a name that is empty or holds
// "=" or a NUL byte, and for a value holding a NUL byte.
std::vector<std::string> changed_environment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);

// The value `name` has in an environment of "NAME=value" texts (the last entry wins); empty when
// it has none.
std::string environment_value(const std::vector<std::string>& env, std::string_view name);

}  // namespace orvane
