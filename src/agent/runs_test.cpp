// Agent runs through the dispatcher, on real pseudo-terminals and pipes, with the fake agent CLI
// installed as claude and codex in a temporary home and a fake login shell.
#include "agent/runs.hpp"

#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "agent/commands.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/fake_agent.hpp"
#include "testing/files.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::CommandDispatcher;
using testing_support::Event;
using testing_support::FakeAgentHome;
using Strings = std::vector<std::string>;

// The login shell exports these; only the first three of the last five may pass.
const std::vector<std::pair<std::string, std::string>> kLogin = {
    {"TERM", "login-term"}, {"NO_COLOR", "login"}, {"FROM_LOGIN", "yes"}, {"PATH", "/login/bin:/usr/bin"},
    {"SHLVL", "7"},         {"OLDPWD", "/old"}};

// The fake home is shared by the whole suite, while each test gets a fresh root_ and dispatcher
// d_, so runs and events of one test cannot turn up in another. The helpers read snapshots of
// d_.events; a run is recognised by the runId in its payload.
class AgentRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new FakeAgentHome;
    // Must come before the first run: the environment expected in ArgumentsTerminalAndEnvironment
    // is the one this shell exports.
    home_->use(home_->login_shell(kLogin));
    ::unsetenv("ORVANE_FAKE_AGENT");
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  // Runs after a failed assertion too, so a scenario left in the variable cannot steer the fake in
  // the next test.
  void TearDown() override {
    ::unsetenv("ORVANE_FAKE_AGENT");
    // Grandchildren left by the fake.
    std::ifstream pids(pids_file());
    // SIGKILL because a grandchild may ignore the hang-up. Without the file the first extraction
    // fails and nothing is killed.
    for (int pid; pids >> pid;) ::kill(pid, SIGKILL);
  }

  static std::string pids_file() { return home_->home() + "/grandchildren"; }

  // Keys in `more` are merged last and win, so {"root", missing} replaces the temporary root.
  // `more` must be an object, since update() throws on null.
  json args(const std::string& id, const std::string& provider, const std::string& prompt, json more = json::object()) {
    json a = {{"runId", id}, {"provider", provider}, {"root", root_.path()}, {"prompt", prompt}};
    a.update(more);
    return a;
  }

  // The events of run `id`, once its exit came (a test failure when it does not come in time).
  std::vector<Event> until_exit(const std::string& id, std::chrono::milliseconds patience = 10s) {
    // The steady clock keeps the limit right when the wall clock is set during a test.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
      auto all = d_.events.events();
      std::vector<Event> mine;
      bool ended = false;
      for (auto& e : all) {
        if (e.payload.value("runId", "") != id) continue;
        // Collecting goes on after the exit is seen, so whatever follows it in the same snapshot
        // is returned too and a second exit would show up in exits().
        ended = ended || e.name == "agent://exit";
        mine.push_back(std::move(e));
      }
      if (ended || std::chrono::steady_clock::now() > deadline) {
        // Not fatal: the events gathered so far are still returned, and the caller's own checks
        // then show how far the run came.
        EXPECT_TRUE(ended) << "no exit of " << id;
        return mine;
      }
      // Passes the size of the snapshot rather than the current count, so an event that came in
      // since the snapshot counts as new. The 100 ms cap brings the loop back to its deadline
      // check.
      d_.events.wait_beyond(all.size(), 100ms);
    }
  }

  // Waits for a line of run `id` holding `text`.
  void until_line(const std::string& id, const std::string& text) {
    // At most 100 rounds of up to 100 ms, so about 10 s when nothing arrives.
    for (int i = 0; i < 100; ++i) {
      for (const auto& e : d_.events.events())
        if (e.name == "agent://line" && e.payload["runId"] == id &&
            e.payload["line"].get<std::string>().find(text) != std::string::npos)
          return;
      d_.events.wait_beyond(d_.events.count(), 100ms);
    }
    // FAIL returns from this helper only; the calling test goes on with its next statement.
    FAIL() << "no line with " << text;
  }

  // Returns a list rather than one payload, so that tests can check that a run had exactly one
  // exit.
  static std::vector<json> exits(const std::vector<Event>& events) {
    std::vector<json> out;
    for (const auto& e : events)
      if (e.name == "agent://exit") out.push_back(e.payload);
    return out;
  }
  static std::vector<std::pair<std::string, std::string>> lines(const std::vector<Event>& events) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : events)
      if (e.name == "agent://line") out.emplace_back(e.payload["stream"].get<std::string>(), e.payload["line"].get<std::string>());
    return out;
  }
  // The fake's report: the first line that parses as an object with "argv".
  static json report(const std::vector<Event>& events) {
    for (const auto& [stream, line] : lines(events)) {
      // With exceptions off, a line that is no JSON parses to a discarded value, which is not an
      // object and is passed over.
      auto j = json::parse(line, nullptr, false);
      if (j.is_object() && j.contains("argv")) return j;
    }
    // A null value, which callers detect with is_object().
    return {};
  }

  static FakeAgentHome* home_;
  // Declared before d_ and therefore destroyed after it, so the directory the runs work in
  // outlasts the dispatcher.
  testing_support::TempDir root_;
  CommandDispatcher d_{{register_agent_commands}};
};

