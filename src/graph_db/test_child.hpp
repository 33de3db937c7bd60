// The writing child program of the graph tests (crash_child.cpp), started with its own data
// folder, read line by line and stopped with SIGKILL.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::graph::testing {

// What the child writes per commit in each mode.
inline constexpr int kBatch = 4000;     // Notes per "batch" transaction
inline constexpr int kEntities = 50;    // Entities the "agent" child writes once
inline constexpr int kAgents = 1000;    // AgentNodes per "agent" rewrite
inline constexpr int kRefs = 100;       // RefResources (and occurrences) per "ref" projection

#ifdef GRAPH_DB_CRASH_CHILD
class Child {
 public:
  Child(const std::string& mode, const std::string& root, const std::string& data_home) {
    // Everything the child needs is made before the fork: the test process has threads.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data_home};
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = GRAPH_DB_CRASH_CHILD, mode_arg = mode, root_arg = root;
    char* argv[] = {program.data(), mode_arg.data(), root_arg.data(), nullptr};
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    out_ = out[0];
    in_ = in[1];
  }
  ~Child() {
    kill();
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next whole line, waiting at most `timeout`; nothing at the end or on time-out.
  std::optional<std::string> line(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string out = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return out;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 0 || !fill(static_cast<int>(left.count()))) return std::nullopt;
    }
  }

  // Reads for `span` and returns the number after the last "ok " line seen, if any.
  std::optional<long> last_ok_within(std::chrono::milliseconds span) {
    auto deadline = std::chrono::steady_clock::now() + span;
    std::optional<long> last;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return last;
      auto l = line(left);
      if (!l) return last;
      if (l->rfind("ok ", 0) == 0) last = std::stol(l->substr(3));
    }
  }

  // SIGKILL, then the reaped child; idempotent.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Closes the child's standard input (the "hold" child then exits) and waits for it.
  int finish() {
    ::close(in_);
    in_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  bool fill(int timeout_ms) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  std::string buffer_;
};
#endif

}  // namespace orvane::graph::testing
