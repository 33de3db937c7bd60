// The session listing with fake claude and codex programs and session-log fixtures.
#include "terminal/list.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "terminal/commands.hpp"
#include "terminal/session_fixture.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"

namespace orvane::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;
using nlohmann::json;
using testing_support::set_mtime;
using testing_support::write_file;

// Lists sessions that run real child processes, some of them under the agents' names, so detection
// goes through the actual process table.
class Listing : public SessionTest {
 protected:
  void SetUp() override {
    // Programs typed in a shell: copies of sleep under the agents' names. Agent panes: scripts
    // under those names that ignore their arguments.
    fs::create_directories(bin);
    fs::create_directories(panes);
    for (auto name : {"claude", "codex"}) {
      fs::copy_file("/bin/sleep", bin + "/" + name);
      write_file(panes + "/" + name, "#!/bin/sh\nsleep 1000\n");
      ::chmod((panes + "/" + name).c_str(), 0755);
    }
  }
  // Indexed by session id: asking the map with [] for a session that was not listed gives a
  // default row with pid 0 and no agent, not an error.
  std::map<std::string, SessionStatus> listed() {
    std::map<std::string, SessionStatus> out;
    for (auto& s : list_sessions(*state)) out.emplace(s.id, s);
    return out;
  }
  // Lists until the session's agent shows (a typed command takes a moment to start).
  SessionStatus until_agent(const std::string& id) {
    // Overwritten on each try, so the caller gets the row of the last listing made.
    SessionStatus found;
    eventually([&] { return (found = listed()[id]).agent.has_value(); });
    return found;
  }
  // Points one session at fixture folders and sets its creation time. Call it after create and
  // before the listing that should match logs, because a recorded id is not looked up again.
  void logs_in(const std::string& id, const std::string& codex, const std::string& claude, std::uint64_t created) {
    auto s = session(id);
    std::lock_guard lock(state->mutex);
    s->codex_sessions_dir = codex;
    s->claude_projects_dir = claude;
    s->created_ms = created;
  }
  std::string bin = data.path() + "/bin", panes = data.path() + "/panes";
};

TEST_F(Listing, FindsAgentsTypedInShellsWrappedOrStartedAsTheProgram) {
  create("typed", {"/bin/bash", "--norc", "--noprofile", "-i"});
  write_session(*state, "typed", "PATH=" + bin + ":$PATH claude 1000\n");
  // exec keeps the pid and renames the shell to node, so only the cli.js path in the child's own
  // arguments mentions claude. The trailing `true` gives the shell a second command, so it does
  // not replace itself with sleep and lose that command line.
  create("wrapped", {"/bin/bash", "-c", "exec -a node /bin/sh -c 'sleep 1000; true' /opt/x/claude-code/cli.js"});
  // env replaces itself with codex under the same pid, so the agent appears in the child's own row
  // and not below it.
  create("env", {"/usr/bin/env", "PATH=" + bin, "codex", "1000"});
  create("pane", {panes + "/claude", "--session-id", "S-1"});
  create("resume-last", {panes + "/codex", "resume", "--last"});
  sh("plain", "sleep 1000");

  // These three show their agent only after a shell or env has started the next program, so they
  // are polled for; the others are read from a single listing.
  EXPECT_EQ(until_agent("typed").agent, "claude");
  EXPECT_EQ(until_agent("wrapped").agent, "claude");
  EXPECT_EQ(until_agent("env").agent, "codex");
  auto rows = listed();
  EXPECT_EQ(rows["pane"].agent, "claude");
  EXPECT_EQ(rows["pane"].resume_session_id, "S-1");
  EXPECT_EQ(rows["resume-last"].agent, "codex");
  // `--last` names no conversation and must not be taken for an id.
  EXPECT_EQ(rows["resume-last"].resume_session_id, std::nullopt);
  EXPECT_EQ(rows["plain"].agent, std::nullopt);
  EXPECT_EQ(rows["pane"].pid, session("pane")->pid);

  // Active: an agent and a sign of work less than 2,501 ms old; a session without one never is.
  const std::uint64_t now = detail::now_ms();
  // Has to be listed within 2,500 ms of this stamp to show as active.
  session("pane")->work_ms = now;
  // Already at the bound when stamped, so the listing that follows finds it too old.
  session("resume-last")->work_ms = now - 2501;
  session("plain")->work_ms = now;
  rows = listed();
  EXPECT_TRUE(rows["pane"].active);
  EXPECT_FALSE(rows["resume-last"].active);
  EXPECT_FALSE(rows["plain"].active);
}

