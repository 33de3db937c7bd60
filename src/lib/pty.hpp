// A child process on a pseudo-terminal of its own: terminal sessions and agent runs.
//
// Every descriptor this opens is close-on-exec, and the child keeps only its terminal as
// descriptors 0-2, so no other child (another session's, git's, ssh's) holds a session's
// terminal. The program is found on the child's PATH before the fork; after it the child makes
// only async-signal-safe calls (setsid, TIOCSCTTY, dup2, chdir, execve).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/child.hpp"
#include "lib/os_error.hpp"

namespace orvane {

struct PtySpawn {
  std::string program;  // a path, or a bare name looked for on the PATH of `env`
  std::vector<std::string> args;
  std::optional<std::string> cwd;  // a folder that does not exist gives the home folder, unless
  bool home_if_missing = true;     // is false: then it fails the start
  std::vector<std::string> env;    // "NAME=value", the child's whole environment
  std::uint16_t cols = 80, rows = 24;
};

// A failed spawn: `opening` when the terminal itself could not be opened.
struct PtySpawnError : OsError {
  PtySpawnError(int error_number, bool opening) : OsError(error_number), opening(opening) {}
  bool opening;
};

// The parent's side of a running child: the terminal's master (non-blocking) and the child's
// handle, whose pidfd becomes readable when the child exits. The child is the leader of a
// session and a process group of its own. It is waited for by `wait` alone.
class PtyChild {
 public:
  // Throws PtySpawnError ("No such file or directory (os error 2)" for a program not found) when
  // the terminal cannot be opened or the program cannot be started.
  static PtyChild spawn(const PtySpawn& spec);

  PtyChild(PtyChild&& other) noexcept;
  PtyChild& operator=(PtyChild&&) = delete;
  ~PtyChild();  // closes the descriptors; does not signal or wait for the child

  pid_t pid() const { return process_->pid(); }
  int master() const { return master_; }
  int pidfd() const { return process_->pidfd(); }  // -1 where the system has no pidfds
  // The handle that signals the child (and its group) until it is reaped.
  const std::shared_ptr<ChildProcess>& process() const { return process_; }

  // Sets the terminal's size (pixel sizes 0); throws OsError.
  void resize(std::uint16_t cols, std::uint16_t rows) const;
  // Waits for the child: its exit code, 1 when a signal ended it, none when waiting failed (or
  // it was waited for before).
  std::optional<std::uint32_t> wait();

 private:
  PtyChild(std::shared_ptr<ChildProcess> process, int master) : process_(std::move(process)), master_(master) {}
  std::shared_ptr<ChildProcess> process_;
  int master_ = -1;
};

}  // namespace orvane
