// The pull-request commands against fake gh and glab programs (scripts first on PATH that record
// their arguments, working folder and token, and answer fixture JSON and exit codes), and against
// Debian's real gh with an empty configuration.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "git/commands.hpp"
#include "git/pr_host.hpp"
#include "git/pr_queries.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Sets an environment variable (or removes it) for one test; the tests run one at a time and
// start their children only while they wait for them.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Scopes on the same variable can nest: destructors run in reverse order, so each one puts back
  // what it found.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // The name is not copied, so it must outlive the object; the callers pass string literals.
  const char* name_;
  // Empty means the variable was not set before, so the destructor removes it rather than setting
  // it to an empty text.
  std::optional<std::string> old_;
};

// A folder of fake tools, alone on PATH beside git and the programs the fakes use. Each tool logs
// one line per run:
//   <name> [arg]… cwd=<folder> token=<GH_TOKEN> prompt=<GIT_TERMINAL_PROMPT>
// then runs the body its test gave it.
class FakeTools {
 public:
  // PATH is replaced, not extended, so a real gh or glab in /usr/bin cannot answer in place of a
  // fake. The few programs needed are linked into a second folder one by one, and a fake body that
  // uses another external program needs it added to this list.
  FakeTools() : bin_(dir_.path() + "/bin"), log_(dir_.path() + "/log") {
    std::filesystem::create_directories(bin_);
    const std::string others = dir_.path() + "/others";
    std::filesystem::create_directories(others);
    for (const char* program : {"git", "cat", "basename", "sleep"})
      std::filesystem::create_symlink(std::string("/usr/bin/") + program, others + "/" + program);
    // Set last, once both folders are filled. From here until the object is destroyed, programs
    // looked up through PATH come from these two folders alone.
    path_.emplace("PATH", bin_ + ":" + others);
  }

  // Writes the script, replacing an earlier one of the same name. Brackets around each argument
  // keep its borders visible in the log, so a title with outer spaces shows as "[ Keep spaces ]"
  // and an empty body as "[]". The log path is put in single quotes, so it must not contain one.
  void tool(const std::string& name, const std::string& body) const {
    const std::string file = bin_ + "/" + name;
    write_file(file, "#!/bin/sh\n{ printf '%s' \"$(basename \"$0\")\"; for a; do printf ' [%s]' \"$a\"; done; "
                     "printf ' cwd=%s token=%s prompt=%s\\n' \"$(pwd -P)\" \"${GH_TOKEN-}\" "
                     "\"${GIT_TERMINAL_PROMPT-}\"; } >> '" +
                         log_ + "'\n" + body + "\n");
    ::chmod(file.c_str(), 0755);
  }
  // A tool that prints `answer` and exits with `code`.
  void answer(const std::string& name, const std::string& output, int code = 0) const {
    // The answer goes through a file that the script prints with cat, so the JSON in it needs no
    // shell quoting.
    write_file(dir_.path() + "/" + name + ".out", output);
    tool(name, "cat '" + dir_.path() + "/" + name + ".out'\nexit " + std::to_string(code));
  }

  // Reading also empties the log, so each call returns just the runs since the one before. When no
  // tool has run there is no log file, and both the read and the removal accept that and give an
  // empty list.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(log_);
    return lines;
  }

 private:
  // Declared first because bin_ and log_ are built from its path. path_ comes last and so is
  // destroyed first, which restores PATH before the folder object goes.
  TempDir dir_;
  std::string bin_, log_;
  std::optional<ScopedEnv> path_;
};

// Gives each test a fresh repository with one commit and no remote, fake tools on PATH and a
// dispatcher for the git commands. A test usually names a host with origin(), sets up the fakes,
// sends a command with call() or failure(), and compares the answer and then the logged runs.
// Member order matters: the environment is settled before the repository is made and the commands
// run.
class PullRequests : public ::testing::Test {
 protected:
  PullRequests() {
    repo.commit("start");
    // The fakes log their folder with pwd -P, which resolves symbolic links, so the expected path
    // has to be the resolved one too.
    at = canon(repo.path());
  }
  // For the first address only, since git refuses to add a remote that exists; tests change it
  // later with "remote set-url".
  void origin(const std::string& url) const { repo.git({"remote", "add", "origin", url}); }
  json call(std::string_view name, json args) {
    // An argument of {} arrives as a null value, which this assignment turns into an object, so
    // commands without further arguments work as well.
    args["root"] = repo.path();
    return commands.ok(name, std::move(args));
  }
  // The counterpart of call() for commands that must fail; it returns the error for comparison.
  std::string failure(std::string_view name, json args) {
    args["root"] = repo.path();
    return commands.error(name, std::move(args));
  }
  // The log line of a run in the repository without token.
  std::string in_repo(const std::string& call, const std::string& token = "", const std::string& prompt = "") const {
    return call + " cwd=" + at + " token=" + token + " prompt=" + prompt;
  }