FakeAgentHome* AgentRuns::home_ = nullptr;

TEST_F(AgentRuns, ArgumentsTerminalAndEnvironment) {
  const Strings claude_p = {"-p", "fake:argv", "--output-format", "stream-json", "--verbose"};
  // No -p and no prompt here: with interactivePermissions the user's words travel over standard
  // input instead of the command line.
  const Strings interactive = {"--output-format",          "stream-json", "--verbose",         "--input-format", "stream-json",
                               "--permission-prompt-tool", "stdio",       "--permission-mode", "acceptEdits"};
  auto plus = [](Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Puts `head` right after "exec" and `tail` behind the fixed options. With head {"resume", "s"}
  // the result starts exec resume s --skip-git-repo-check, and everything after "--" is the
  // prompt.
  auto codex = [](const Strings& head, const char* sandbox, const Strings& tail) {
    Strings a = {"exec"};
    a.insert(a.end(), head.begin(), head.end());
    a.insert(a.end(), {"--skip-git-repo-check", "-c", std::string("sandbox_mode=\"") + sandbox + "\"", "-c",
                       "approval_policy=\"never\"", "--json"});
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };
  struct Case {
    const char* provider;
    json options;
    Strings argv;
    const char* prompt = "fake:argv";
  };
  // With both flags set the stricter one wins: "plan" for claude, "read-only" for codex.
  const json both = {{"readOnly", true}, {"bypassPermissions", true}};
  // Besides the plain flags, the rows pin down that a null option counts as absent, that an empty
  // model or sessionId adds no argument, that interactivePermissions overrides readOnly for
  // claude, and that codex ignores interactivePermissions.
  const Case cases[] = {
      {"claude", {}, plus(claude_p, {"--permission-mode", "acceptEdits"})},
      {"claude", both, plus(claude_p, {"--permission-mode", "plan"})},
      {"claude", {{"bypassPermissions", true}, {"readOnly", nullptr}}, plus(claude_p, {"--dangerously-skip-permissions"})},
      {"claude", {{"model", "opus"}, {"sessionId", "s1"}}, plus(claude_p, {"--permission-mode", "acceptEdits", "--model", "opus", "--resume", "s1"})},
      {"claude", {{"model", ""}, {"sessionId", ""}}, plus(claude_p, {"--permission-mode", "acceptEdits"})},
      {"claude", {{"interactivePermissions", true}, {"readOnly", true}}, interactive},
      {"claude", {{"interactivePermissions", true}, {"model", "m"}, {"sessionId", "s"}}, plus(interactive, {"--model", "m", "--resume", "s"})},
      {"claude", {{"interactivePermissions", true}, {"model", ""}, {"sessionId", nullptr}}, interactive},
      {"codex", {}, codex({}, "workspace-write", {"--", "fake:argv"})},
      {"codex", both, codex({}, "read-only", {"--", "fake:argv"})},
      {"codex", {{"bypassPermissions", true}}, codex({}, "danger-full-access", {"--", "fake:argv"})},
      {"codex", {{"model", "m"}, {"sessionId", "s"}, {"interactivePermissions", true}}, codex({"resume", "s"}, "workspace-write", {"-m", "m", "--", "fake:argv"})},
      {"codex", {{"model", ""}, {"sessionId", ""}}, codex({}, "workspace-write", {"--", "fake:argv"})},
      // A prompt that looks like an option stays the prompt (the fake then plays its default).
      {"codex", {}, codex({}, "workspace-write", {"--", "--help"}), "--help"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case needs its own id because d_ keeps the events of all of them.
    const std::string id = "argv-" + std::to_string(n++);
    SCOPED_TRACE(id);
    // A case written with {} holds null, on which both update() in args() and value() below would
    // throw.
    const json options = c.options.is_null() ? json::object() : c.options;
    EXPECT_EQ(d_.ok("agent_run", args(id, c.provider, c.prompt, options)), nullptr);
    const auto events = until_exit(id);
    const json r = report(events);
    // Fatal, because the lookups below need an object; report() gives null when no line carried
    // "argv".
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["program"], c.provider);
    EXPECT_EQ(r["argv"].get<Strings>(), c.argv);
    // Only claude is moved to pipes by the flag. The codex row that sets it still runs on a
    // terminal and must report its size.
    const bool piped = options.value("interactivePermissions", false) && std::string(c.provider) == "claude";
    EXPECT_EQ(r["stty"], piped ? "" : "40 120");
    EXPECT_EQ(r["cwd"], root_.path());
    // The login shell overrides TERM and NO_COLOR, never PATH; its SHLVL and OLDPWD stay out.
    const json& env = r["env"];
    EXPECT_EQ(env["TERM"], "login-term");
    EXPECT_EQ(env["NO_COLOR"], "login");
    EXPECT_EQ(env["CLICOLOR"], "0");
    EXPECT_EQ(env["FROM_LOGIN"], "yes");
    // Compared with the program's own augmented_path(), so the /login/bin of the fake login shell
    // must not get through.
    EXPECT_EQ(env["PATH"], agent::augmented_path());
    // Passes when the variable is absent as well as when it has another value; just the login
    // shell's value is ruled out.
    EXPECT_NE(env.value("SHLVL", ""), "7");
    EXPECT_NE(env.value("OLDPWD", ""), "/old");
    // Comparing the whole list also proves that there was one exit and no more in the snapshot.
    EXPECT_EQ(exits(events), (std::vector<json>{{{"runId", id}, {"code", 0}, {"error", nullptr}}}));
  }
}

TEST_F(AgentRuns, FailedStartsLeaveNoEntryAndEmitNothing) {
  const std::string claude = home_->bin_dir() + "/claude", codex = home_->bin_dir() + "/codex";
  // Both CLIs are installed, so error 2 (ENOENT) in the cases below comes from the working
  // directory, even though the message names the binary.
  const std::string missing = root_.path() + "/missing";
  // "Claude" shows that provider names are case-sensitive, and f5 that a start on pipes fails with
  // the same text as one on a terminal.
  const std::pair<json, std::string> cases[] = {
      {args("f1", "gemini", "hi"), "unknown agent provider: gemini"},
      {args("f2", "Claude", "hi"), "unknown agent provider: Claude"},
      {args("f3", "claude", "hi", {{"root", missing}}), "claude 실행 실패: No such file or directory (os error 2) (binary: " + claude + ")"},
      {args("f4", "codex", "hi", {{"root", missing}}), "codex 실행 실패: No such file or directory (os error 2) (binary: " + codex + ")"},
      {args("f5", "claude", "hi", {{"root", missing}, {"interactivePermissions", true}}),
       "claude 실행 실패: No such file or directory (os error 2) (binary: " + claude + ")"},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(d_.error("agent_run", call), message);
  // Gives a stray event time to arrive before the count is checked for zero.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(d_.events.count(), 0u);
  EXPECT_TRUE(d_.states.get<AgentState>().runs.empty());
}

TEST_F(AgentRuns, DetectsTheInstalledCliAgents) {
  EXPECT_EQ(d_.ok("detect_cli_agents", json::object()), (json{{"claude", true}, {"codex", true}}));
  ASSERT_EQ(::unlink((home_->bin_dir() + "/codex").c_str()), 0);
  EXPECT_EQ(d_.ok("detect_cli_agents", json::object()), (json{{"claude", true}, {"codex", false}}));
  // The home is shared by the suite, so the link has to be put back for the tests that run codex.
  // The check before it is not fatal, so this line is reached even when that check fails.
  ASSERT_EQ(::symlink(testing_support::fake_agent_script().c_str(), (home_->bin_dir() + "/codex").c_str()), 0);
}

TEST_F(AgentRuns, LinesOnATerminalAndOnPipes) {
  // The blanks before the brace must arrive unchanged: they are skipped when the stream is chosen,
  // not cut from the line.
  const std::string padded = "   \t{\"type\":\"padded\"}", bad = "\xEF\xBF\xBD\xEF\xBF\xBD bad";
  const std::string x(1000, 'x');
  // On the terminal both outputs are one stream, told apart by the "{".
  d_.ok("agent_run", args("pty", "claude", "fake:lines"));
  auto pty = until_exit("pty");
  std::vector<std::pair<std::string, std::string>> want = {{"stdout", padded}, {"stderr", "banner line"}, {"stderr", bad}};
  // 300 lines of 1000 characters, 300,000 in all, are far more than one read brings, so a line
  // lost, split or reordered between reads breaks the comparison.
  for (int i = 0; i < 300; ++i) want.emplace_back("stderr", x);
  want.emplace_back("stderr", "to stderr");
  want.emplace_back("stderr", "last without end");
  EXPECT_EQ(lines(pty), want);
  EXPECT_EQ(exits(pty).at(0)["code"], 0);
  // Keys in the order the front end documents.
  EXPECT_EQ(pty.front().text, R"({"runId":"pty","stream":"stdout","line":)" + json(padded).dump() + "}");
  // The exit is the last event, after even the final line that had no line break.
  EXPECT_EQ(pty.back().text, R"({"runId":"pty","code":0,"error":null})");

  ::setenv("ORVANE_FAKE_AGENT", "lines", 1);
  // An interactive run carries no prompt in its arguments, so the scenario reaches the fake
  // through the variable.
  d_.ok("agent_run", args("pipes", "claude", "", {{"interactivePermissions", true}}));
  auto piped = lines(until_exit("pipes"));
  std::vector<std::pair<std::string, std::string>> out, err;
  // Two pipes have no fixed order between them. Each stream is therefore compared on its own,
  // while the order within it still counts.
  for (auto& l : piped) (l.first == "stdout" ? out : err).push_back(l);
  // On pipes the stream is the real one: "banner line" is stdout here although it does not start
  // with a brace, unlike on the terminal.
  want = {{"stdout", padded}, {"stdout", "banner line"}, {"stdout", bad}};
  for (int i = 0; i < 300; ++i) want.emplace_back("stdout", x);
  want.emplace_back("stdout", "last without end");
  EXPECT_EQ(out, want);
  EXPECT_EQ(err, (std::vector<std::pair<std::string, std::string>>{{"stderr", "to stderr"}}));
}

TEST_F(AgentRuns, InputReachesOnlyAnOpenInteractiveRun) {
  // A terminal run is never written to.
  d_.ok("agent_run", args("pty", "claude", "fake:echo-stdin"));
  until_line("pty", "ready");
  // The call succeeds and does nothing. The fake's "quiet" line below, with no echo of "typed", is
  // the proof.
  EXPECT_EQ(d_.ok("agent_input", {{"runId", "pty"}, {"data", "typed\n"}}), nullptr);
  // An unknown id is no error either, so input that comes after a run has ended does no harm to
  // the caller.
  EXPECT_EQ(d_.ok("agent_input", {{"runId", "nobody"}, {"data", "x\n"}}), nullptr);
  EXPECT_EQ(d_.ok("agent_end_input", {{"runId", "nobody"}}), nullptr);
  EXPECT_EQ(lines(until_exit("pty")), (std::vector<std::pair<std::string, std::string>>{{"stdout", R"({"ready":true})"}, {"stdout", R"({"quiet": true})"}}));

  ::setenv("ORVANE_FAKE_AGENT", "echo-stdin", 1);
  d_.ok("agent_run", args("pipes", "claude", "", {{"interactivePermissions", true}}));
  until_line("pipes", "ready");
  EXPECT_EQ(d_.ok("agent_input", {{"runId", "pipes"}, {"data", "one\n"}}), nullptr);
  // Waits for the echo of the first message, so "one" is known to have arrived as a line of its
  // own before more is written.
  until_line("pipes", "one");
  EXPECT_EQ(d_.ok("agent_input", {{"runId", "pipes"}, {"data", "two"}}), nullptr);  // no line break added
  EXPECT_EQ(d_.ok("agent_end_input", {{"runId", "pipes"}}), nullptr);
  // Ending the input twice is allowed, and later input is dropped without an error: "three" does
  // not appear among the expected lines.
  EXPECT_EQ(d_.ok("agent_end_input", {{"runId", "pipes"}}), nullptr);
  EXPECT_EQ(d_.ok("agent_input", {{"runId", "pipes"}, {"data", "three\n"}}), nullptr);
  EXPECT_EQ(lines(until_exit("pipes")), (std::vector<std::pair<std::string, std::string>>{
                                            {"stdout", R"({"ready":true})"},
                                            {"stdout", R"({"stdin": "one"})"},
                                            {"stdout", R"({"stdin": "two"})"},
                                            {"stdout", R"({"eof": true})"}}));

  // A child that closed its input: the write fails with the system's text, and this process lives.
  const std::string closes = root_.path() + "/closes.json";
  // The script closes its input before it prints "ready". Once that line is seen, the pipe has no
  // reader left and the write must fail with EPIPE, 32.
  testing_support::write_file(closes, R"([{"close_stdin": true}, {"out": "{\"ready\":true}\n"}, {"wait": true}])");
  ::setenv("ORVANE_FAKE_AGENT", closes.c_str(), 1);
  d_.ok("agent_run", args("closed", "claude", "", {{"interactivePermissions", true}}));
  until_line("closed", "ready");
  EXPECT_EQ(d_.error("agent_input", {{"runId", "closed"}, {"data", "lost\n"}}), "Broken pipe (os error 32)");
  // The script waits after its output, so the run has to be cancelled; being killed on pipes gives
  // code -1.
  d_.ok("agent_cancel", {{"runId", "closed"}});
  EXPECT_EQ(exits(until_exit("closed")).at(0)["code"], -1);
}

TEST_F(AgentRuns, ClaudesPermissionDialogueOverThePipes) {
  ::setenv("ORVANE_FAKE_AGENT", "dialogue", 1);
  d_.ok("agent_run", args("talk", "claude", "", {{"interactivePermissions", true}}));
  // The line break ends the message. dump() without indentation writes none of its own, so one
  // message is one line.
  auto send = [&](const json& message) { d_.ok("agent_input", {{"runId", "talk"}, {"data", message.dump() + "\n"}}); };
  // From here each message is followed by a wait for the fake's answer, which keeps the two sides
  // in step and makes the order of the lines below predictable.
  send({{"type", "control_request"}, {"request_id", "init-1"}, {"request", {{"subtype", "initialize"}}}});
  until_line("talk", "control_response");
  send({{"type", "user"}, {"session_id", ""}, {"message", {{"role", "user"}, {"content", "write it"}}}, {"parent_tool_use_id", nullptr}});
  until_line("talk", "can_use_tool");
  send({{"type", "control_response"},
        {"response", {{"subtype", "success"}, {"request_id", "perm-1"}, {"response", {{"behavior", "allow"}, {"updatedInput", json::object()}}}}}});
  until_line("talk", "\"result\"");
  d_.ok("agent_end_input", {{"runId", "talk"}});
  auto events = until_exit("talk");
  std::vector<std::string> types;
  // Parsed with exceptions on, so a line that is no JSON fails the test.
  for (const auto& [stream, line] : lines(events)) types.push_back(json::parse(line)["type"]);
  EXPECT_EQ(types, (Strings{"control_response", "system", "control_request", "assistant", "result"}));
  EXPECT_THAT(lines(events)[3].second, ::testing::HasSubstr("Write: allow"));
  EXPECT_THAT(lines(events)[4].second, ::testing::HasSubstr("done: write it"));
  EXPECT_EQ(exits(events).at(0)["code"], 0);
}

TEST_F(AgentRuns, CancelEndsTheRunWithExactlyOneExit) {
  ::setenv("ORVANE_FAKE_AGENT_PIDS", pids_file().c_str(), 1);
  struct Case {
    const char* scenario;
    bool interactive;
    int code;
  };
  // Dies on the hang-up: 1; handles it with its own status: 3; killed on pipes: -1; a grandchild
  // that ignores the hang-up and holds the terminal: the run still ends, within the grace.
  for (const Case& c : {Case{"hang", false, 1}, Case{"trap-hup", false, 3}, Case{"hang", true, -1},
                        Case{"grandchild", false, 1}, Case{"grandchild", true, -1}}) {
    // The same scenario runs in both modes, so the mode is part of the id: "hang-pty" and
    // "hang-pipes".
    const std::string id = std::string(c.scenario) + (c.interactive ? "-pipes" : "-pty");
    SCOPED_TRACE(id);
    ::setenv("ORVANE_FAKE_AGENT", c.scenario, 1);
    // The scenario is given in the prompt for the terminal and in the variable for the pipes, so
    // one call serves both modes.
    d_.ok("agent_run", args(id, "claude", std::string("fake:") + c.scenario, {{"interactivePermissions", c.interactive}}));
    // Cancelling before the scenario is in place would test the start of the fake instead of its
    // reaction to the cancel.
    until_line(id, "ready");
    const auto cancelled = std::chrono::steady_clock::now();
    EXPECT_EQ(d_.ok("agent_cancel", {{"runId", id}}), nullptr);
    auto events = until_exit(id, 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s);
    // A second exit would come late. After this pause until_exit() finds the first one at once and
    // returns all that have arrived by then.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(exits(until_exit(id)), (std::vector<json>{{{"runId", id}, {"code", c.code}, {"error", nullptr}}}));
    // Cancelling a run that has ended succeeds and does nothing.
    EXPECT_EQ(d_.ok("agent_cancel", {{"runId", id}}), nullptr);
    EXPECT_EQ(d_.states.get<AgentState>().runs.count(id), 0u);
  }
  ::unsetenv("ORVANE_FAKE_AGENT_PIDS");
  EXPECT_EQ(d_.ok("agent_cancel", {{"runId", "unknown"}}), nullptr);
}

TEST_F(AgentRuns, AnEndedRunRemovesOnlyItsOwnEntry) {
  const std::string brief = root_.path() + "/brief.json";
  // Half a second of life lets the second run start under the same id while the first is still
  // going.
  testing_support::write_file(brief, R"([{"sleep": 0.5}, {"exit": 0}])");
  d_.ok("agent_run", args("same", "claude", "fake:" + brief));
  d_.ok("agent_run", args("same", "codex", "fake:hang"));
  // The short script prints nothing, so "ready" can come only from the second run.
  until_line("same", "ready");
  // The first run's end leaves the second run's entry, so the cancel still reaches it.
  for (int i = 0; i < 100 && exits(d_.events.events()).empty(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(exits(d_.events.events()).size(), 1u);
  EXPECT_EQ(d_.states.get<AgentState>().runs.count("same"), 1u);
  d_.ok("agent_cancel", {{"runId", "same"}});
  // until_exit() would not do here, as it returns at the first exit of "same", which is already
  // there. This loop waits up to 250 times 20 ms, 5 s, for the second.
  for (int i = 0; i < 250 && exits(d_.events.events()).size() < 2; ++i) std::this_thread::sleep_for(20ms);
  auto ends = exits(d_.events.events());
  ASSERT_EQ(ends.size(), 2u);
  // The exits tell the runs apart: 0 is the short script's own status, 1 the hang-up that ended
  // the cancelled one.
  EXPECT_EQ(ends[0]["code"], 0);
  EXPECT_EQ(ends[1]["code"], 1);
  EXPECT_TRUE(d_.states.get<AgentState>().runs.empty());
}

TEST(LineSplitter, SplitsAcrossReadsDropsCarriageReturnsAndEmptyLines) {
  Strings got;
  agent::LineSplitter lines([&](std::string_view l) { got.emplace_back(l); });
  // Traced: "a" with two carriage returns, split over two pieces, gives "a"; "b" and "c" join to
  // "bc"; the lines of nothing but carriage returns vanish; "tail" has no line break and comes out
  // only through finish().
  for (std::string_view piece : {"a\r", "\r\nb", "c\n\r\r\n\n", "{x}\r\n", "tail\r"}) lines.feed(piece);
  lines.finish();
  EXPECT_EQ(got, (Strings{"a", "bc", "{x}", "tail"}));
  // A line is "stdout" when its first character after white space is "{". A brace further on, as
  // in "x{", does not count, and a blank line is "stderr".
  for (const auto& [line, stream] : std::vector<std::pair<std::string, std::string>>{
           {"{}", "stdout"}, {" \t{", "stdout"}, {"\xE3\x80\x80{", "stdout"}, {"x{", "stderr"}, {"\xFF{", "stderr"}, {"   ", "stderr"}})
    EXPECT_EQ(agent::pty_stream(line), stream) << line;
}

}  // namespace
}  // namespace orvane
