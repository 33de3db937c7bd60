// Terminal sessions on real pseudo-terminals with /bin/sh children.
#include "terminal/sessions.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <algorithm>
#include <set>
#include <thread>

#include "agent/login_env.hpp"
#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "terminal/commands.hpp"
#include "terminal/session.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/recording_sink.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::terminal {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::RecordingSink;
using testing_support::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

using Strings = std::vector<std::string>;

// Starts real children on pseudo-terminals through create_session and checks the events and
// registry entries they leave behind. The fixture's sessions share one TerminalState and one
// RecordingSink: a test starts a child with sh, create or start, polls the sink through
// wait_until, then asserts on the joined output or the exit code. Session threads send events
// while the test runs, so checks on their progress have to wait. start notes each new child, and
// TearDown waits for as many exit events, so a test must let its children finish or kill them.
class Sessions : public ::testing::Test {
 protected:
  CreateAnswer create(const std::string& id, Strings argv, std::string window = "main", std::uint16_t cols = 80,
                      std::uint16_t rows = 24) {
    CreateRequest r;
    r.id = id;
    r.shell = argv.at(0);
    // {"/bin/sh", "-c", "exit 3"} becomes shell "/bin/sh" with args {"-c", "exit 3"}; an empty
    // argv already threw at at(0).
    r.args = Strings(argv.begin() + 1, argv.end());
    r.cols = cols;
    r.rows = rows;
    return start(std::move(r), window);
  }
  CreateAnswer start(CreateRequest r, const std::string& window = "main") {
    // Copied first, because the request is moved away in the next statement.
    std::string id = r.id;
    auto answer = create_session(state, host(), window, std::move(r));
    // Taken only after create_session returns: creates running on several threads can still
    // overlap, while the bookkeeping stays serialized.
    std::lock_guard lock(started_mutex);
    if (pids.insert(answer.pid).second) started.push_back(id);  // a new child, not a re-attach
    return answer;
  }
  std::size_t exits(const std::string& id) {
    std::size_t n = 0;
    // The whole condition counts as 0 or 1, and the payload is looked at only for exit events.
    for (const auto& e : events.events()) n += e.name == "terminal://exit" && e.payload["id"] == id;
    return n;
  }
  // Every session's reader has sent its last event before the sink goes.
  void TearDown() override {
    for (const auto& id : started) {
      // An id used for two children stands in the list twice, so both exits are required: "dup"
      // started twice wants 2.
      const auto wanted = static_cast<std::size_t>(std::count(started.begin(), started.end(), id));
      EXPECT_TRUE(wait_until([&] { return exits(id) >= wanted; })) << "a session " << id << " runs on";
    }
  }
  CreateAnswer sh(const std::string& id, const std::string& script) { return create(id, {"/bin/sh", "-c", script}); }
  // The runtime folder stays unset, so no ssh password hand-off takes place in these tests.
  Host host() { return Host{std::filesystem::path(data.path()), &events}; }

  // The data of the id's output events, in order.
  Strings chunks(const std::string& id) {
    Strings out;
    for (const auto& e : events.events())
      if (e.name == "terminal://output" && e.payload["id"] == id) out.push_back(e.payload["data"]);
    return out;
  }
  std::string output(const std::string& id) {
    std::string all;
    for (const auto& c : chunks(id)) all += c;
    return all;
  }
  // Gives the first exit only. Where an id is used again, count with exits() instead.
  std::optional<json> exit_of(const std::string& id) {
    for (const auto& e : events.events())
      if (e.name == "terminal://exit" && e.payload["id"] == id) return e.payload["code"];
    return std::nullopt;
  }
  // The condition is tested before the deadline, so it runs at least once, and one that already
  // holds returns without waiting.
  template <class Ready>
  bool wait_until(Ready ready, std::chrono::milliseconds patience = 10s) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!ready()) {
      if (std::chrono::steady_clock::now() > until) return false;
      events.wait_beyond(events.count(), 50ms);
    }
    return true;
  }
  json wait_exit(const std::string& id) {
    EXPECT_TRUE(wait_until([&] { return exit_of(id).has_value(); })) << "no exit for " << id;
    // After a timeout the string "none" comes back, which equals no numeric code, so the caller's
    // comparison fails instead of reading an empty optional.
    return exit_of(id).value_or(json("none"));
  }
  bool registered(const std::string& id) {
    // Session threads change this map too, so even a lookup needs the lock.
    std::lock_guard lock(state->mutex);
    return state->sessions.contains(id);
  }
  std::string env_of(const std::string& id) {
    // The exit event follows the last output, so the text read after it is complete.
    wait_exit(id);
    return output(id);
  }

  std::mutex started_mutex;
  std::vector<std::string> started;  // the id of every child started
  std::set<std::uint32_t> pids;
  TempDir data;
  RecordingSink events;
  std::shared_ptr<TerminalState> state = std::make_shared<TerminalState>();
};

