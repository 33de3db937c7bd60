#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "workspace/listing.hpp"
#include "workspace/test_support.hpp"
#include "workspace/watcher_state.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

bool write_proc(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Becomes root of a user namespace of its own (as `unshare -Ur` does), whose inotify watch limit
// is then set to `limit`, leaving the system's own untouched. False when that is not permitted.
bool private_watch_limit(int limit) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER) != 0) return false;
  write_proc("/proc/self/setgroups", "deny");
  if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")) return false;
  if (!write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) return false;
  return write_proc("/proc/sys/user/max_inotify_watches", std::to_string(limit) + "\n");
}

// Runs `check` in a child process under a private watch limit; its first line of output is the
// verdict: "ok", "skip <why>" or the failure.
std::string in_child(int limit, const std::function<std::string()>& check) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string verdict = private_watch_limit(limit) ? check() : "skip";
    (void)!::write(pipe_fds[1], verdict.data(), verdict.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string verdict;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return verdict.empty() ? "the child process ended without a verdict" : verdict;
}

TEST(PartialWatch, FoldersPastTheWatchLimitAreRescanned) {
  const std::string verdict = in_child(100, [] {
    TempDir tmp;
    const std::string root = tmp.path() + "/ws";
    // 889 folders: the root, 8 areas, 80 topics, 800 sets.
    for (int a = 0; a < 8; ++a)
      for (int t = 0; t < 10; ++t)
        for (int s = 0; s < 10; ++s)
          write_file(root + "/a" + std::to_string(a) + "/t" + std::to_string(t) + "/s" + std::to_string(s) + "/n.md",
                     "n");
    CommandDispatcher commands{[](Dispatcher& d) { register_workspace_commands(d); }};
    commands.states.get<WatcherState>().rescan_period = std::chrono::milliseconds(400);
    Answer watched = commands.call("workspace_watch", json{{"root", root}});
    if (!watched.ok) return "workspace_watch failed: " + watched.value.dump();
    // The one event that says the root is watched in part.
    if (!commands.events.wait_beyond(0)) return std::string("no event telling the root is partial");
    auto first = commands.events.events();
    if (first.size() != 1 || first[0].name != kWorkspaceChangedEvent ||
        first[0].payload != json{{"partial", true}, {"root", root}})
      return "unexpected first events: " + json(first.size()).dump() + " " + first[0].payload.dump();
    // A write in a folder that cannot be watched (the watches ran out long before the last
    // area) is reported within the rescan period.
    const std::string target = root + "/a7/t9/s9/fresh.md";
    const std::size_t seen = commands.events.count();
    const auto start = std::chrono::steady_clock::now();
    write_file(target, "fresh");
    if (!commands.events.wait_beyond(seen, std::chrono::milliseconds(2000)))
      return std::string("the write in an unwatched folder was not reported");
    const auto took = std::chrono::steady_clock::now() - start;
    auto later = commands.events.events();
    for (std::size_t i = seen; i < later.size(); ++i) {
      if (later[i].payload != json{{"root", root}}) return "unexpected event " + later[i].payload.dump();
    }
    if (took > std::chrono::milliseconds(400) + std::chrono::milliseconds(600))
      return std::string("reported later than the rescan period");
    // The listings of a partial root are walked: the new note is there at once.
    json notes = commands.ok("workspace_list_notes", json{{"root", root}});
    if (notes.size() != 801 || notes[0]["relPath"] != "a7/t9/s9/fresh.md")
      return "listing after the write: " + json(notes.size()).dump();
    return std::string("ok");
  });
  if (verdict == "skip") GTEST_SKIP() << "a user namespace of its own (unshare -Ur) is not permitted here";
  EXPECT_EQ(verdict, "ok");
}

}  // namespace
