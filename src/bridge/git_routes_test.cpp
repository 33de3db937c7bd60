// The git operations served for real on loopback against real repositories: every route answers
// what the same command answers in process, and the token and granted-folder refusals of the
// workspace endpoints hold for them too.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <tuple>

#include "bridge/server.hpp"
#include "bridge/test_client.hpp"
#include "git/commands.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;
using namespace test_client;
using git::testing::op_result;
using git::testing::Repo;
using testing_support::CommandDispatcher;
using testing_support::write_file;

// Both sides of a comparison name the same `root`: get() and post() go through the server, local()
// calls the command in this process. A test can therefore expect the two answers to be equal.
class BridgeGit : public ::testing::Test {
 protected:
  BridgeGit() {
    // Dates far enough back that the relative ones read the same on both sides of a second.
    ::setenv("GIT_AUTHOR_DATE", "2020-01-01T00:00:00Z", 1);
    ::setenv("GIT_COMMITTER_DATE", "2020-01-01T00:00:00Z", 1);
    repo.write("a.md", "one\n");
    head = repo.commit("start");
    // Canonical, since the scope check compares folders by their text and a temporary path may run
    // through links.
    root = std::filesystem::canonical(repo.path()).string();
    // The bare origin starts without commits and is only a local path, so the review routes find
    // no GitHub or GitLab remote to ask.
    git::testing::run_git(repo.beside(""), {"init", "-q", "--bare", "-b", "main", repo.beside("origin.git")});
    repo.git({"remote", "add", "origin", repo.beside("origin.git")});
    Options o;
    // Port 0 lets the system pick a free port; the real one is known only after start().
    o.port = 0;
    // Worktrees go into a granted folder beside the repository.
    std::filesystem::create_directories(repo.beside("trees"));
    o.roots = {repo.path(), repo.beside("trees")};
    o.token = kToken;
    server = std::make_unique<Server>(std::move(o));
    server->start();
    port = server->port();
  }
  ~BridgeGit() override {
    // Stopped in the body, before the members go: `repo` is declared first and so is destroyed
    // last, after the server that reads it.
    server->stop();
    ::unsetenv("GIT_AUTHOR_DATE");
    ::unsetenv("GIT_COMMITTER_DATE");
  }

  // `query` must begin with '&', because `root` already opens the query string, and its values
  // must be encoded by the caller.
  Reply get(const std::string& path, const std::string& query = "") {
    return send(port, http::verb::get, path + "?root=" + encode(root) + query);
  }
  Reply post(const std::string& path, json fields = json::object()) {
    // Also turns the null value that a bare `{}` argument yields into an object, so a route
    // without fields of its own still gets a valid body.
    fields["root"] = root;
    return send(port, http::verb::post, path, fields.dump());
  }
  json ok(const Reply& reply) {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a failed
    // reply gives null and the test goes on.
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return reply.status == 200 ? reply.json_body() : json();
  }
  // The answer of the command called in process.
  json local(std::string_view command, json args = json::object()) {
    args["root"] = root;
    return commands.ok(command, std::move(args));
  }

  Repo repo;
  std::string head, root;
  std::unique_ptr<Server> server;
  std::uint16_t port = 0;
  CommandDispatcher commands{register_git_commands};
};