  // A token or host set in the developer's own environment would show up in the logged lines and
  // change which host is recognised.
  ScopedEnv no_token{"GH_TOKEN", std::nullopt};
  ScopedEnv no_host{"ORVANE_GITHUB_HOST", std::nullopt};
  FakeTools fakes;
  Repo repo;
  std::string at;
  CommandDispatcher commands{register_git_commands};
};

// Members of `more` win over those of `base`: with(unknown, {{"number", 0}}) is the unknown state
// with number 0 in place of -5.
json with(json base, const json& more) {
  base.update(more);
  return base;
}

// The log line of a full GitHub listing. The fields must be in the same order as in kListFields,
// since the lines are compared as text.
const std::string kGhList =
    "gh [pr] [list] [--state] [open] [--limit] [300] [--json] "
    "[number,title,headRefName,baseRefName,author,url,state,isDraft,updatedAt]";

TEST(PrHost, NamesTheHostOfAnAddress) {
  ScopedEnv no_host{"ORVANE_GITHUB_HOST", std::nullopt};
  // The addresses cover URL, scp-like and ssh forms, mixed case, and a line as "git remote -v"
  // prints it. "code.mygitlab.dev" shows that "gitlab" may stand inside a longer name.
  const std::pair<const char*, std::optional<PrProvider>> cases[] = {
      {"https://GitHub.COM/o/r.git", PrProvider::GitHub},
      {"git@github.com:o/r.git", PrProvider::GitHub},
      {"https://gitlab.example.org/o/r.git", PrProvider::GitLab},
      {"ssh://git@code.mygitlab.dev/o/r", PrProvider::GitLab},
      {"origin\thttps://github.com/o/r (fetch)", PrProvider::GitHub},
      {"https://gitlab.com/github.com-mirror", PrProvider::GitHub},  // GitHub is asked first
      {"https://bitbucket.org/o/r.git", std::nullopt},
  };
  for (const auto& [remote, expected] : cases) EXPECT_EQ(provider_of_remote(remote), expected) << remote;

  // The configured host takes the place of github.com instead of joining it, so the github.com
  // address below is no longer recognised. Its capitals must not matter either.
  ScopedEnv enterprise{"ORVANE_GITHUB_HOST", "GHE.Corp.example"};
  EXPECT_EQ(provider_of_remote("git@ghe.corp.example:o/r.git"), PrProvider::GitHub);
  EXPECT_EQ(provider_of_remote("https://github.com/o/r.git"), std::nullopt);
  EXPECT_EQ(tool_candidates("gh"),
            (std::vector<std::string>{"gh", "/home/linuxbrew/.linuxbrew/bin/gh", "/usr/local/bin/gh"}));
}

TEST_F(PullRequests, FindsTheHostFromOriginFirstThenTheRemoteListing) {
  EXPECT_EQ(pr_provider(repo.path()), std::nullopt);  // no remotes
  TempDir plain;
  EXPECT_EQ(pr_provider(plain.path()), std::nullopt);  // not a repository
  origin("https://code.example.org/o/r.git");
  // Origin names no known host, so the GitHub answer can only come from the listing, where mirror
  // appears.
  repo.git({"remote", "add", "mirror", "https://github.com/o/r.git"});
  EXPECT_EQ(pr_provider(repo.path()), PrProvider::GitHub);
  // Mirror still points to GitHub, and a listing asks for GitHub first, so GitLab here proves that
  // origin was asked on its own beforehand.
  repo.git({"remote", "set-url", "origin", "https://gitlab.com/o/r.git"});
  EXPECT_EQ(pr_provider(repo.path()), PrProvider::GitLab);
  // None of these ran a tool.
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{});
}