TEST_F(Sessions, OutputArrivesAsWholeCharactersAndReplacements) {
  // The euro sign is the three bytes 342 202 254 (octal). The pause splits it after two, so the
  // decoder must send "a", hold the two bytes back, and complete the character with the next read.
  sh("split", "printf 'a\\342\\202'; sleep 0.3; printf '\\254b'");
  sh("bad", "printf 'ab\\377cd'");
  EXPECT_EQ(wait_exit("split"), 0);
  EXPECT_EQ(wait_exit("bad"), 0);
  // The literal is split before "b" because b is a hex digit and would otherwise be taken into the
  // \xAC escape.
  EXPECT_EQ(chunks("split"), (Strings{"a", "\xE2\x82\xAC" "b"}));
  // The byte 377 can't occur in UTF-8; it comes out as U+FFFD in a chunk of its own.
  EXPECT_EQ(chunks("bad"), (Strings{"ab", "\xEF\xBF\xBD", "cd"}));
  EXPECT_FALSE(registered("split"));
}

TEST_F(Sessions, ExitCodesAndASignalGivesOne) {
  sh("three", "exit 3");
  sh("killed", "kill -9 $$");
  EXPECT_EQ(wait_exit("three"), 3);
  EXPECT_EQ(wait_exit("killed"), 1);
  try {
    write_session(*state, "three", "x");
    ADD_FAILURE() << "wrote to an ended session";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no such terminal session: three");
  }
  try {
    // create_session throws before start notes the id, so TearDown expects no exit for it.
    create("nothing", {"/no/such/program"});
    ADD_FAILURE() << "started a missing program";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "No such file or directory (os error 2)");
  }
  EXPECT_FALSE(registered("nothing"));
}

TEST_F(Sessions, AReattachReplaysMovesAndResizes) {
  // The first read holds the child until the re-attach has resized the terminal; the second keeps
  // it alive while the size is checked.
  auto first = sh("r", "printf hello; read line; stty size; read line");
  EXPECT_FALSE(first.replay.has_value());
  ASSERT_TRUE(wait_until([&] { return output("r") == "hello"; }));
  // The id is already running, so this command is never run; only the window and the size take
  // effect.
  auto again = create("r", {"/bin/sh", "-c", "echo never"}, "pip", 100, 40);
  EXPECT_EQ(again.pid, first.pid);
  EXPECT_EQ(again.replay, "hello");
  {
    std::lock_guard lock(state->mutex);
    EXPECT_EQ(state->sessions.at("r")->window_label, "pip");
  }
  write_session(*state, "r", "\n");
  // stty prints rows before columns, so 100 columns by 40 rows reads "40 100".
  EXPECT_TRUE(wait_until([&] { return output("r").find("40 100") != std::string::npos; })) << output("r");
  write_session(*state, "r", "\n");
  wait_exit("r");

  // Prints nothing and lives long enough for the second create to find it running with an empty
  // scrollback.
  auto quiet = sh("q", "sleep 2");
  EXPECT_FALSE(quiet.replay.has_value());
  EXPECT_EQ(sh("q", "true").replay, "");  // a re-attach to an empty scrollback
}

TEST_F(Sessions, ANewSessionStartsFromItsSnapshotInPieces) {
  std::string saved;
  while (saved.size() < 262000) saved += "old \xE2\x82\xAC\r\n";
  store_snapshot(data.path(), "snap", saved);
  // Prints exactly 1000 zeros, then waits so that the session is still there for the re-attach.
  auto answer = sh("snap", "printf '%01000d' 0; read x");
  EXPECT_EQ(answer.replay, saved);
  ASSERT_TRUE(wait_until([&] { return output("snap").size() == 1000; }));
  // The new output pushes out only the oldest pieces of the replay.
  auto again = sh("snap", "true");
  ASSERT_TRUE(again.replay);
  // Each saved piece is 9 bytes, so the loop ends at 29112 pieces, 262008 bytes; the zeros make
  // 263008. Trimming may therefore drop about 6000 bytes, whereas a replay kept as one block would
  // go as a whole and leave only the zeros.
  EXPECT_GT(again.replay->size(), 257000u);
  EXPECT_TRUE(again.replay->ends_with(std::string(1000, '0')));
  write_session(*state, "snap", "\n");
  wait_exit("snap");
  EXPECT_FALSE(testing_support::lexists(data.path() + "/terminal-snapshots/snap.ansi"))
      << "the ended session's snapshot stays";
}