TEST_F(BridgeGit, ServesEveryOperationAsTheCommandAnswersIt) {
  repo.git({"tag", "v1"});
  repo.write("a.md", "two\n");
  repo.write("new.md", "new\n");

  // Reads: the same answer as in process.
  const std::pair<const char*, const char*> reads[] = {
      {"/api/git/info", "git_info"},         {"/api/git/graph", "git_graph"},
      {"/api/git/tags", "git_tags"},         {"/api/git/stash-list", "git_stash_list"},
      {"/api/git/status", "git_status"},     {"/api/git/worktrees", "git_worktree_list"},
      {"/api/git/commit-context", "git_commit_context"}, {"/api/git/pr-context", "git_pr_context"},
      {"/api/git/pr-count", "git_pr_count"}, {"/api/git/pr-list", "git_pr_list"},
  };
  for (const auto& [path, command] : reads) EXPECT_EQ(ok(get(path)), local(command)) << path;
  EXPECT_EQ(ok(get("/api/git/pr-list")), (json{{"provider", nullptr}, {"items", json::array()}}));
  // A negative number is a valid argument here and answers "unknown", whereas pr-detail below
  // refuses 0 with status 400.
  EXPECT_EQ(ok(get("/api/git/pr-state", "&number=-5")), (json{{"number", -5}, {"state", "unknown"}, {"url", ""}}));
  // The two sides search for different text, so they are equal only because the answer does not
  // depend on it with this origin. The space and '+' have to be encoded to survive the query
  // string.
  EXPECT_EQ(ok(get("/api/git/pr-search", "&query=" + encode("fix + test"))), local("git_pr_search", {{"query", "x"}}));
  EXPECT_EQ(ok(get("/api/git/commit-detail", "&hash=" + head)), local("git_commit_detail", {{"hash", head}}));
  // The command returns the bare diff text and the route wraps it in an object, hence the wrapping
  // on the expected side.
  EXPECT_EQ(ok(get("/api/git/commit-diff", "&hash=" + head)), (json{{"diff", local("git_commit_diff", {{"hash", head}})}}));
  EXPECT_EQ(ok(get("/api/git/diff", "&path=a.md&staged=0")), local("git_diff_file", {{"path", "a.md"}, {"staged", false}}));
  // a.md was changed in the working tree only, so its staged diff is empty.
  EXPECT_EQ(ok(get("/api/git/diff", "&path=a.md&staged=1"))["diff"], "");

  // Errors keep their messages, with the status of their kind.
  const std::tuple<std::string, unsigned, std::string> errors[] = {
      {"/api/git/pr-detail?number=0", 400, "invalid PR number: 0"},
      {"/api/git/pr-detail?number=3", 500, "PR detail needs a GitHub or GitLab remote"},
      {"/api/git/commit-detail?hash=zz", 400, "invalid commit hash: \"zz\""},
  };
  for (const auto& [target, status, message] : errors) {
    // Splits the target so that get() can put `root` first: "/api/git/pr-detail?number=0" is sent
    // as "/api/git/pr-detail?root=...&number=0".
    const std::size_t q = target.find('?');
    Reply r = get(target.substr(0, q), "&" + target.substr(q + 1));
    EXPECT_EQ(r.status, status) << target;
    EXPECT_EQ(r.body, message);
  }

  // Changes, in an order that lets each succeed, and two refusals.
  auto change = [&](const char* path, json fields, bool expected) {
    // An operation that fails still answers 200; the failure shows only as `ok` false in the body.
    const json answer = ok(post(path, std::move(fields)));
    EXPECT_EQ(answer["ok"], expected) << path << ": " << answer;
  };
  change("/api/git/stash-push", {{"message", "wip"}}, true);
  EXPECT_EQ(ok(get("/api/git/stash-list")).size(), 1u);
  // Applying keeps the stash entry, so the drop after it has something to remove; the pop then
  // finds an empty stash and must fail.
  change("/api/git/stash-apply", {{"ref", "stash@{0}"}}, true);
  change("/api/git/stash-drop", {{"ref", "stash@{0}"}}, true);
  change("/api/git/stash-pop", {{"ref", "stash@{0}"}}, false);
  EXPECT_EQ(ok(post("/api/git/stash-apply", {{"ref", "bad"}})), op_result(false, "invalid stash ref: \"bad\""));
  change("/api/git/stage", {{"paths", {"new.md"}}}, true);
  EXPECT_EQ(ok(get("/api/git/status"))["staged"][0]["path"], "new.md");
  change("/api/git/unstage", {{"paths", {"new.md"}}}, true);
  change("/api/git/discard", {{"paths", {"a.md"}}}, true);
  EXPECT_EQ(testing_support::read_file(repo.path() + "/a.md"), "one\n");
  // An empty list stages everything. With a.md discarded and new.md unstaged above, new.md is what
  // the next commit records.
  change("/api/git/stage", {{"paths", json::array()}}, true);
  change("/api/git/commit", {{"message", "second"}, {"amend", false}}, true);
  change("/api/git/branch", {{"name", "topic"}}, true);
  change("/api/git/checkout", {{"branch", "main"}}, true);
  change("/api/git/push", {}, true);
  // Read from the bare origin itself, so it proves that the push arrived; this needs main to be
  // checked out first.
  EXPECT_EQ(git::testing::run_git(repo.beside("origin.git"), {"log", "-1", "--format=%s", "main"}), "second\n");
  change("/api/git/fetch", {}, true);
  change("/api/git/pull", {}, true);
  change("/api/git/init", {}, true);
  // The path must lie strictly inside a granted folder: "trees" itself would be refused for a new
  // worktree.
  change("/api/git/worktree-add", {{"path", repo.beside("trees/wt")}, {"branch", "wt"}, {"createBranch", true}}, true);
  // The repository's main working tree counts as one, the new one makes two.
  EXPECT_EQ(ok(get("/api/git/worktrees")).size(), 2u);
  change("/api/git/worktree-remove", {{"path", repo.beside("trees/wt")}, {"force", false}}, true);
  EXPECT_EQ(ok(post("/api/git/pr", {{"title", "t"}, {"body", ""}})),
            op_result(false, "auto-PR needs a GitHub or GitLab `origin` remote"));
}