TEST_F(PullRequests, RetriesAFailedGhQueryWithTheOtherLoggedInAccounts) {
  origin("https://github.com/o/r.git");
  // Of the four accounts only work qualifies: me is active and has just failed, old is not in
  // state "success", and the third has no login. The token is printed with spaces around it and
  // compared without them, so the retry succeeds only if it was trimmed. In "auth token --hostname
  // github.com --user work" the sixth argument is the user.
  fakes.tool("gh", R"(case "$1 $2" in
  "auth status") echo '{"hosts":{"github.com":[{"login":"me","active":true,"state":"success"},
    {"login":"old","active":false,"state":"timeout"},{"login":"","state":"success"},
    {"login":"work","active":false,"state":"success"}]}}' ;;
  "auth token") [ "$6" = work ] && echo ' tok-work ' || exit 1 ;;
  "pr create") exit 1 ;;
  *) [ "${GH_TOKEN-}" = tok-work ] && echo '[{"number":3}]' || exit 1 ;;
esac)");
  EXPECT_EQ(call("git_pr_count", {}), (json{{"provider", "github"}, {"count", 1}}));
  // The account queries run in the folder of the test process, not in the repository, and without
  // a token.
  const std::string outside = " cwd=" + std::filesystem::current_path().string() + " token= prompt=";
  EXPECT_EQ(fakes.calls(), (std::vector<std::string>{
                               in_repo("gh [pr] [list] [--state] [open] [--limit] [300] [--json] [number]"),
                               "gh [auth] [status] [--hostname] [github.com] [--json] [hosts]" + outside,
                               "gh [auth] [token] [--hostname] [github.com] [--user] [work]" + outside,
                               in_repo("gh [pr] [list] [--state] [open] [--limit] [300] [--json] [number]", "tok-work"),
                           }));

  // Creation is never retried, through either runner.
  EXPECT_EQ(run_cli(repo.path(), "gh", {"pr", "create", "--title", "t"}), std::nullopt);
  // One run means that not even the account list was asked for. Reading the log here also clears
  // it for the next check.
  EXPECT_EQ(fakes.calls().size(), 1u);
  EXPECT_FALSE(run_cli_op(repo.path(), "gh", {"pr", "create", "--title", "t", "--body", ""}).ok);
  EXPECT_EQ(fakes.calls().size(), 1u);

  // With the active account alone, the retry ends after the account list.
  fakes.tool("gh", R"(case "$1 $2" in
  "auth status") echo '{"hosts":{"github.com":[{"login":"me","active":true,"state":"success"}]}}' ;;
  *) exit 1 ;;
esac)");
  EXPECT_EQ(run_cli(repo.path(), "gh", {"pr", "list"}), std::nullopt);
  // The two runs are the failed query and the account list; no token is requested, as no other
  // account is left.
  EXPECT_EQ(fakes.calls().size(), 2u);

  // glab is never retried.
  fakes.answer("glab", "", 1);
  EXPECT_EQ(run_cli(repo.path(), "glab", {"mr", "list"}), std::nullopt);
  EXPECT_EQ(fakes.calls().size(), 1u);
}

TEST_F(PullRequests, RunnersTellEmptyOutputFromNoToolAtAll) {
  // White space alone is trimmed to an empty text, which is still an answer and differs from the
  // nullopt of a tool that failed or is missing.
  fakes.answer("gh", " \n\t \n");
  EXPECT_EQ(run_cli(repo.path(), "gh", {"pr", "list"}), "");
  // Both streams are wanted in the result, each trimmed, with standard output first and a line
  // break between.
  fakes.tool("gh", "echo '  https://github.com/o/r/pull/9 '; echo ' warning ' >&2");
  EXPECT_EQ(json(run_cli_op(repo.path(), "gh", {"pr", "create"})),
            testing::op_result(true, "https://github.com/o/r/pull/9\nwarning"));
  // The prompt value "0" appears only for run_cli_op, so run_cli leaves the variable as it is.
  EXPECT_EQ(fakes.calls(), (std::vector<std::string>{in_repo("gh [pr] [list]"), in_repo("gh [pr] [create]", "", "0")}));

  // The gh candidates include these folders, so a replaced PATH does not hide a tool installed
  // there. The skip stands after the checks above so that they run on such machines too.
  for (const auto& other : {"/home/linuxbrew/.linuxbrew/bin/glab", "/usr/local/bin/glab"})
    if (std::filesystem::exists(other)) GTEST_SKIP() << "glab is installed at " << other;
  EXPECT_EQ(run_cli(repo.path(), "glab", {"mr", "list"}), std::nullopt);
  EXPECT_EQ(json(run_cli_op(repo.path(), "glab", {"mr", "create"})),
            testing::op_result(false, "No such file or directory (os error 2)"));
}

