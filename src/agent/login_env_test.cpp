// The login-shell capture on fake login shells, the capture's parser and the tool folders.
#include "agent/login_env.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::agent {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::write_file;
using ::testing::ElementsAre;
using ::testing::Pair;
using Dirs = std::vector<std::string>;

// The path returned is handed over as the login shell, which gets started as a program with `-ilc
// <command>`, so the file needs its execute bits and the `#!` line.
std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.path() + "/" + name;
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ParseEnv0, KeepsNamedPairsBetweenTheMarkers) {
  using namespace std::string_literals;
  // The `s` suffix keeps the NUL bytes that end each pair; a plain literal would stop at the
  // first. B splits at its first "=", so "x=y" is its value, while the nameless, "="-less and
  // empty records are dropped.
  const std::string banner = "Welcome!\n__ORVANE_ENV__A=1\0B=x=y\0=bad\0noequals\0\0__ORVANE_END__"s;
  EXPECT_THAT(parse_env0(banner), ElementsAre(Pair("A", "1"), Pair("B", "x=y")));
  EXPECT_THAT(parse_env0("__ORVANE_ENV__M=line one\nline two\0__ORVANE_END__"s), ElementsAre(Pair("M", "line one\nline two")));
  // 0xFF cannot occur in UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
  EXPECT_THAT(parse_env0("__ORVANE_ENV__V=\xff\0__ORVANE_END__"s), ElementsAre(Pair("V", "\xEF\xBF\xBD")));
  // In turn: markers in the wrong order, no start marker, a start marker cut short, no output.
  for (const std::string& empty : {"__ORVANE_END__A=1\0__ORVANE_ENV__"s, "A=1\0__ORVANE_END__"s, "__ORVANE_ENV"s, ""s}) {
    EXPECT_TRUE(parse_env0(empty).empty()) << empty;
  }
}

TEST(LoginShell, CapturesPastABannerAndGivesNothingForAFailingShell) {
  TempDir dir;
  // The script exits with 9 unless it is given `-ilc`, and runs the capture's own command from
  // `$2`, so finding the exported value proves both arguments arrived.
  const auto banner = script(dir, "banner", "echo 'Last login: today'\n[ \"$1\" = -ilc ] || exit 9\n"
                                            "export FROM_LOGIN='two\nlines'\nexec /bin/sh -c \"$2\"\n");
  auto env = detail::capture_env(banner, 5s);
  EXPECT_THAT(env, ::testing::Contains(Pair("FROM_LOGIN", "two\nlines")));
  // This shell prints a complete capture and then exits with 1: the status alone discards it.
  EXPECT_TRUE(detail::capture_env(script(dir, "fails", "/bin/sh -c \"$2\"\nexit 1\n"), 5s).empty());
  EXPECT_TRUE(detail::capture_env(dir.path() + "/missing", 5s).empty());
}

TEST(LoginShell, AHangingStartUpIsCutOffWithItsProcessGroup) {
  TempDir dir;
  const std::string pid_file = dir.path() + "/pid";
  // The script notes the pid of its background sleep, then blocks in `wait`; killing the shell
  // alone would leave the sleep running.
  const auto hang = script(dir, "hang", "sleep 60 &\necho $! > " + pid_file + "\nwait\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(detail::capture_env(hang, 400ms).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  const pid_t sleeper = std::stoi(testing_support::read_file(pid_file));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    // Signal 0 delivers nothing and only asks whether the pid exists. The orphan keeps its pid
    // until it is reaped, hence up to 100 tries of 20 ms.
    gone = ::kill(sleeper, 0) != 0;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone) << "the start-up file's child outlived the capture";
}

TEST(LoginShell, PathFoldersComeFromTheCaptureOrASecondRun) {
  TempDir dir;
  // The first PATH pair counts. "/a::/b:" splits into /a, nothing, /b, nothing.
  EXPECT_EQ(detail::capture_path_dirs({{"PATH", "/a::/b:"}, {"PATH", "/ignored"}}, "", 5s), (Dirs{"/a", "/b"}));
  const auto printer = script(dir, "path", "PATH=/x::/y exec /bin/sh -c \"$2\"\n");
  // Without a PATH among the pairs, the folders come from running the shell.
  EXPECT_EQ(detail::capture_path_dirs({{"HOME", "/h"}}, printer, 5s), (Dirs{"/x", "/y"}));
  EXPECT_EQ(detail::capture_path_dirs({{"PATH", ":"}}, script(dir, "bad", "exit 1\n"), 5s), Dirs{});
}

TEST(ToolFolders, LoginPathThenHomeThenSystemFirstOccurrenceKept) {
  const Dirs system = {"/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin", "/usr/bin"};
  // /usr/bin stays at its login position and is not repeated among the system folders.
  EXPECT_EQ(detail::tool_dirs({"/a", "/usr/bin", "/a"}, std::nullopt),
            (Dirs{"/a", "/usr/bin", "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin"}));
  EXPECT_EQ(detail::tool_dirs({}, std::nullopt), system);
  // HOME is joined as given, so its trailing slash shows up doubled.
  auto with_home = detail::tool_dirs({"/p"}, "/h/");
  EXPECT_EQ(with_home, (Dirs{"/p", "/h//.local/bin", "/h//.claude/local", "/h//.codex/bin", "/h//.bun/bin",
                             "/h//.npm-global/bin", "/h//.volta/bin", "/h//.deno/bin", system[0], system[1], system[2]}));
  // Joining does not remove repeats: /a appears twice.
  EXPECT_EQ(detail::augmented_path({"/a", "/b"}, "/a:/c"), "/a:/b:/a:/c");
  EXPECT_EQ(detail::augmented_path({"/a"}, std::nullopt), "/a");
}

TEST(ToolLookup, ExistenceInToolFoldersAndTheApplicationPath) {
  TempDir dir;
  const std::string tools = dir.path() + "/tools", app = dir.path() + "/app";
  write_file(app + "/claude", "");
  ::mkdir((tools).c_str(), 0755);
  ::mkdir((tools + "/codex").c_str(), 0755);  // a folder named like the tool counts
  ::symlink("/nonexistent", (tools + "/dangling").c_str());
  // claude lies only in the application's folder, which resolve_in does not search but
  // available_in does.
  EXPECT_EQ(detail::resolve_in({tools}, "claude"), "claude");
  EXPECT_TRUE(detail::available_in({tools}, app, "claude"));
  EXPECT_FALSE(detail::available_in({tools}, std::nullopt, "claude"));
  EXPECT_EQ(detail::resolve_in({dir.path(), tools}, "codex"), tools + "/codex");
  EXPECT_TRUE(detail::available_in({tools}, std::nullopt, "codex"));
  EXPECT_EQ(detail::resolve_in({tools}, "dangling"), "dangling");
  EXPECT_FALSE(detail::available_in({tools}, app, "dangling"));
}

}  // namespace
}  // namespace orvane::agent
