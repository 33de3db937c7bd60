// A child process on a pseudo-terminal of its own.
//
// Every descriptor this opens is close-on-exec, and the child keeps only its terminal as
// descriptors 0-2, so no other child (another session's, git's, ssh's) holds a session's
// terminal. The program is found on the child's PATH before the fork; after it the child makes
// only async-signal-safe calls (setsid, TIOCSCTTY, dup2, chdir, execve).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::terminal {

struct PtySpawn {
  std::string program;  // a path, or a bare name looked for on the PATH of `env`
  std::vector<std::string> args;
  std::optional<std::string> cwd;  // a folder that does not exist gives the home folder
  std::vector<std::string> env;    // "NAME=value", the child's whole environment
  std::uint16_t cols = 80, rows = 24;
};

// The parent's side of a running child: the terminal's master (non-blocking) and a pidfd that
// becomes readable when the child exits. The child is waited for by `wait` alone.
class PtyChild {
 public:
  // Throws OsError ("No such file or directory (os error 2)" for a program not found) when the
  // terminal cannot be opened or the program cannot be started.
  static PtyChild spawn(const PtySpawn& spec);

  PtyChild(PtyChild&& other) noexcept;
  PtyChild& operator=(PtyChild&&) = delete;
  ~PtyChild();  // closes the descriptors; does not signal or wait for the child

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  int pidfd() const { return pidfd_; }  // -1 where the system has no pidfds

  // Sets the terminal's size (pixel sizes 0); throws OsError.
  void resize(std::uint16_t cols, std::uint16_t rows) const;
  // Waits for the child: its exit code, 1 when a signal ended it, none when waiting failed.
  std::optional<std::uint32_t> wait();

 private:
  PtyChild(pid_t pid, int master, int pidfd) : pid_(pid), master_(master), pidfd_(pidfd) {}
  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
};

}  // namespace orvane::terminal