TEST_F(PullRequests, AToolThatHangsIsStoppedAtTheTimeLimit) {
  origin("https://github.com/o/r.git");
  // A local guard puts the limit back to 60 seconds when the test ends, by whatever path, so later
  // tests do not inherit 300 ms.
  struct Limit {
    Limit() { set_cli_time_limit(std::chrono::milliseconds(300)); }
    ~Limit() { set_cli_time_limit(std::chrono::seconds(60)); }
  } limit;
  // The fake and a child of its own both hang, holding the output open; the whole group goes.
  fakes.tool("gh", "sleep 30 & sleep 30");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call("git_pr_list", {}), (json{{"provider", "github"}, {"items", json::array()}}));
  EXPECT_EQ(json(run_cli_op(repo.path(), "gh", {"pr", "create"})), testing::op_result(false, "gh timed out after 300 ms"));
  // Two runs at 300 ms each fit easily, while waiting for even one of the sleeping processes would
  // take 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A run that ran out of time is not tried again with other accounts.
  EXPECT_EQ(fakes.calls().size(), 2u);
  // The guard is still alive here, so its own limit is the one in force.
  EXPECT_EQ(cli_time_limit(), std::chrono::milliseconds(300));
}

// Each case feeds the same output to the list and to the count, which differ on purpose: a bad
// record empties the list but is still counted, and only output that is not a JSON array gives a
// null count.
TEST_F(PullRequests, ListsAndCountsReadTheToolsJsonStrictly) {
  struct Case {
    const char* host;
    const char* output;
    json items;  // null: the list is empty because the output is unusable
    json count;
  };
  // The members common to the first full GitHub record; with() adds the optional ones that record
  // also gives.
  const json pr = {{"number", 7}, {"title", "Fix"}, {"headBranch", "fix"}, {"baseBranch", "main"}, {"author", "ada"},
                   {"url", "https://github.com/o/r/pull/7"}};
  // In the first full record, labels holds an object with x given twice. That does no harm,
  // because no reader looks at labels; the same repetition in title or in the author's login makes
  // the list unusable. Null is accepted for GitHub's author and state, and missing texts become
  // empty ones. The "locked" GitLab record is kept but has no state.
  const Case cases[] = {
      {"github", "[]", json::array(), 0},
      {"github",
       R"([{"number":7,"title":"Fix","headRefName":"fix","baseRefName":"main","author":{"login":"ada","name":"Ada"},
           "url":"https://github.com/o/r/pull/7","state":"MERGED","isDraft":false,"updatedAt":"2024-05-01T10:00:00Z",
           "labels":[1,{"x":1,"x":2}]}])",
       json::array({with(pr, {{"state", "merged"}, {"isDraft", false}, {"updatedAt", "2024-05-01T10:00:00Z"}})}),
       1},
      {"github", R"([{"number":1,"author":null,"state":null},{"number":2}])",
       json::array({{{"number", 1}, {"title", ""}, {"headBranch", ""}, {"baseBranch", ""}, {"author", ""}, {"url", ""}},
                    {{"number", 2}, {"title", ""}, {"headBranch", ""}, {"baseBranch", ""}, {"author", ""}, {"url", ""}}}),
       2},
      {"github", R"([{"number":1},{"number":"2"}])", nullptr, 2},      // a string where a number belongs
      {"github", R"([{"number":1,"title":"a","title":"b"}])", nullptr, 1},  // a key given twice
      {"github", R"([{"number":1,"author":{"login":"a","login":"b"}}])", nullptr, 1},
      {"github", R"([{"number":1.5}])", nullptr, 1},
      {"github", R"([{"number":1,"isDraft":"no"}])", nullptr, 1},
      {"github", R"({"number":1})", nullptr, nullptr},  // not a list
      {"github", "not json", nullptr, nullptr},
      {"gitlab",
       R"([{"iid":4,"title":"Feat","source_branch":"feat","target_branch":"main","web_url":"https://gitlab.com/o/r/-/merge_requests/4",
           "state":"opened","author":{"username":"bo"},"draft":true,"updated_at":"2024-05-02"},
          {"iid":5,"state":"locked"},{"iid":6,"state":"Merged","author":null}])",
       json::array({{{"number", 4}, {"title", "Feat"}, {"headBranch", "feat"}, {"baseBranch", "main"}, {"author", "bo"},
                     {"url", "https://gitlab.com/o/r/-/merge_requests/4"}, {"state", "open"}, {"isDraft", true},
                     {"updatedAt", "2024-05-02"}},
                    {{"number", 5}, {"title", ""}, {"headBranch", ""}, {"baseBranch", ""}, {"author", ""}, {"url", ""}},
                    {{"number", 6}, {"title", ""}, {"headBranch", ""}, {"baseBranch", ""}, {"author", ""}, {"url", ""},
                     {"state", "merged"}}}),
       3},
      {"gitlab", R"([{"iid":1,"state":null}])", nullptr, 1},  // glab's state is text when given
  };
  // Added once so that the set-url in the loop has a remote to change.
  origin("https://github.com/o/r.git");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const bool gh = std::string(c.host) == "github";
    repo.git({"remote", "set-url", "origin", gh ? "https://github.com/o/r.git" : "https://gitlab.com/o/r.git"});
    fakes.answer(gh ? "gh" : "glab", c.output);
    // A null in the table stands for unusable output, which the command shows as an empty list
    // with the provider still named.
    EXPECT_EQ(call("git_pr_list", {}), (json{{"provider", c.host}, {"items", c.items.is_null() ? json::array() : c.items}}));
    EXPECT_EQ(call("git_pr_count", {}), (json{{"provider", c.host}, {"count", c.count}}));
  }
  // The log has not been read since the loop began, so its first line is the listing of the first
  // case, a GitHub one. Reading it also clears the loop's other runs, which the count of runs at
  // the end relies on.
  EXPECT_EQ(fakes.calls()[0], in_repo(kGhList));

  // A failing tool, a missing host.
  fakes.answer("glab", "[]", 1);
  EXPECT_EQ(call("git_pr_count", {}), (json{{"provider", "gitlab"}, {"count", nullptr}}));
  repo.git({"remote", "remove", "origin"});
  EXPECT_EQ(call("git_pr_list", {}), (json{{"provider", nullptr}, {"items", json::array()}}));
  EXPECT_EQ(call("git_pr_count", {}), (json{{"provider", nullptr}, {"count", nullptr}}));
  EXPECT_EQ(call("git_pr_search", {{"query", "x"}}), (json{{"provider", nullptr}, {"items", json::array()}}));
  // The commands sent after origin was removed ran nothing, for want of a host.
  EXPECT_EQ(fakes.calls().size(), 1u);  // only the failing glab
}

