// Children started on three pipes and their handle: hygiene, errors, and signals that stop at
// the reap.
#include "lib/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <string>

#include "lib/os_error.hpp"

namespace orvane {
namespace {

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// Gone, or a zombie that nobody here reaps.
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return true;
  char state = 0;
  const int read = std::fscanf(f, "%*d (%*[^)]) %c", &state);
  std::fclose(f);
  return read == 1 && state == 'Z';
}

PipedChild sh(const std::string& script, std::optional<std::string> cwd = std::nullopt) {
  return spawn_piped({.argv = {"sh", "-c", script}, .cwd = std::move(cwd), .env = changed_environment({})});
}

TEST(PipedChild, ThreePipesOwnGroupDefaultSignalsNoOtherDescriptors) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  // SIGINT ignored here must be back at its default in the child (bit 2 of "SigIgn" clear).
  auto old = ::signal(SIGINT, SIG_IGN);
  PipedChild child = sh("echo ready; read line; echo \"$line\"; ps -o pgid= -p $$ | tr -d ' '; grep SigIgn /proc/$$/status >&2", "/");
  ::signal(SIGINT, old);
  ::close(leaked);
  // Listed once the shell has started and waits for its line: a pipeline of its own would hold the
  // pipe's ends too, so the shell's descriptors are read from here.
  char ready[7] = {};
  ASSERT_EQ(::read(child.out, ready, 6), 6);
  ASSERT_STREQ(ready, "ready\n");
  std::vector<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child.process->pid()) + "/fd"))
    fds.push_back(std::stoi(entry.path().filename().string()));
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(::write(child.in, "hi\n", 3), 3);
  ::close(std::exchange(child.in, -1));
  const std::string out = read_all(child.out);
  EXPECT_EQ(out, "hi\n" + std::to_string(child.process->pid()) + "\n");
  const std::string ignored = read_all(child.err);
  ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
  EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & (1ull << (SIGINT - 1)), 0u) << ignored;
  auto status = child.process->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(PipedChild, StartErrorsAreTheSystemsTexts) {
  auto error = [](PipedSpawn spec) -> std::string {
    try {
      spawn_piped(spec);
    } catch (const OsError& e) {
      return e.what();
    }
    return "started";
  };
  const auto env = changed_environment({});
  EXPECT_EQ(error({.argv = {"no-such-program-here"}, .env = env}), "No such file or directory (os error 2)");
  EXPECT_EQ(error({.argv = {"sh"}, .cwd = "/no/such/folder", .env = env}), "No such file or directory (os error 2)");
  EXPECT_EQ(error({.argv = {}, .env = env}), "Invalid argument (os error 22)");
}

TEST(ChildProcess, SignalsReachTheGroupUntilTheReapAndNeverAfter) {
  PipedChild child = sh("sleep 30 & echo $!; wait");
  char buffer[64] = {};
  ASSERT_GT(::read(child.out, buffer, sizeof buffer - 1), 0);
  const pid_t sleeper = std::stoi(buffer);
  EXPECT_FALSE(child.process->exited());
  EXPECT_TRUE(child.process->signal(SIGKILL, true));
  auto status = child.process->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_TRUE(child.process->exited());
  // The group's other member went too.
  for (int i = 0; i < 100 && !gone(sleeper); ++i) ::usleep(10000);
  EXPECT_TRUE(gone(sleeper));
  EXPECT_FALSE(child.process->signal(SIGTERM, true));
  EXPECT_FALSE(child.process->wait());
}

}  // namespace
}  // namespace orvane
