// Agent CLIs in command lines and arguments, the process table, and the choice of a session log.
#include "terminal/agents.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "terminal/processes.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::terminal {
namespace {

using Strings = std::vector<std::string>;
using Agent = std::optional<std::string>;

// The cases take each route in turn: base name, install folder, "env" and script runner. The node
// line with a memory option shows that the runner's own options do not stop the scan for the
// script.
TEST(Agents, CommandLinesNameTheirAgent) {
  const std::vector<std::pair<std::string, Agent>> cases = {
      {"claude", "claude"},
      {"/opt/bin/claude --resume x", "claude"},
      {"/home/u/.local/share/claude/versions/1.2.3", "claude"},
      {"node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js --continue", "claude"},
      {"/usr/bin/node --max-old-space-size=4096 /x/claude-code/cli.js", "claude"},
      {"/usr/bin/env codex", "codex"},
      {"env", std::nullopt},
      {"codex resume abc", "codex"},
      {"bun x /opt/codex/bin/codex.js", "codex"},
      {"deno run main.ts", std::nullopt},
      {"  ", std::nullopt},
      {"vim claude", std::nullopt},         // an argument alone is not the program
      {"Claude", std::nullopt},             // case-sensitive
      {"/usr/bin/claudette", std::nullopt},
      {"python /x/claude-code/cli.js", std::nullopt},  // not one of the three script runners
  };
  for (const auto& [line, agent] : cases) EXPECT_EQ(command_agent(line), agent) << line;
}

TEST(Agents, OptionValuesAndResumeIds) {
  EXPECT_EQ(option_value({"--session-id", "abc"}, "--session-id"), "abc");
  EXPECT_EQ(option_value({"--session-id=abc"}, "--session-id"), "abc");
  // Nothing follows the "=", so this argument is skipped and the search runs out; compare the
  // separate empty argument below, which is a value.
  EXPECT_EQ(option_value({"--session-id="}, "--session-id"), std::nullopt);
  EXPECT_EQ(option_value({"--resume", "--continue"}, "--resume"), std::nullopt);
  EXPECT_EQ(option_value({"--resume"}, "--resume"), std::nullopt);
  EXPECT_EQ(option_value({"--resume", ""}, "--resume"), "");
  // The search ends at the first bare occurrence.
  EXPECT_EQ(option_value({"--resume", "-x", "--resume", "late"}, "--resume"), std::nullopt);

  // "--session-id" wins by kind, not by position: it stands second here.
  EXPECT_EQ(resume_id_in_args("claude", {"--resume", "r1", "--session-id", "s1"}), "s1");
  EXPECT_EQ(resume_id_in_args("claude", {"--resume", "r1"}), "r1");
  EXPECT_EQ(resume_id_in_args("codex", {"resume", "c1"}), "c1");
  EXPECT_EQ(resume_id_in_args("codex", {"resume", "--last"}), std::nullopt);
  // An empty id is passed on as it is, for only a leading "-" rules the word out.
  EXPECT_EQ(resume_id_in_args("codex", {"resume", ""}), "");
  EXPECT_EQ(resume_id_in_args("codex", {"exec", "c1"}), std::nullopt);
  // Without a known agent the arguments are not interpreted at all, even when an option would
  // match.
  EXPECT_EQ(resume_id_in_args(std::nullopt, {"--session-id", "s1"}), std::nullopt);
}

TEST(Agents, FoldersLoseTrailingSlashesButKeepTheirCase) {
  EXPECT_EQ(normalized_cwd("/Work/Proj//"), "/Work/Proj");
  EXPECT_EQ(normalized_cwd("C:\\Work\\"), "C:\\Work");
  EXPECT_NE(normalized_cwd("/Work/Proj"), normalized_cwd("/work/proj"));
}

// The four logs differ in one respect each: "far-new" is just past the limit but modified last,
// "near" carries a trailing slash, "nearer-other-folder" differs only in letter case, and "tie"
// lies as far before the session as "near" lies after it.
TEST(Agents, TheLogStartedNearestWithinAMinuteElseTheNewestUnclaimed) {
  // Large enough that subtracting 61000 from the unsigned time does not wrap.
  const std::uint64_t t = 1'000'000'000;
  const std::vector<LogCandidate> logs = {
      {"far-new", "/w", t - 61'000, t + 90'000},
      {"near", "/w/", t + 20'000, t + 20'000},
      {"nearer-other-folder", "/W", t + 1'000, t + 1'000},
      {"tie", "/w", t - 20'000, t + 10},
  };
  std::set<std::string, std::less<>> none, claimed{"near"};
  EXPECT_EQ(choose_log(logs, "/w", t, none), "near");  // 20 s either side: the first met
  // With "near" claimed, "tie" at 20 s is still within the limit and beats the more recently
  // modified "far-new".
  EXPECT_EQ(choose_log(logs, "/w", t, claimed), "tie");
  claimed.insert("tie");
  EXPECT_EQ(choose_log(logs, "/w", t, claimed), "far-new");  // 61 s away, the only one left
  // The gaps are now 561, 480 and 520 s, all past the limit, so the modification time decides: t +
  // 90 s is the latest.
  EXPECT_EQ(choose_log(logs, "/w", t + 500'000, none), "far-new");  // none near: newest
  EXPECT_EQ(choose_log(logs, "/elsewhere", t, none), std::nullopt);
  // Among equally new logs the last one met.
  EXPECT_EQ(choose_log({{"a", "/w", 0, 5}, {"b", "/w", 0, 5}}, "/w", t, none), "b");
}

// Works through the headers remembered between calls, so the order of writes and listings matters.
TEST(Agents, AChangedLogIsReadAgainAndAGoneOneForgotten) {
  testing_support::TempDir dir;
  const std::string log = dir.path() + "/2026/01/a.jsonl";
  // Builds a log of one line with the fields codex_header requires; the folder is the same each
  // time, so only the id tells the versions apart.
  auto meta = [](const std::string& id) {
    return R"({"type":"session_meta","payload":{"id":")" + id + R"(","cwd":"/w"}})" "\n";
  };
  testing_support::write_file(log, meta("first"));
  ASSERT_EQ(codex_candidates(dir.path()).size(), 1u);
  // The file is unchanged since the call above, so this answer can come from the remembered header
  // and must equal a fresh read.
  EXPECT_EQ(codex_candidates(dir.path())[0].id, "first");
  // The new id is four characters longer, so the size differs and the log is read again even if
  // both writes got the same modification time.
  testing_support::write_file(log, meta("second-id"));
  auto again = codex_candidates(dir.path());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].id, "second-id");
  std::filesystem::remove(log);
  EXPECT_TRUE(codex_candidates(dir.path()).empty());
}

TEST(Processes, TheTableHoldsThisProcessAndItsParent) {
  const auto rows = process_rows();
  auto self = std::find_if(rows.begin(), rows.end(), [](const ProcessRow& r) { return r.pid == static_cast<std::uint32_t>(::getpid()); });
  // Fatal on purpose: the checks below dereference self.
  ASSERT_NE(self, rows.end());
  EXPECT_EQ(self->ppid, static_cast<std::uint32_t>(::getppid()));
  // Ties the test to an executable whose command line contains "terminal_test"; renaming the
  // binary breaks it.
  EXPECT_NE(self->command.find("terminal_test"), std::string::npos) << self->command;
  // The listed start time must equal the one asked for by pid, since the code that ends sessions
  // compares the two to detect a reused pid.
  EXPECT_EQ(self->started, process_started(::getpid()));
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.pid < b.pid; }));
  // 5 and 6 are children of 1, 7 is under 5 and 9 under 7. The result covers every depth and
  // leaves out 1 itself.
  EXPECT_EQ(descendants_of({{1, 0, "", 0}, {5, 1, "", 0}, {7, 5, "", 0}, {6, 1, "", 0}, {9, 7, "", 0}}, 1),
            (std::vector<std::uint32_t>{5, 6, 7, 9}));
}

}  // namespace
}  // namespace orvane::terminal