TEST_F(PullRequests, StateOfOneRequest) {
  auto state = [&](std::int64_t number) { return call("git_pr_state", {{"number", number}}); };
  // Neither kind of failure adds a mergedAt, so the key is missing here rather than null.
  const json unknown = {{"number", -5}, {"state", "unknown"}, {"url", ""}};
  origin("https://github.com/o/r.git");
  fakes.answer("gh", R"({"number":12,"state":"MERGED","url":"https://github.com/o/r/pull/12","mergedAt":"2024-05-03"})");
  // Both tools could answer, so an empty log below means that the number was refused and not that
  // a fake was lacking.
  fakes.answer("glab", "{}");
  // Numbers of 0 or less never reach a tool, where "-5" would read as an option.
  EXPECT_EQ(state(-5), unknown);
  EXPECT_EQ(state(0), with(unknown, {{"number", 0}}));
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{});

  EXPECT_EQ(state(12), (json{{"number", 12}, {"state", "merged"}, {"url", "https://github.com/o/r/pull/12"},
                             {"mergedAt", "2024-05-03"}}));
  EXPECT_EQ(fakes.calls(), (std::vector<std::string>{in_repo("gh [pr] [view] [12] [--json] [number,state,url,mergedAt]")}));
  // "DRAFTED" is none of the three known words and the url is not text, so both fall back while
  // the asked number 3 stays.
  fakes.answer("gh", R"({"state":"DRAFTED","url":5})");
  EXPECT_EQ(state(3), (json{{"number", 3}, {"state", "unknown"}, {"url", ""}}));
  // The tool succeeds but prints broken JSON, which must end like an unknown state and not as an
  // error.
  fakes.answer("gh", "{", 0);
  EXPECT_EQ(state(3), (json{{"number", 3}, {"state", "unknown"}, {"url", ""}}));

  // Drops the gh runs so that the first logged line further down is a glab one.
  fakes.calls();
  repo.git({"remote", "set-url", "origin", "git@gitlab.com:o/r.git"});
  // The first two cases show that merged_at decides: with a date even "opened" is "merged", and
  // with null the word "merged" alone gives "unknown". The third shows that case is ignored, the
  // last that a missing address reads as an empty text.
  const std::pair<const char*, json> glab[] = {
      {R"({"state":"opened","web_url":"u","merged_at":"2024-05-04"})",
       {{"number", 8}, {"state", "merged"}, {"url", "u"}, {"mergedAt", "2024-05-04"}}},
      {R"({"state":"merged","merged_at":null})", {{"number", 8}, {"state", "unknown"}, {"url", ""}}},
      {R"({"state":"Opened","web_url":"u"})", {{"number", 8}, {"state", "open"}, {"url", "u"}}},
      {R"({"state":"closed"})", {{"number", 8}, {"state", "closed"}, {"url", ""}}},
  };
  for (const auto& [output, expected] : glab) {
    fakes.answer("glab", output);
    EXPECT_EQ(state(8), expected) << output;
  }
  EXPECT_EQ(fakes.calls()[0], in_repo("glab [mr] [view] [8] [-F] [json]"));

  TempDir plain;
  // Sent without call(), which would replace the root with the repository's path.
  EXPECT_EQ(commands.ok("git_pr_state", {{"root", plain.path()}, {"number", 4}}),
            (json{{"number", 4}, {"state", "unknown"}, {"url", ""}}));
}