TEST_F(Sessions, TwoCreatesWithOneIdStartOneChild) {
  std::vector<std::future<CreateAnswer>> creates;
  for (int i = 0; i < 4; ++i)
    creates.push_back(std::async(std::launch::async, [&] { return sh("dup", "echo started; read x"); }));
  std::set<std::uint32_t> pids;
  for (auto& c : creates) pids.insert(c.get().pid);
  EXPECT_EQ(pids.size(), 1u);
  ASSERT_TRUE(wait_until([&] { return output("dup").find("started") != std::string::npos; }));
  EXPECT_EQ(output("dup"), "started\r\n") << "more than one child wrote";
  write_session(*state, "dup", "\n");
  wait_exit("dup");
  // The ended session's reader took out its own entry only; a new session under the id runs.
  sh("dup", "read x");
  // Gives the first session's threads time to finish, so a late removal by id alone would show as
  // a missing entry.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(registered("dup"));
  write_session(*state, "dup", "\n");
  // The first exit is already recorded under this id, so only a count of two proves that the
  // second child ended.
  EXPECT_TRUE(wait_until([&] { return exits("dup") == 2; }));
}

TEST_F(Sessions, APasteIntoAProgramThatDoesNotReadBlocksNothingElse) {
  sh("sleeper", "sleep 30");
  const auto started = std::chrono::steady_clock::now();
  // One MiB that the sleeping child never reads: the call has to queue it and return, or the time
  // check below fails.
  write_session(*state, "sleeper", std::string(1 << 20, 'p'));
  write_session(*state, "sleeper", "more");
  sh("other", "read line; echo got $line");
  write_session(*state, "other", "it\n");
  EXPECT_TRUE(wait_until([&] { return output("other").find("got it") != std::string::npos; }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // Declared outside the locked block so that the signal is sent after the mutex is released.
  pid_t sleeper;
  {
    std::lock_guard lock(state->mutex);
    sleeper = static_cast<pid_t>(state->sessions.at("sleeper")->pid);
  }
  ::kill(sleeper, SIGKILL);
  EXPECT_EQ(wait_exit("sleeper"), 1);
}

TEST_F(Sessions, ManyUnawaitedWritesAreWrittenInOrder) {
  testing_support::CommandDispatcher app({register_terminal_commands});
  // With echo off, the output holds only what cat writes back, so it can be compared exactly.
  app.ok("terminal_create", {{"id", "cat"}, {"shell", "/bin/sh"}, {"args", {"-c", "stty -echo; echo ready; cat"}}, {"cols", 80}, {"rows", 24}});
  std::string expected = "ready\r\n";
  // Atomic because answers may be given on another thread.
  std::atomic<int> answered{0};
  auto got = [&] {
    std::string all;
    for (const auto& e : app.events.events())
      if (e.name == "terminal://output") all += e.payload["data"].get<std::string>();
    return all;
  };
  // Echo is off before the first line comes.
  for (int i = 0; i < 100 && got().empty(); ++i) app.events.wait_beyond(app.events.count(), 100ms);
  for (int i = 0; i < 1000; ++i) {
    std::string line = "line " + std::to_string(i);
    // The input ends in a bare line feed; the terminal turns it into "\r\n" on output.
    expected += line + "\r\n";
    app.dispatcher->dispatch("terminal_write", {{"id", "cat"}, {"data", line + "\n"}}, "main",
                             [&](Answer a) { answered += a.ok; });
  }
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (got().size() < expected.size() && std::chrono::steady_clock::now() < until)
    app.events.wait_beyond(app.events.count(), 100ms);
  EXPECT_EQ(got(), expected);
  EXPECT_EQ(answered, 1000);
  // Ctrl-D at the start of a line is end of input for cat, which then exits.
  app.ok("terminal_write", {{"id", "cat"}, {"data", "\x04"}});
  auto exited = [&] {
    for (const auto& e : app.events.events())
      if (e.name == "terminal://exit") return true;
    return false;
  };
  for (int i = 0; i < 100 && !exited(); ++i) app.events.wait_beyond(app.events.count(), 100ms);
  EXPECT_TRUE(exited());
}

TEST_F(Sessions, EndsWhenItsChildExitsThoughABackgroundJobHoldsTheTerminal) {
  const auto started = std::chrono::steady_clock::now();
  // An ignored HUP stays ignored across exec, so the sleep outlives the shell and keeps the
  // terminal open for 30 seconds. A reader that waited for end of file would miss the 5 second
  // limit.
  sh("bg", "(trap '' HUP; exec sleep 30) & echo started");
  EXPECT_EQ(wait_exit("bg"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(output("bg"), "started\r\n");
  // Checked right after the exit event is seen, so the entry has to be gone before that event is
  // sent.
  EXPECT_FALSE(registered("bg"));
}

TEST_F(Sessions, NoOtherChildHoldsASessionsTerminal) {
  // Stays alive while the other children start, so its terminal is open and could be inherited.
  auto a = sh("a", "read x");
  char link[256] = {};
  // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(::readlink(("/proc/" + std::to_string(a.pid) + "/fd/0").c_str(), link, sizeof link - 1), 0);
  const std::string a_tty = link;
  // A descriptor some library left without close-on-exec stays out of the child too.
  const std::string stray = data.path() + "/stray-descriptor";
  const int leaked = ::open(stray.c_str(), O_CREAT | O_WRONLY, 0600);
  sh("b", "ls -l /proc/$$/fd");
  wait_exit("b");
  const std::string b_fds = output("b");
  EXPECT_THAT(b_fds, Not(HasSubstr("ptmx")));
  // The carriage return ends the listed name, so "/dev/pts/1" doesn't match "/dev/pts/12".
  EXPECT_THAT(b_fds, Not(HasSubstr(a_tty + "\r")));
  EXPECT_THAT(b_fds, Not(HasSubstr("stray-descriptor")));
  ::close(leaked);
  auto listing = run_process({"sh", "-c", "ls -l /proc/$$/fd"});
  EXPECT_THAT(listing.out, Not(HasSubstr("ptmx")));
  EXPECT_THAT(listing.out, Not(HasSubstr(a_tty)));
  write_session(*state, "a", "\n");
  wait_exit("a");
}

TEST_F(Sessions, TheChildsEnvironment) {
  const char* lang = std::getenv("LANG");
  const std::string saved_lang = lang ? lang : "";
  ::unsetenv("LANG");
  ::setenv("LC_CTYPE", "", 1);
  CreateRequest r{.id = "env", .shell = "/usr/bin/env", .env = {{"CALLER", "caller"}, {"TERM", "dumb"}}};
  // Passes a copy, so the request can be changed and used again below.
  start(r);
  const std::string plain = env_of("env");
  // The line feed and carriage return around the pair make it match a whole line, not the tail of
  // another variable's name.
  EXPECT_THAT(plain, HasSubstr("\nLANG=" + detail::default_locale() + "\r"));
  EXPECT_THAT(plain, HasSubstr("\nLC_CTYPE=" + detail::default_locale() + "\r"));
  EXPECT_THAT(plain, HasSubstr("CALLER=caller\r"));
  EXPECT_THAT(plain, HasSubstr("TERM=dumb\r"));  // the caller's pairs come after the defaults
  EXPECT_THAT(plain, HasSubstr("\nPATH=" + std::string(std::getenv("PATH")) + "\r"));

  ::setenv("LANG", "de_DE.UTF-8", 1);
  r.id = "env2";
  start(r);
  EXPECT_THAT(env_of("env2"), HasSubstr("LANG=de_DE.UTF-8\r"));
  if (saved_lang.empty()) ::unsetenv("LANG"); else ::setenv("LANG", saved_lang.c_str(), 1);
}

// The login shell of this process is a fake one, set before anything asks for it.
TEST_F(Sessions, WithTheLoginEnvironmentItsValuesWinAndPathIsTheToolPath) {
  TempDir dir;
  const std::string shell = dir.path() + "/login-shell";
  // Stands in for a login shell with a chatty profile: it prints a greeting, exports its values,
  // then runs its second argument as a command. The greeting must not disturb the reading of the
  // environment.
  testing_support::write_file(shell,
                              "#!/bin/sh\necho 'Welcome to the login shell'\n"
                              "export CALLER=login FROM_LOGIN=yes SHLVL=77 PATH=/login/bin:$PATH\n"
                              "exec /bin/sh -c \"$2\"\n");
  ::chmod(shell.c_str(), 0755);
  ::setenv("SHELL", shell.c_str(), 1);
  // A bare program name, so the session starts only if it is looked up in the tool folders.
  CreateRequest r{.id = "login", .shell = "env", .env = {{"CALLER", "caller"}}, .login_env = true};
  start(r);
  const std::string env = env_of("login");
  // Both the caller and the login shell set this name; the login pairs are applied later and
  // replace the caller's.
  EXPECT_THAT(env, HasSubstr("CALLER=login\r"));
  EXPECT_THAT(env, HasSubstr("FROM_LOGIN=yes\r"));
  EXPECT_THAT(env, Not(HasSubstr("SHLVL=77")));
  EXPECT_THAT(env, HasSubstr("\nPATH=" + agent::augmented_path() + "\r"));
  EXPECT_TRUE(agent::augmented_path().starts_with("/login/bin:"));

  // "env" itself was found in a tool folder.
  EXPECT_EQ(agent::resolve_bin("env").front(), '/');
  EXPECT_EQ(detail::default_shell(), shell);
  ::unsetenv("SHELL");
  EXPECT_FALSE(detail::default_shell().empty());  // the account's shell, or /bin/sh
}

}  // namespace
}  // namespace orvane::terminal
