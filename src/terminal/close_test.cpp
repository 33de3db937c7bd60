// Ending sessions with real process trees: jobs that left the shell's group or session, children
// that ignore SIGHUP, pruning by window and time, and the snapshots of a destroyed window.
#include "terminal/close.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "terminal/session_fixture.hpp"
#include "testing/files.hpp"

namespace orvane::terminal {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using testing_support::lexists;
using testing_support::read_file;
using testing_support::write_file;

class Closing : public SessionTest {
 protected:
  std::string snapshot(const std::string& id) { return data.path() + "/terminal-snapshots/" + id + ".ansi"; }
  // A running job by its unique command line, once it shows.
  pid_t job(const std::string& command) {
    std::vector<pid_t> found;
    eventually([&] { return !(found = pids_running(command)).empty(); });
    return found.empty() ? 0 : found.front();
  }
};

TEST_F(Closing, EndsJobsThatLeftTheShellsGroupAndSession) {
  // An interactive shell puts a background job in a group of its own; `setsid` then forks and
  // the sleep is reparented away from the shell: only the terminal it holds still ties it to us.
  create("interactive", {"/bin/bash", "--norc", "--noprofile", "-i"});
  write_session(*state, "interactive", "setsid sleep 918273 &\n");
  sh("forked", "setsid -f sleep 918274; echo started; sleep 1000");
  const pid_t detached = job("sleep 918273");
  const pid_t forked = job("sleep 918274");
  ASSERT_GT(detached, 0);
  ASSERT_GT(forked, 0);
  EXPECT_NE(::getsid(detached), ::getsid(static_cast<pid_t>(session("interactive")->pid)));
  const pid_t shell = static_cast<pid_t>(session("interactive")->pid);

  close_session(*state, std::nullopt, "interactive");
  close_session(*state, std::nullopt, "forked");
  EXPECT_FALSE(registered("interactive"));
  EXPECT_TRUE(eventually([&] { return !process_alive(detached) && !process_alive(forked) && !process_alive(shell); }));
}

TEST_F(Closing, AChildIgnoringHangUpDiesByKillAfterTheGrace) {
  sh("stubborn", "trap '' HUP; sleep 918275 & echo ready; wait");
  ASSERT_TRUE(shows("stubborn", "ready"));
  const pid_t sleeper = job("sleep 918275");
  auto s = session("stubborn");
  {
    std::lock_guard lock(state->mutex);
    state->sessions.erase("stubborn");
  }
  // a grace long enough that a loaded machine still looks in before the kill
  std::thread end([s] { terminate_sessions({s}, 1500ms); });
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(process_alive(sleeper)) << "the hang-up alone ended a child that ignores it";
  EXPECT_TRUE(process_alive(static_cast<pid_t>(s->pid)));
  end.join();
  EXPECT_TRUE(eventually([&] { return !process_alive(sleeper) && !process_alive(static_cast<pid_t>(s->pid)); }, 3s));
}

TEST_F(Closing, CloseDeletesTheSnapshotEvenOfAnUnknownId) {
  write_file(snapshot("gone"), "old");
  close_session(*state, std::filesystem::path(data.path()), "gone");
  EXPECT_FALSE(lexists(snapshot("gone")));
}

TEST_F(Closing, PruneEndsOnlyTheCallersOlderSessionsNotKept) {
  for (auto id : {"old", "kept", "edge", "new"}) sh(id, "sleep 1000");
  sh("other", "sleep 1000", "pip");
  std::uint64_t edge_ms = 0;
  {
    std::lock_guard lock(state->mutex);
    for (auto id : {"old", "kept", "other"}) state->sessions.at(id)->created_ms = 1000;
    state->sessions.at("edge")->created_ms = edge_ms = 5000;
    state->sessions.at("new")->created_ms = 9000;
  }
  const pid_t old_pid = static_cast<pid_t>(session("old")->pid);
  EXPECT_EQ(prune_sessions(*state, "main", edge_ms, {"kept"}), 1u);
  for (auto id : {"kept", "edge", "new", "other"}) EXPECT_TRUE(registered(id)) << id;
  EXPECT_FALSE(registered("old"));
  EXPECT_TRUE(eventually([&] { return !process_alive(old_pid); }));
  // Without keepIds every older session of the caller goes; another window's never does.
  EXPECT_EQ(prune_sessions(*state, "main", 6000, {}), 2u);
  EXPECT_TRUE(registered("other"));
  EXPECT_TRUE(registered("new"));
}

TEST_F(Closing, ADestroyedWindowsSessionsLeaveSnapshotsThatReplay) {
  sh("pane", "printf 'shown in pip\\n'; sleep 1000", "pip");
  sh("moved", "printf 'moved back\\n'; sleep 1000", "pip");
  sh("stays", "sleep 1000", "main");
  ASSERT_TRUE(shows("pane", "shown in pip"));
  ASSERT_TRUE(shows("moved", "moved back"));
  adopt_session(*state, "moved", "main");
  adopt_session(*state, "unknown", "main");  // changes nothing, fails nothing
  const pid_t pane_pid = static_cast<pid_t>(session("pane")->pid);

  close_window_sessions(*state, std::filesystem::path(data.path()), "pip");
  EXPECT_FALSE(registered("pane"));
  EXPECT_TRUE(registered("moved"));
  EXPECT_TRUE(registered("stays"));
  EXPECT_NE(read_file(snapshot("pane")).find("shown in pip"), std::string::npos);
  EXPECT_FALSE(lexists(snapshot("moved")));
  EXPECT_TRUE(eventually([&] { return !process_alive(pane_pid); }));

  // The ended session's reader leaves the snapshot; a new session with the id repaints it.
  ASSERT_TRUE(eventually([&] { return exits("pane") == 1; }));
  EXPECT_TRUE(lexists(snapshot("pane")));
  auto again = sh("pane", "sleep 1000", "main");
  ASSERT_TRUE(again.replay.has_value());
  EXPECT_NE(again.replay->find("shown in pip"), std::string::npos);
}

TEST_F(Closing, ExitEndsEverySessionBeforeItReturnsAndKeepsTheirSnapshots) {
  sh("a", "printf 'text of a'; trap '' HUP; sleep 1000");
  sh("b", "sleep 1000", "pip");
  ASSERT_TRUE(shows("a", "text of a"));
  const pid_t a = static_cast<pid_t>(session("a")->pid), b = static_cast<pid_t>(session("b")->pid);
  const auto begun = std::chrono::steady_clock::now();
  close_all_sessions(*state, std::filesystem::path(data.path()));
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
  EXPECT_FALSE(registered("a"));
  EXPECT_FALSE(registered("b"));
  // Killed: at most a zombie until the reader has waited for it.
  EXPECT_TRUE(eventually([&] { return !process_alive(a) && !process_alive(b); }, 1s));
  EXPECT_EQ(read_file(snapshot("a")), "text of a");
  EXPECT_TRUE(lexists(snapshot("b")));
}

TEST_F(Closing, NothingToEndTakesNoTime) {
  const auto begun = std::chrono::steady_clock::now();
  terminate_sessions({}, 5s);
  close_all_sessions(*state, std::nullopt);
  EXPECT_EQ(prune_sessions(*state, "main", ~0ull, {}), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 100ms);
}

}  // namespace
}  // namespace orvane::terminal