TEST_F(PullRequests, SearchTrimsTheQueryAndFallsBackToTheList) {
  origin("https://github.com/o/r.git");
  fakes.answer("gh", "[]");
  fakes.answer("glab", "[]");
  // A blank query must give the plain listing with its limit of 300, not a search with a limit of
  // 50.
  call("git_pr_search", {{"query", "  \t "}});
  call("git_pr_search", {{"query", "  fix login  "}});
  EXPECT_EQ(fakes.calls(), (std::vector<std::string>{
                               in_repo(kGhList),
                               in_repo("gh [pr] [list] [--state] [open] [--limit] [50] [--search] "
                                       "[fix login in:title,body,comments sort:updated-desc] [--json] "
                                       "[number,title,headRefName,baseRefName,author,url,state,isDraft,updatedAt]"),
                           }));
  repo.git({"remote", "set-url", "origin", "https://gitlab.com/o/r.git"});
  // The GitLab search gets the trimmed text without the qualifiers that GitHub's search takes.
  EXPECT_EQ(call("git_pr_search", {{"query", " fix "}}), (json{{"provider", "gitlab"}, {"items", json::array()}}));
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{in_repo("glab [mr] [list] [--search] [fix] [-P] [50] [-F] [json]")});
}

TEST_F(PullRequests, DetailOfOneRequestAndItsErrors) {
  // No remote exists yet, so these messages show that the number is checked before the host.
  EXPECT_EQ(failure("git_pr_detail", {{"number", 0}}), "invalid PR number: 0");
  EXPECT_EQ(failure("git_pr_detail", {{"number", -5}}), "invalid PR number: -5");
  EXPECT_EQ(failure("git_pr_detail", {{"number", 1}}), "PR detail needs a GitHub or GitLab remote");
  origin("https://code.example.org/o/r.git");
  EXPECT_EQ(failure("git_pr_detail", {{"number", 1}}), "PR detail needs a GitHub or GitLab remote");

  repo.git({"remote", "set-url", "origin", "https://github.com/o/r.git"});
  // Unlike the list commands, the detail reports a failing tool as an error, and below it tells
  // that apart from output that is not JSON.
  fakes.answer("gh", "", 1);
  EXPECT_EQ(failure("git_pr_detail", {{"number", 7}}), "`gh` unavailable or PR #7 not found");
  fakes.answer("gh", "{oops");
  EXPECT_EQ(failure("git_pr_detail", {{"number", 7}}), "unexpected `gh pr view` output");
  // Only the first line is compared, because the log also holds what ran after this first query.
  EXPECT_EQ(fakes.calls()[0],
            in_repo("gh [pr] [view] [7] [--json] [number,title,body,state,isDraft,author,headRefName,baseRefName,url,"
                    "createdAt,updatedAt,mergedAt,additions,deletions,changedFiles,comments,reviews,files]"));

  // Mixes good members with odd ones, which must not fail the command: the number 0 gives way to
  // the 7 asked for, a null isDraft becomes false, and 2.5 and a number beyond 64 bits become 0.
  // The comment "odd" is not an object and yields a blank entry instead of being left out. The
  // request's state is lower-cased, but a review's state keeps its capitals.
  fakes.answer("gh", R"({"number":0,"title":"Fix","body":"Why","state":"OPEN","isDraft":null,"author":{"login":"ada"},
    "headRefName":"fix","baseRefName":"main","url":"u","createdAt":"c","updatedAt":"d","additions":3,"deletions":2.5,
    "changedFiles":99999999999999999999,
    "comments":[{"author":{"login":"bo"},"body":"ok","createdAt":"e","url":"cu"},"odd"],
    "reviews":[{"author":{"login":"cy"},"state":"CHANGES_REQUESTED","body":"no","submittedAt":"f"}],
    "files":[{"path":"a.md","additions":1,"deletions":0}]})");
  EXPECT_EQ(call("git_pr_detail", {{"number", 7}}),
            (json{{"number", 7}, {"title", "Fix"}, {"body", "Why"}, {"state", "open"}, {"isDraft", false},
                  {"author", "ada"}, {"headBranch", "fix"}, {"baseBranch", "main"}, {"url", "u"}, {"createdAt", "c"},
                  {"updatedAt", "d"}, {"additions", 3}, {"deletions", 0}, {"changedFiles", 0},
                  {"comments", {{{"author", "bo"}, {"body", "ok"}, {"createdAt", "e"}, {"url", "cu"}},
                                {{"author", ""}, {"body", ""}, {"createdAt", ""}, {"url", ""}}}},
                  {"reviews", {{{"author", "cy"}, {"state", "CHANGES_REQUESTED"}, {"body", "no"}, {"submittedAt", "f"}}}},
                  {"files", {{{"path", "a.md"}, {"additions", 1}, {"deletions", 0}}}}}));

  repo.git({"remote", "set-url", "origin", "https://gitlab.com/o/r.git"});
  fakes.answer("glab", "", 1);
  EXPECT_EQ(failure("git_pr_detail", {{"number", 7}}), "`glab` unavailable or MR !7 not found");
  fakes.answer("glab", "<html>");
  EXPECT_EQ(failure("git_pr_detail", {{"number", 7}}), "unexpected `glab mr view` output");
  // The iid 70 differs from the 7 asked for, and the answer must carry 7. The date in merged_at
  // outranks "opened". The counts and the three lists are not given, so they come out as 0 and
  // empty.
  fakes.answer("glab", R"({"iid":70,"title":"Feat","description":"d","state":"opened","draft":true,
    "author":{"username":"bo"},"source_branch":"feat","target_branch":"main","web_url":"w","created_at":"c",
    "updated_at":"u","merged_at":"m"})");
  EXPECT_EQ(call("git_pr_detail", {{"number", 7}}),
            (json{{"number", 7}, {"title", "Feat"}, {"body", "d"}, {"state", "merged"}, {"isDraft", true},
                  {"author", "bo"}, {"headBranch", "feat"}, {"baseBranch", "main"}, {"url", "w"}, {"createdAt", "c"},
                  {"updatedAt", "u"}, {"mergedAt", "m"}, {"additions", 0}, {"deletions", 0}, {"changedFiles", 0},
                  {"comments", json::array()}, {"reviews", json::array()}, {"files", json::array()}}));
}