TEST_F(BridgeGit, RefusesWhatTheWorkspaceEndpointsRefuse) {
  // No token, or a wrong one.
  EXPECT_EQ(send(port, http::verb::get, "/api/git/status?root=" + encode(root), "", std::nullopt).status, 401u);
  EXPECT_EQ(send(port, http::verb::post, "/api/git/commit", json{{"root", root}, {"message", "m"}, {"amend", false}}.dump(),
                 "wrong")
                .status,
            401u);
  // A folder that is not granted: the repository's parent, a repository beside it.
  Repo other;
  other.commit("start");
  // The last path begins with the granted root's text yet leads to its parent, so a plain prefix
  // comparison would let it through.
  for (const std::string& given : {repo.beside(""), other.path(), root + "/.."}) {
    Reply r = send(port, http::verb::get, "/api/git/status?root=" + encode(given));
    EXPECT_EQ(r.status, 403u) << given;
    EXPECT_EQ(r.body, "root not granted: " + given);
    Reply changed =
        send(port, http::verb::post, "/api/git/commit", json{{"root", given}, {"message", "m"}, {"amend", true}}.dump());
    EXPECT_EQ(changed.status, 403u);
  }
  // An amend that got through would have replaced the subject "start" with "m".
  EXPECT_EQ(git::testing::run_git(other.path(), {"log", "--format=%s"}), "start\n");  // not amended
  // The granted root written another way is that root.
  EXPECT_EQ(get("/api/git/info").status, 200u);
  EXPECT_EQ(send(port, http::verb::get, "/api/git/info?root=" + encode(root + "/")).status, 200u);
  // Malformed arguments.
  EXPECT_EQ(get("/api/git/pr-state", "&number=five").status, 400u);
  EXPECT_EQ(get("/api/git/diff", "&path=a.md&staged=yes").status, 400u);
  EXPECT_EQ(post("/api/git/commit", {{"message", "m"}, {"amend", "no"}}).status, 400u);
  EXPECT_EQ(send(port, http::verb::get, "/api/git/push?root=" + encode(root)).status, 405u);
}

TEST_F(BridgeGit, TakesPathListsAsLongAsANoteAndTheOptionalFields) {
  std::vector<std::string> paths;
  // Makes 60 folders of 1000 files; 59999 becomes "generated/folder 59/file-59999.md". From 10000
  // on, a path takes 36 bytes in the body with its quotes and comma, so those 50000 alone come to
  // 1800000 bytes, above the 1048576 checked below.
  for (int i = 0; i < 60000; ++i) {
    paths.push_back("generated/folder " + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".md");
    repo.write(paths.back(), "x\n");
  }
  const json fields{{"paths", paths}};
  ASSERT_GT(fields.dump().size(), 1u << 20);  // above the cap of an ordinary body
  EXPECT_EQ(ok(post("/api/git/stage", fields)), op_result(true, ""));
  // Counts by length: the 1000 names in folder 59 all have five digits, so each line has 34 bytes
  // and the listing 34000. A single path lost from the long list there would make it shorter.
  EXPECT_EQ(git::testing::run_git(repo.path(), {"diff", "--cached", "--name-only", "--", "generated/folder 59"}).size(),
            1000u * std::string("generated/folder 59/file-59000.md\n").size());
  // Fields a route may go without, and answers equal to the command's with them.
  EXPECT_EQ(ok(get("/api/git/graph", "&start=" + head))["start"], head);
  EXPECT_EQ(ok(get("/api/git/graph")), local("git_graph"));
  repo.write("b folder/c.md", "c\n");
  // The granted folder is the repository's top, so the bridge makes no scoped answer of its own
  // and the command's must come through unchanged.
  EXPECT_EQ(ok(get("/api/git/status", "&folder=" + encode("b folder/"))), local("git_status", {{"folder", "b folder/"}}));
}

}  // namespace
}  // namespace orvane::bridge