TEST_F(Listing, MatchesLogsByFolderKeepingCaseAndNeverGivesOneIdTwice) {
  const std::string codex = data.path() + "/codex/sessions", claude = data.path() + "/claude/projects";
  auto meta = [](const std::string& id, const std::string& cwd) {
    return R"({"type":"session_meta","payload":{"id":")" + id + R"(","cwd":")" + cwd + "\"}}\n{}\n";
  };
  // Whole seconds, one day back. The sessions get t + 86400 as their creation time, so a log at t
  // - 100 is 86,500 seconds older than they are and one at t - 200 is 86,600 seconds older.
  const long t = static_cast<long>(detail::now_ms() / 1000) - 86400;
  write_file(codex + "/2026/12/16/rollout-a.jsonl", meta("c-a", "/Work/Proj/"));
  write_file(codex + "/2026/12/16/rollout-b.jsonl", meta("c-b", "/Work/Proj"));
  write_file(codex + "/2026/12/16/rollout-lower.jsonl", meta("c-lower", "/work/proj"));
  // The folder fits, but the line is not a session_meta record, so c-x must not be offered.
  write_file(codex + "/2026/12/16/rollout-other.jsonl", R"({"type":"turn","payload":{"id":"c-x","cwd":"/Work/Proj"}})");
  write_file(codex + "/2026/12/16/broken.jsonl", "{not json\n");
  // Five folders deep, where the dated logs are three deep.
  write_file(codex + "/1/2/3/4/5/too-deep.jsonl", meta("c-deep", "/Work/Proj"));
  set_mtime(codex + "/2026/12/16/rollout-a.jsonl", t - 200);
  set_mtime(codex + "/2026/12/16/rollout-b.jsonl", t - 100);
  // The expected id is the file's stem, 0f1e: the unreadable first line is passed over, and the
  // sessionId after the cwd line does not replace it.
  write_file(claude + "/-Work-Proj/0f1e.jsonl", "not json\n{\"cwd\":\"/Work/Proj\"}\n{\"sessionId\":\"later\"}\n");
  // This log and the next name the right folder and a sessionId, yet neither may be picked: one is
  // in a subagents folder, the other sits three folders down.
  write_file(claude + "/-Work-Proj/subagents/sub.jsonl", R"({"sessionId":"sub","cwd":"/Work/Proj"})");
  write_file(claude + "/a/b/c/deep.jsonl", R"({"sessionId":"deep","cwd":"/Work/Proj"})");
  set_mtime(claude + "/-Work-Proj/0f1e.jsonl", t - 300);

  create("codex-1", {panes + "/codex", "resume", "--last"}, "main", "/Work/Proj");
  create("codex-2", {panes + "/codex"}, "main", "/Work/Proj/");
  // A third session for two usable logs. If an id were given twice, or one of the unfit logs
  // counted, this one would receive an id instead of none.
  create("codex-3", {panes + "/codex"}, "main", "/Work/Proj");
  create("claude-1", {panes + "/claude"}, "main", "/Work/Proj");
  // Without a folder there is nothing to match by, though the same logs are within reach.
  create("no-cwd", {panes + "/codex"});
  // Created a day after every log: none started within a minute, so the newest unclaimed wins.
  for (auto id : {"codex-1", "codex-2", "codex-3", "claude-1", "no-cwd"})
    logs_in(id, codex, claude, static_cast<std::uint64_t>(t + 86400) * 1000);

  auto rows = listed();
  // Sessions are served in id order, so codex-1 takes the newer log (t - 100) and leaves codex-2
  // the one at t - 200.
  EXPECT_EQ(rows["codex-1"].resume_session_id, "c-b");
  EXPECT_EQ(rows["codex-2"].resume_session_id, "c-a");
  EXPECT_EQ(rows["codex-3"].resume_session_id, std::nullopt);  // c-lower is another folder
  EXPECT_EQ(rows["claude-1"].resume_session_id, "0f1e");
  EXPECT_EQ(rows["no-cwd"].resume_session_id, std::nullopt);
  // Kept: a later listing answers the same without the logs.
  fs::remove_all(codex);
  // With the logs gone, the answer can only come from the ids recorded on the sessions.
  rows = listed();
  EXPECT_EQ(rows["codex-1"].resume_session_id, "c-b");
  EXPECT_EQ(rows["codex-2"].resume_session_id, "c-a");
}

// Goes through the dispatcher to check the JSON form: key names, null for a missing agent or id,
// and an empty array when there are no sessions.
TEST(ListingCommand, AnswersRowsAndNothingForNoSessions) {
  testing_support::CommandDispatcher d({register_terminal_commands});
  EXPECT_EQ(d.ok("terminal_list", json::object()), json::array());
  d.ok("terminal_create", {{"id", "listed"}, {"shell", "/bin/sh"}, {"args", {"-c", "sleep 1000"}}, {"cols", 80}, {"rows", 24}});
  auto rows = d.ok("terminal_list", json::object());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], "listed");
  EXPECT_GT(rows[0]["pid"].get<int>(), 0);
  EXPECT_EQ(rows[0]["agent"], nullptr);
  EXPECT_EQ(rows[0]["active"], false);
  EXPECT_EQ(rows[0]["resumeSessionId"], nullptr);
  // Prunes nothing, which leaves the session for adopt and close.
  EXPECT_EQ(d.ok("terminal_prune", {{"beforeMs", 0}}), 0);
  EXPECT_EQ(d.ok("terminal_adopt", {{"id", "listed"}}), nullptr);
  EXPECT_EQ(d.ok("terminal_close", {{"id", "listed"}}), nullptr);
  EXPECT_EQ(d.ok("terminal_list", json::object()), json::array());
  // The row is gone once close has answered, but the exit event may come later, so it is polled
  // for.
  EXPECT_TRUE(eventually([&] {
    for (const auto& e : d.events.events())
      if (e.name == "terminal://exit") return true;
    return false;
  }));
}

}  // namespace
}  // namespace orvane::terminal
