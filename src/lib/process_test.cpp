// The child-process runner on real programs (sh, cat, ls, sleep).
#include "lib/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/os_error.hpp"
#include "testing/temp_dir.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The script is a single argv element, so only the shell interprets its quotes, pipes and
// redirections.
ProcessOutput sh(const std::string& script, const ProcessOptions& options = {}) {
  return run_process({"sh", "-c", script}, options);
}

// Turns a start into one comparable string: the OsError text when `run_process` throws one,
// "started" when it returns. Other exception types pass through and fail the test.
std::string start_error(const std::vector<std::string>& argv, const ProcessOptions& options = {}) {
  try {
    run_process(argv, options);
  } catch (const OsError& e) {
    return e.what();
  }
  return "started";
}

TEST(Process, CollectsBothStreamsWholeAndTheExitStatus) {
  // Each stream well past a pipe's buffer, written in turns, so that reading one at a time stalls.
  const ProcessOutput run = sh("for i in 1 2 3 4; do head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; done; exit 7");
  // Four rounds of 300000 bytes per stream make 1200000 characters; comparing whole strings also
  // catches bytes that landed in the wrong stream.
  EXPECT_EQ(run.out, std::string(1200000, 'o'));
  EXPECT_EQ(run.err, std::string(1200000, 'e'));
  EXPECT_EQ(run.exit_code(), 7);
  EXPECT_FALSE(run.success());

  // The shell kills itself, so there is no exit status to report: `exit_code()` is empty rather
  // than some number.
  const ProcessOutput killed = sh("kill -9 $$");
  EXPECT_EQ(killed.exit_code(), std::nullopt);
  EXPECT_FALSE(killed.success());
}

TEST(Process, InputIsEmptyAndOnlyTheThreeStandardDescriptorsReachTheChild) {
  // Without `input`, cat must meet end of file at once; on an inherited terminal it would wait for
  // typing.
  EXPECT_EQ(run_process({"cat"}).out, "");
  const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
  // A descriptor of 0-2 would be covered by the child's own standard streams and prove nothing.
  ASSERT_GE(leaked, 3);
  const ProcessOutput run = sh("ls /proc/$$/fd");
  ::close(leaked);
  EXPECT_EQ(run.out, "0\n1\n2\n");
}

TEST(Process, GivenInputReachesTheChildWholeAndAChildThatNeverReadsItDoesNotStall) {
  std::string input(3 << 20, 'x');  // larger than a pipe holds
  // An early NUL shows that input travels by length; handled as a C string it would end after 7
  // bytes.
  input[7] = '\0';
  ProcessOptions options;
  options.input = input;
  ProcessOutput echoed = run_process({"cat"}, options);
  EXPECT_TRUE(echoed.success());
  EXPECT_EQ(echoed.out, input);
  // `true` exits without reading, so the runner is left with unsent input and must still report
  // success.
  ProcessOutput ignored = run_process({"true"}, options);
  EXPECT_TRUE(ignored.success());
}

TEST(Process, WorkingFolderAndEnvironmentChanges) {
  testing_support::TempDir dir;
  ::setenv("ORVANE_PROCESS_TEST_GONE", "here", 1);
  ProcessOptions options;
  options.cwd = dir.path();
  options.env = {{"ORVANE_PROCESS_TEST_SET", "first"}, {"ORVANE_PROCESS_TEST_SET", "second"},
                 {"ORVANE_PROCESS_TEST_GONE", std::nullopt}};
  // `${NAME-unset}` without a colon substitutes only for a variable that is not set, so one merely
  // emptied would not pass.
  const ProcessOutput run = sh("pwd; echo \"$ORVANE_PROCESS_TEST_SET|${ORVANE_PROCESS_TEST_GONE-unset}\"", options);
  ::unsetenv("ORVANE_PROCESS_TEST_GONE");
  EXPECT_EQ(run.out, dir.path() + "\nsecond|unset\n");
}

TEST(Process, StartErrorsInEnglishWithTheirNumber) {
  testing_support::TempDir empty;
  ProcessOptions no_path;
  // The lookup must use the child's PATH: the test's own PATH would find sh.
  no_path.env = {{"PATH", empty.path()}};
  EXPECT_EQ(start_error({"sh", "-c", "true"}, no_path), "No such file or directory (os error 2)");
  EXPECT_EQ(start_error({"/nonexistent/program"}), "No such file or directory (os error 2)");
  const std::string plain_file = empty.path() + "/not-a-program";
  ::close(::open(plain_file.c_str(), O_WRONLY | O_CREAT, 0644));
  // The file exists but mode 0644 has no execute bit, hence 13 and not 2.
  EXPECT_EQ(start_error({plain_file}), "Permission denied (os error 13)");
  EXPECT_EQ(start_error({"echo", std::string("a\0b", 3)}), "Invalid argument (os error 22)");
  EXPECT_EQ(start_error({}), "Invalid argument (os error 22)");
  ProcessOptions missing_folder;
  missing_folder.cwd = empty.path() + "/missing";
  EXPECT_EQ(start_error({"true"}, missing_folder), "No such file or directory (os error 2)");
}

TEST(Process, TimeLimitEndsTheWholeProcessGroup) {
  ProcessOptions options;
  options.time_limit = 300ms;
  const auto start = std::chrono::steady_clock::now();
  // The grandchild keeps the pipes open: the limit must end it too.
  const ProcessOutput run = sh("sleep 30 & echo $!; wait", options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.success());
  const pid_t grandchild = std::stoi(run.out);
  bool gone = false;
  // Signal 0 only probes. A killed orphan still answers until its new parent reaps it, so this
  // polls for up to 100 x 20 ms, about 2 s.
  for (int i = 0; i < 100 && !gone; ++i, std::this_thread::sleep_for(20ms)) gone = ::kill(grandchild, 0) != 0;
  EXPECT_TRUE(gone);

  options.time_limit = 5s;
  const ProcessOutput quick = sh("echo done", options);
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.out, "done\n");
}

}  // namespace
}  // namespace orvane