TEST_F(PullRequests, CreationPushesFirstAndGoesByOriginAlone) {
  // A local bare repository takes the pushes, so the test can check what arrived without any
  // network.
  const std::string bare = repo.beside("bare.git");
  testing::run_git(repo.beside(""), {"init", "-q", "--bare", "-b", "main", bare});
  fakes.answer("gh", "https://github.com/o/r/pull/1");
  fakes.answer("glab", "https://gitlab.com/o/r/-/merge_requests/1");
  // A push the remote's hook refuses: no tool runs.
  origin("https://github.com/o/r.git");
  // A separate push address sends pushes to the bare repository, while origin's own address still
  // names the host. The later set-url calls change only the latter, so pushes keep going to the
  // same place.
  repo.git({"config", "remote.origin.pushurl", bare});
  // Git runs this hook before it accepts a push; the exit code 1 refuses it, and the text on
  // standard error must reach the user.
  write_file(bare + "/hooks/pre-receive", "#!/bin/sh\necho 'closed for today' >&2\nexit 1\n");
  ::chmod((bare + "/hooks/pre-receive").c_str(), 0755);
  json refused = call("git_create_pr", {{"title", "t"}, {"body", "b"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_TRUE(refused["output"].get<std::string>().starts_with("push failed:\n")) << refused;
  EXPECT_NE(refused["output"].get<std::string>().find("closed for today"), std::string::npos) << refused;
  // No tool has run, which proves that the push comes first and that its failure ends the command.
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{});
  // With the hook gone, the pushes below are accepted.
  std::filesystem::remove(bare + "/hooks/pre-receive");

  // A GitHub origin, with a GitLab remote named otherwise: gh, with prompts off; a blank title.
  repo.git({"remote", "add", "lab", "https://gitlab.com/o/r.git"});
  EXPECT_EQ(call("git_create_pr", {{"title", "  "}, {"body", ""}}),
            (json{{"ok", true}, {"output", "https://github.com/o/r/pull/1"}}));
  // The commit has reached the bare repository, so the request was created for a branch the remote
  // has.
  EXPECT_EQ(testing::run_git(bare, {"rev-parse", "main"}), repo.git({"rev-parse", "HEAD"}));
  // Only a blank title is replaced by the default; outer spaces around other text are passed on
  // untrimmed. The branch is already up to date on the remote, and that must not stop the
  // creation.
  call("git_create_pr", {{"title", " Keep spaces "}, {"body", "two words"}});
  EXPECT_EQ(fakes.calls(),
            (std::vector<std::string>{in_repo("gh [pr] [create] [--title] [Orvane auto PR] [--body] []", "", "0"),
                                      in_repo("gh [pr] [create] [--title] [ Keep spaces ] [--body] [two words]", "", "0")}));

  repo.git({"remote", "set-url", "origin", "https://GitLab.com/o/r.git"});
  EXPECT_EQ(call("git_create_pr", {{"title", "t"}, {"body", "b"}})["ok"], true);
  EXPECT_EQ(fakes.calls(),
            std::vector<std::string>{in_repo("glab [mr] [create] [--title] [t] [--description] [b] [--yes]", "", "0")});

  // An unknown host: the branch is pushed, then the request refused.
  repo.git({"remote", "set-url", "origin", "https://code.example.org/o/r.git"});
  // A new branch with its own commit makes this push visible, since main has been in the bare
  // repository since the first creation.
  repo.git({"switch", "-q", "-c", "topic"});
  repo.commit("topic work");
  EXPECT_EQ(call("git_create_pr", {{"title", "t"}, {"body", "b"}}),
            (json{{"ok", false}, {"output", "auto-PR needs a GitHub or GitLab `origin` remote"}}));
  EXPECT_EQ(testing::run_git(bare, {"rev-parse", "topic"}), repo.git({"rev-parse", "HEAD"}));
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{});
}

// Debian's gh, logged in nowhere, with a GitHub origin: it stops at its login check and never
// opens a connection (every connection would go to the proxy, which no one calls).
TEST_F(PullRequests, RealGhWithoutALoginAnswersEmptyWithoutTheNetwork) {
  if (!std::filesystem::exists("/usr/bin/gh")) GTEST_SKIP() << "gh is not installed";
  TempDir home;
  // Hides the fakes for this test; the fixture's PATH comes back when this object goes.
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  // Home, configuration folder and the second token variable are all replaced or removed, as a
  // login found through one of them would let gh go past its login check.
  ScopedEnv home_dir{"HOME", home.path()};
  ScopedEnv config{"GH_CONFIG_DIR", home.path() + "/gh"};
  ScopedEnv other_token{"GITHUB_TOKEN", std::nullopt};
  // Non-blocking, so that the accept at the end returns at once when nobody has connected instead
  // of waiting forever.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left at 0, so the system picks a free one, which getsockname then reports for the
  // proxy address.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Set before gh is first started, so that requests it makes would arrive at the listener above.
  ScopedEnv https{"HTTPS_PROXY", proxy}, http{"HTTP_PROXY", proxy}, all{"ALL_PROXY", proxy};

  origin("https://github.com/o/r.git");
  EXPECT_EQ(call("git_pr_list", {}), (json{{"provider", "github"}, {"items", json::array()}}));
  EXPECT_EQ(call("git_pr_count", {}), (json{{"provider", "github"}, {"count", nullptr}}));
  EXPECT_EQ(call("git_pr_state", {{"number", 1}}), (json{{"number", 1}, {"state", "unknown"}, {"url", ""}}));
  EXPECT_EQ(failure("git_pr_detail", {{"number", 1}}), "`gh` unavailable or PR #1 not found");
  // The listen queue keeps connections made earlier, so one late accept is enough to notice a
  // connection from the runs above; a negative result means the queue is empty.
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "gh opened a connection";
  ::close(listener);
}

}  // namespace
}  // namespace orvane::git
