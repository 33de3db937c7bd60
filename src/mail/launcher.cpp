/*
 * Turns a draft into an argument list for a mail launcher and runs that program without a shell.
 * launcher_argv decides which parts fit on the command line, with mailto_length measuring the body
 * in its written form. run_launcher resolves the program on PATH, spawns it with its output going
 * to an in-memory file, and waits a limited time. A child that ends in time is judged by its exit
 * status, and its words become the error; one still running counts as started and is left to a
 * detached thread.
 */
#include "mail/launcher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "lib/child.hpp"
#include "lib/os_error.hpp"
#include "lib/process.hpp"

extern char** environ;

namespace orvane::mail {

// Counts bytes, not characters: "a b\n" gives 1 + 3 + 1 + 6 = 11, and a two-byte UTF-8 letter
// gives 6.
std::size_t mailto_length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' ||
                      c == '.' || c == '-' || c == '\\' || c == '/';
    n += kept ? 1 : c == '\n' ? 6 : 3;
  }
  return n;
}

std::vector<std::string> launcher_argv(const std::string& program, const Handoff& h) {
  std::vector<std::string> argv = {program, "--utf8"};
  for (const auto& a : h.cc) argv.insert(argv.end(), {"--cc", a});
  for (const auto& a : h.bcc) argv.insert(argv.end(), {"--bcc", a});
  if (!h.subject.empty()) argv.insert(argv.end(), {"--subject", h.subject});
  if (!h.body.empty() && mailto_length(h.body) <= kMaxBodyArgument) argv.insert(argv.end(), {"--body", h.body});
  argv.insert(argv.end(), h.to.begin(), h.to.end());
  return argv;
}

namespace {

// The child wrote through copies of this descriptor, which share its file offset, so reading has
// to go back to the start first. Reading stops at about 64 KiB, and a read error ends it like the
// end of the file.
std::string read_all(int fd) {
  std::string out;
  ::lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < 65536) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

void run_launcher(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  if (argv.empty()) throw std::runtime_error(os_error_text(EINVAL));
  const char* path = std::getenv("PATH");
  std::string program;
  try {
    program = find_program(argv[0], path ? path : "/usr/local/bin:/usr/bin:/bin");
  } catch (const std::exception& e) {
    throw std::runtime_error(argv[0] + ": " + e.what());
  }
  // Close-on-exec keeps the file out of other children; the copies made for 1 and 2 below do not
  // carry that flag, so this child keeps them.
  const int out = ::memfd_create("orvane-mail-launcher", MFD_CLOEXEC);
  if (out < 0) throw std::runtime_error(os_error_text(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals survive an exec, so the child gets an empty mask and default
  // handling instead of inheriting this process's settings.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> args;
  // The pointers borrow from `argv`, which has to stay unchanged until the spawn returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself and need not set errno.
  if (rc != 0) {
    ::close(out);
    throw std::runtime_error(argv[0] + ": " + os_error_text(rc));
  }
  // Shared, because the detached thread below may need the child after this function has returned.
  auto child = std::make_shared<ChildProcess>(pid, open_pidfd(pid));
  bool ended = false;
  // A pidfd becomes readable when the process ends, so one poll covers the wait; without one,
  // exited() is asked every 20 ms.
  if (child->pidfd() >= 0) {
    pollfd p{child->pidfd(), POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (r < 0 && errno == EINTR);
    ended = r > 0;
  } else {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!(ended = child->exited()) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!ended) {
    // The mail program runs in the foreground of xdg-email: it stays, and is reaped when it ends.
    std::thread([child, out] {
      child->wait();
      ::close(out);
    }).detach();
    return;
  }
  const auto status = child->wait();
  const std::string said = trimmed(read_all(out));
  ::close(out);
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return;
  if (!said.empty()) throw std::runtime_error(said);
  const std::string code =
      status && WIFEXITED(*status) ? "Some(" + std::to_string(WEXITSTATUS(*status)) + ")" : std::string("None");
  throw std::runtime_error(argv[0] + " exited with " + code);
}

}  // namespace orvane::mail
