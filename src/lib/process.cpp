/*
 * Starts a program with posix_spawn, collects its two output streams and reaps it. `run_process`
 * checks the arguments and finds the program first, so those failures throw before a child exists.
 * It then describes descriptors, signals and process group as spawn actions and attributes,
 * spawns, reads both pipes until they end and waits for the pid. One deadline spans the reading
 * and the waiting, and passing it kills the child's whole group. System call failures up to the
 * spawn become `OsError`; after it the outcome is reported in `ProcessOutput`.
 */
#include "lib/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "lib/child.hpp"
#include "lib/os_error.hpp"

extern char** environ;

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Closes a descriptor once, whatever happens in between.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read, write;
  void open() {
    int fds[2];
    // Close-on-exec from the moment of creation: a child that another thread starts meanwhile
    // would otherwise inherit the write end and hold back the end of the stream.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw OsError(errno);
    read.fd = fds[0];
    write.fd = fds[1];
  }
};

std::vector<std::string> child_environment(const ProcessOptions& options) { return changed_environment(options.env); }

}  // namespace

std::optional<std::string> environment_entry(const std::vector<std::string>& env, std::string_view name) {
  std::optional<std::string> found;
  // The '=' must stand right after the name: for "PATH", index 4 of "PATH=/bin" matches and that
  // of "PATHX=1" does not. The size test keeps that index in range.
  for (const auto& entry : env)
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name))
      found = entry.substr(name.size() + 1);
  return found;
}

bool program_on_path(const std::string& name, const std::vector<std::string>& env) {
  try {
    find_program(name, environment_entry(env, "PATH").value_or(""));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string find_program(const std::string& name, std::string_view path) {
  if (name.find('/') != std::string::npos) return name;
  bool denied = false;
  std::size_t start = 0;
  // `<=` so that an empty last folder counts too: in "/bin:" the second round starts at 5, the
  // size, and looks in ".". An empty path likewise gives one round in ".".
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string dir(path.substr(start, end - start));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      // Only remembered: a later folder may still hold a file that can be run.
      denied = true;
    }
    start = end + 1;
  }
  throw OsError(denied ? EACCES : ENOENT);
}

namespace {

std::string search_path(const ProcessOptions& options) {
  // Searched from the back because the last change to PATH wins; a removal counts as an empty path
  // and does not fall back to this process's own.
  for (auto it = options.env.rbegin(); it != options.env.rend(); ++it) {
    if (it->first == "PATH") return it->second.value_or("");
  }
  const char* path = std::getenv("PATH");
  return path ? path : "/bin:/usr/bin";
}

// Releases the actions and attributes on every way out, as the checks in `run_process` may throw
// halfway through the setup.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// The posix_spawn functions return their error number instead of setting errno.
void check(int error) {
  if (error != 0) throw OsError(error);
}

}  // namespace

std::optional<int> ProcessOutput::exit_code() const {
  if (!WIFEXITED(wait_status)) return std::nullopt;
  return WEXITSTATUS(wait_status);
}

