/*
 * Creates real repositories for the tests and runs git in them. The environment is fixed during
 * static initialization, ahead of any test, for the git processes started later. Repo's methods
 * that need git all go through run_git, which turns a failing git into a test failure.
 */
#include "git/test_repo.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "testing/files.hpp"

namespace orvane::git::testing {

namespace {

// Set before main, while this process has one thread.
const bool kEnvironment = [] {
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::setenv("GIT_AUTHOR_NAME", "Ada Author", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "ada@example.org", 1);
  ::setenv("GIT_COMMITTER_NAME", "Ada Author", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "ada@example.org", 1);
  // The first three would point git at another repository or index in spite of `-C`, for instance
  // when the tests are started from a git hook. The others choose the language of git's messages.
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    ::unsetenv(name);
  }
  return true;
}();

}  // namespace

std::string run_git(const std::string& dir, const std::vector<std::string>& args, std::string_view input) {
  std::vector<std::string> argv = {"git", "-C", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOutput run;
  if (input.empty()) {
    run = run_process(argv);
  } else {
    // The runner gives children no input: the stream goes through a file.
    orvane::testing_support::TempDir feed;
    const std::string file = feed.path() + "/input";
    orvane::testing_support::write_file(file, input);
    // The second "sh" becomes $0 and the file $1; after the shift "$@" is exactly the git command,
    // so its arguments are not split or expanded again. Through `exec` the exit code is git's own.
    std::vector<std::string> shell = {"sh", "-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", file};
    shell.insert(shell.end(), argv.begin(), argv.end());
    run = run_process(shell);
  }
  EXPECT_TRUE(run.success()) << "git failed: " << run.err;
  return run.out;
}

// `path_` is built from `dir_`, so `dir_` must stay declared first. Git starts in the parent
// folder because `-C` needs an existing one; `init` then creates the repository's.
Repo::Repo() : path_(dir_.path() + "/repo") {
  run_git(dir_.path(), {"init", "-q", "-b", "main", path_});
}

void Repo::write(const std::string& rel, std::string_view content) const {
  orvane::testing_support::write_file(path_ + "/" + rel, content);
}

std::string Repo::commit(const std::string& message) const {
  git({"add", "-A"});
  // `--allow-empty` lets a test commit without having written a file, and verbatim cleanup keeps
  // blank lines and "#" lines of the message.
  git({"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-m", message});
  std::string hash = git({"rev-parse", "HEAD"});
  while (!hash.empty() && hash.back() == '\n') hash.pop_back();
  return hash;
}

}  // namespace orvane::git::testing
