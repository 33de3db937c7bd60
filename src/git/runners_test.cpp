// The runners themselves: git missing from PATH, how git_op joins the two streams, and parsed
// runs that read the same whatever language the user has chosen.
#include "git/runners.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

#include "git/commands.hpp"
#include "git/test_repo.hpp"
#include "lib/os_error.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;
using testing_support::TempDir;

// Sets variables of this process for one test and puts the old values back. Only while no
// command runs: children copy the environment when they start.
class ScopedEnv {
 public:
  void set(const std::string& name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A git alias that runs `script` in the shell: how a test makes git print what it likes.
GitArgs alias_run(const std::string& script) { return {"-c", "alias.say=!" + script, "say"}; }

TEST(GitRunners, GitMissingFromPath) {
  Repo repo;
  repo.commit("one");
  CommandDispatcher commands{register_git_commands};
  TempDir empty;
  ScopedEnv env;
  env.set("PATH", empty.path().c_str());

  EXPECT_EQ(git(repo.path(), {"rev-parse", "HEAD"}), std::nullopt);
  const std::string missing = "No such file or directory (os error 2)";
  try {
    git_output(repo.path(), {"status"});
    ADD_FAILURE() << "git_output started git";
  } catch (const OsError& e) {
    EXPECT_EQ(e.what(), missing);
  }
  try {
    git_op(repo.path(), {"status"});
    ADD_FAILURE() << "git_op started git";
  } catch (const OsError& e) {
    EXPECT_EQ(e.what(), missing);
  }
  const json status = commands.ok("git_status", {{"root", repo.path()}});
  EXPECT_EQ(status["isRepo"], false);
  EXPECT_EQ(status["staged"], json::array());
  EXPECT_EQ(commands.ok("git_info", {{"root", repo.path()}})["isRepo"], false);
  EXPECT_EQ(commands.ok("git_graph", {{"root", repo.path()}})["commits"], json::array());
  EXPECT_EQ(commands.error("git_commit_detail", {{"root", repo.path()}, {"hash", "abcd"}}), missing);
}

TEST(GitRunners, OpJoinsTrimmedOutputs) {
  Repo repo;
  const struct {
    std::string script;
    bool ok;
    std::string output;
  } cases[] = {
      {"printf '  only out  \\n\\n\\n'", true, "only out"},
      {"printf '\\n  only err\\n\\n' >&2", true, "only err"},
      {"printf 'out\\n\\n'; printf '\\n err \\n' >&2", true, "out\nerr"},
      {"printf '\\n\\n'; printf '  \\n' >&2", true, ""},
      {"true", true, ""},
      {"echo failed >&2; exit 3", false, "failed"},
  };
  for (const auto& c : cases) {
    const GitOpResult result = git_op(repo.path(), alias_run(c.script));
    EXPECT_EQ(result.ok, c.ok) << c.script;
    EXPECT_EQ(result.output, c.output) << c.script;
  }
  // A child ended by a signal is not ok; git adds its own line on standard error.
  const GitOpResult killed = git_op(repo.path(), alias_run("echo two; echo lines; kill -9 $$"));
  EXPECT_FALSE(killed.ok);
  EXPECT_TRUE(killed.output.starts_with("two\nlines\nerror: ")) << killed.output;
  EXPECT_EQ(json(GitOpResult{true, "x"}), (json{{"ok", true}, {"output", "x"}}));
  // The reading runner keeps leading white space and drops only the trailing.
  EXPECT_EQ(git(repo.path(), alias_run("printf '  kept  \\n\\n'")), "  kept");
  EXPECT_EQ(git(repo.path(), alias_run("echo out; exit 1")), std::nullopt);
}

TEST(GitRunners, OpPromptsOffAndReadsInEnglish) {
  Repo repo;
  const GitOpResult op = git_op(repo.path(), alias_run("echo \"$GIT_TERMINAL_PROMPT|$GIT_EDITOR|$GIT_SSH_COMMAND\""));
  EXPECT_EQ(op.output, "0|true|ssh -oBatchMode=yes");
  const auto read = git(repo.path(), alias_run("echo \"$LC_ALL|${LANGUAGE-unset}|$GIT_PAGER|$GIT_OPTIONAL_LOCKS\""));
  EXPECT_EQ(read, "C|unset|cat|0");
}

TEST(GitRunners, ReadsEmptyFilterDriversAndKeepTheUserNumberedSettings) {
  Repo repo;
  repo.commit("one");
  repo.git({"config", "filter.lfs.clean", "git-lfs clean -- %f"});
  ScopedEnv env;
  env.set("GIT_CONFIG_COUNT", "1");
  env.set("GIT_CONFIG_KEY_0", "core.abbrev");
  env.set("GIT_CONFIG_VALUE_0", "12");
  EXPECT_EQ(git(repo.path(), {"log", "-n", "1", "--pretty=%h"}).value_or("").size(), 12u);
  EXPECT_EQ(git(repo.path(), alias_run("echo \"[$(git config filter.lfs.clean)]\"; git config filter.lfs.required")),
            "[]\nfalse");
}

TEST(GitRunners, CanonResolvesLinksAndKeepsWhatCannotBe) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir.path() + "/real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((dir.path() + "/real").c_str(), (dir.path() + "/link").c_str()), 0);
  const std::string real = canon(dir.path() + "/real");
  EXPECT_EQ(canon(dir.path() + "/link/../link"), real);
  EXPECT_EQ(canon(dir.path() + "/missing/.."), dir.path() + "/missing/..");
}

// Everything the parsed commands answer, for comparing two runs.
json everything(CommandDispatcher& commands, const std::string& root, const std::string& hash) {
  json all;
  for (const char* name : {"git_status", "git_info", "git_graph", "git_tags"}) all[name] = commands.ok(name, {{"root", root}});
  all["detail"] = commands.ok("git_commit_detail", {{"root", root}, {"hash", hash}});
  all["unknown"] = commands.error("git_commit_detail", {{"root", root}, {"hash", "abcdef"}});
  all["outside"] = commands.error("git_commit_diff", {{"root", "/"}, {"hash", hash}});
  return all;
}

TEST(GitRunners, SameResultsWithTheUserLanguageKorean) {
  TempDir locales;
  const std::vector<std::string> build = {"localedef", "-i", "ko_KR", "-f", "UTF-8", locales.path() + "/ko_KR.UTF-8"};
  const ProcessOutput built = run_process(build);
  ASSERT_TRUE(built.exit_code() == 0 || built.exit_code() == 1) << built.err;  // 1: warnings only

  Repo repo;
  ScopedEnv env;
  env.set("GIT_AUTHOR_DATE", "2020-05-01T12:00:00Z");  // relative dates that do not move during the test
  repo.write("노트.md", "하나\n");
  repo.commit("옛 커밋");
  repo.write("노트.md", "둘\n");
  const std::string hash = repo.commit("둘째");
  repo.git({"tag", "-a", "-m", "태그", "v1"});
  repo.write("노트.md", "바뀜\n");
  repo.write("새 파일.md", "새\n");

  CommandDispatcher commands{register_git_commands};
  const json english = everything(commands, repo.path(), hash);
  EXPECT_TRUE(english["git_graph"]["commits"][1]["date"].get<std::string>().ends_with(" years ago"));

  env.set("LOCPATH", locales.path().c_str());
  env.set("LANG", "ko_KR.UTF-8");
  env.set("LC_ALL", "ko_KR.UTF-8");
  env.set("LANGUAGE", "ko");
  // The setup speaks Korean to a run that keeps the user's locale...
  const GitOpResult shown = git_op(repo.path(), {"status"});
  EXPECT_NE(shown.output.find("브랜치"), std::string::npos) << shown.output;
  // ...and every parsed answer stays as it was.
  EXPECT_EQ(everything(commands, repo.path(), hash), english);
}

}  // namespace
}  // namespace orvane::git
