/*
 * Starts a program on a new pseudo-terminal and hands back the parent's side of it. Checks,
 * program lookup and the argument arrays come first, then the terminal and a close-on-exec pipe,
 * then the fork. The parent blocks on that pipe: a child that fails writes its errno there, while
 * a successful exec closes it and gives end of file. So a failure after the fork still reaches the
 * caller as an exception. On success the process handle and the master descriptor move into the
 * PtyChild.
 */
#include "lib/pty.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/os_error.hpp"
#include "lib/process.hpp"

namespace orvane {

namespace {

// Closes its descriptor on scope exit, so every throw in `spawn` gives back what was opened so
// far. `release` leaves -1 behind, which the destructor skips.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// The system calls take C strings: "a\0b" would silently arrive as "a", so `spawn` refuses it
// instead.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Looks at the child's HOME, not this process's, then at the user's passwd entry, then settles for
// "/".
std::string home_folder(const std::vector<std::string>& env) {
  std::string home = environment_value(env, "HOME");
  if (!home.empty()) return home;
  struct passwd pw, *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

// In the child, after fork: async-signal-safe calls only. Signal dispositions go back to their
// defaults and nothing stays blocked; a failure's errno is reported through `report` (closed by
// a successful exec) and the child exits 127.
[[noreturn]] void exec_child(int slave, int report, const char* program, char* const* argv, char* const* envp,
                             const char* cwd, const char* home) {  // home: null to fail on a missing cwd
  // `_exit` skips the exit handlers and stdio buffers copied from the parent, which must not run
  // or be flushed a second time.
  auto fail = [&](int error) {
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  };
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  // An ignored signal stays ignored across exec, so the program would otherwise inherit it. The
  // calls for SIGKILL and SIGSTOP fail, harmlessly.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Must precede TIOCSCTTY: only a session leader without a terminal can take one as its
  // controlling terminal.
  if (::setsid() < 0) fail(errno);
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail(errno);
  for (int target = 0; target < 3; ++target) {
    if (::dup2(slave, target) < 0) fail(errno);
  }
  if (slave > 2) ::close(slave);
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  // Descriptors a library opened without close-on-exec do not reach the program either.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
#endif
  // Any failure to enter `cwd`, not just a missing folder, leads to `home` when one was given.
  if (cwd && ::chdir(cwd) != 0) {
    if (!home || ::chdir(home) != 0) fail(errno);
  }
  ::execve(program, argv, envp);
  fail(errno);
  ::_exit(127);  // not reached: `fail` exits
}

}  // namespace

PtyChild PtyChild::spawn(const PtySpawn& spec) {
  const PtySpawnError invalid(EINVAL, false);
  if (spec.program.empty() || has_nul(spec.program)) throw invalid;
  for (const auto& a : spec.args)
    if (has_nul(a)) throw invalid;
  for (const auto& e : spec.env)
    if (has_nul(e)) throw invalid;
  if (spec.cwd && has_nul(*spec.cwd)) throw invalid;

  // Everything the child needs is made before the fork.
  std::string path = environment_value(spec.env, "PATH");
  std::string program;
  try {
    program = find_program(spec.program, path.empty() ? "/usr/local/bin:/usr/bin:/bin" : path);
  } catch (const OsError& e) {
    throw PtySpawnError(e.number, false);
  }
  const std::string home = home_folder(spec.env);
  std::vector<char*> argv;
  // argv[0] is the name as the caller gave it, while exec gets the resolved `program`. The
  // pointers borrow from `spec`, which must stay unchanged until the fork.
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const auto& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  auto opening = [](int error) { return PtySpawnError(error, true); };
  Fd master{::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (master.fd < 0) throw opening(errno);
  if (::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) throw opening(errno);
  char name[128];
  if (::ptsname_r(master.fd, name, sizeof name) != 0) throw opening(errno);
  Fd slave{::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (slave.fd < 0) throw opening(errno);
  struct winsize size {};
  size.ws_col = spec.cols;
  size.ws_row = spec.rows;
  // Set before the fork, so the program's first size query already gives the requested columns and
  // rows.
  if (::ioctl(master.fd, TIOCSWINSZ, &size) != 0) throw opening(errno);
  auto starting = [](int error) { return PtySpawnError(error, false); };
  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) throw starting(errno);
  Fd report_read{report_fds[0]}, report_write{report_fds[1]};

  // Signals stay blocked across the fork, so no handler of this process runs in the child
  // before it has reset them.
  sigset_t all, old_mask;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old_mask);
  pid_t pid = ::fork();
  if (pid == 0) {
    exec_child(slave.fd, report_write.fd, program.c_str(), argv.data(), envp.data(),
               spec.cwd ? spec.cwd->c_str() : nullptr, spec.home_if_missing ? home.c_str() : nullptr);
  }
  // Saved first, because signal handlers that run once the mask is restored may change errno.
  int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (pid < 0) throw starting(fork_error);

  ::close(report_write.release());
  ::close(slave.release());
  int child_error = 0;
  ssize_t n;
  // End of file needs every write end closed, which is why the parent gave up its own copy above;
  // with it open this read would never return after a good exec.
  do {
    n = ::read(report_read.fd, &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  // No handle exists yet for a child that failed to start, so it is reaped here or it would stay a
  // zombie.
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw starting(child_error);
  }
  auto process = std::make_shared<ChildProcess>(pid, open_pidfd(pid));
  ::fcntl(master.fd, F_SETFL, ::fcntl(master.fd, F_GETFL) | O_NONBLOCK);
  return PtyChild(std::move(process), master.release());
}

// The moved-from object has no descriptor to close and a null `process_`, so its `pid()` and
// `pidfd()` must not be called.
PtyChild::PtyChild(PtyChild&& other) noexcept : process_(std::move(other.process_)), master_(other.master_) {
  other.master_ = -1;
}

PtyChild::~PtyChild() {
  if (master_ >= 0) ::close(master_);
}

void PtyChild::resize(std::uint16_t cols, std::uint16_t rows) const {
  struct winsize size {};
  size.ws_col = cols;
  size.ws_row = rows;
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) throw OsError(errno);
}

std::optional<std::uint32_t> PtyChild::wait() {
  if (!process_) return std::nullopt;
  const auto status = process_->wait();
  if (!status) return std::nullopt;
  if (WIFEXITED(*status)) return static_cast<std::uint32_t>(WEXITSTATUS(*status));
  // Exit code 3 gives 3, but a child ended by SIGKILL gives 1, the same as a plain exit with 1.
  return 1;
}

}  // namespace orvane