ProcessOutput run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty() || argv[0].empty()) throw OsError(EINVAL);
  for (const auto& arg : argv) {
    // The child receives C strings, which would end at the first NUL and silently shorten the
    // argument.
    if (holds_nul(arg)) throw OsError(EINVAL);
  }
  if (options.cwd && holds_nul(*options.cwd)) throw OsError(EINVAL);
  const std::vector<std::string> env = child_environment(options);
  const std::string program = find_program(argv[0], search_path(options));

  Pipe out, err;
  out.open();
  err.open();

  SpawnSetup setup;
  auto* actions = &setup.actions_;
  Fd input;
  if (options.input) {
    input.fd = ::memfd_create("orvane-input", MFD_CLOEXEC);
    if (input.fd < 0) throw OsError(errno);
    for (std::size_t at = 0; at < options.input->size();) {
      const ssize_t n = ::write(input.fd, options.input->data() + at, options.input->size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw OsError(errno);
      at += static_cast<std::size_t>(n);
    }
    // The child's descriptor shares this file offset; without the rewind it would start at the end
    // and read nothing.
    if (::lseek(input.fd, 0, SEEK_SET) < 0) throw OsError(errno);
    check(::posix_spawn_file_actions_adddup2(actions, input.fd, 0));
  } else {
    check(::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0));
  }
  check(::posix_spawn_file_actions_adddup2(actions, out.write.fd, 1));
  check(::posix_spawn_file_actions_adddup2(actions, err.write.fd, 2));
  // Whatever this process holds open without close-on-exec stays out of the child.
  check(::posix_spawn_file_actions_addclosefrom_np(actions, 3));
  // Takes effect before the program is executed, so a relative program path holding "/" is
  // resolved from the new folder.
  if (options.cwd) check(::posix_spawn_file_actions_addchdir_np(actions, options.cwd->c_str()));
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  check(::posix_spawnattr_setsigmask(&setup.attr_, &none));
  // An ignored signal stays ignored across exec, so SIGPIPE, which `main` ignores, would otherwise
  // be ignored in the child as well.
  check(::posix_spawnattr_setsigdefault(&setup.attr_, &all));
  // Group 0 makes the child's pid its group number as well, which `kill_group` relies on when it
  // signals `-pid`.
  check(::posix_spawnattr_setpgroup(&setup.attr_, 0));
  check(::posix_spawnattr_setflags(&setup.attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));

  std::vector<char*> args;
  // These pointers lead into `argv` and `env`, which must stay unchanged until the spawn has
  // returned.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  check(::posix_spawn(&pid, program.c_str(), actions, &setup.attr_, args.data(), envp.data()));
  // This side's copies of the write ends must go, or the reads below would never see the end of
  // the streams.
  out.write.reset();
  err.write.reset();
  input.reset();

  ProcessOutput result;
  const auto deadline = options.time_limit ? std::optional(Clock::now() + *options.time_limit) : std::nullopt;
  // The timeout for poll: -1 waits without limit. Rounding up turns 0.4 ms into 1, so that poll
  // does not report a timeout before the deadline is reached.
  auto remaining_ms = [&]() -> int {
    if (!deadline) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
  };
  auto kill_group = [&] {
    ::kill(-pid, SIGKILL);
    result.timed_out = true;
  };

  // Both pipes are read together, so that a child filling one while this side waits on the
  // other cannot stall.
  char buffer[65536];
  Fd* fds[2] = {&out.read, &err.read};
  std::string* sinks[2] = {&result.out, &result.err};
  while (!result.timed_out && (out.read.fd >= 0 || err.read.fd >= 0)) {
    pollfd polled[2];
    int count = 0;
    int index[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i]->fd < 0) continue;
      polled[count] = {fds[i]->fd, POLLIN, 0};
      // Maps a polled entry back to its stream: once standard output has ended, standard error is
      // `polled[0]` and `index[0]` is 1.
      index[count++] = i;
    }
    int ready = ::poll(polled, count, remaining_ms());
    if (ready < 0) {
      if (errno == EINTR) continue;
      kill_group();  // cannot happen with valid descriptors; the child is not left behind
      break;
    }
    if (ready == 0) {
      kill_group();
      break;
    }
    for (int k = 0; k < count; ++k) {
      // A hang-up counts as well as data: the read then returns what is left, and finally 0, which
      // closes the stream.
      if (polled[k].revents == 0) continue;
      const int i = index[k];
      ssize_t n = ::read(fds[i]->fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // Any failure but an interruption ends the stream as its end would, so the loop cannot
        // spin on a broken descriptor.
        fds[i]->reset();
      }
    }
  }
  out.read.reset();
  err.read.reset();

  // A child that closed its outputs but runs on is still held to the time limit.
  if (deadline && !result.timed_out) {
    auto pause = std::chrono::microseconds(100);
    while (true) {
      pid_t done = ::waitpid(pid, &result.wait_status, WNOHANG);
      if (done == pid) return result;
      if (done < 0 && errno != EINTR) return result;
      if (Clock::now() >= *deadline) {
        kill_group();
        break;
      }
      std::this_thread::sleep_for(pause);
      // Waits 100, 200, 400 µs and so on up to 10 ms: a child about to exit is noticed quickly and
      // a lasting one costs few wake-ups.
      pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
  }
  // Reached without a time limit or after a kill; collecting the status here keeps the ended child
  // from staying behind as a zombie.
  while (::waitpid(pid, &result.wait_status, 0) < 0) {
    if (errno != EINTR) break;
  }
  return result;
}

}  // namespace orvane
