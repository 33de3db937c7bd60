// The git routes kept inside their granted folder, with real git in temporary repositories and
// the real bridge on loopback: a folder inside a larger repository sees and changes only what
// lies below it, an untracked file is read only as the file routes would read it, worktrees go
// only into granted folders, and a `.git` that leads out of them is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bridge/server.hpp"
#include "bridge/test_client.hpp"
#include "git/test_repo.hpp"
#include "testing/files.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;
using namespace test_client;
using git::testing::Repo;
using git::testing::run_git;
using testing_support::lexists;
using testing_support::read_file;

std::string real(const std::string& path) { return std::filesystem::canonical(path).string(); }

// A bridge over `roots`, stopped with its owner.
struct Bridge {
  explicit Bridge(std::vector<std::string> roots) {
    Options o;
    o.port = 0;
    o.roots = std::move(roots);
    o.token = kToken;
    server = std::make_unique<Server>(std::move(o));
    server->start();
  }
  ~Bridge() { server->stop(); }

  Reply get(const std::string& root, const std::string& path, const std::string& query = "") const {
    return send(server->port(), http::verb::get, path + "?root=" + encode(root) + query);
  }
  Reply post(const std::string& root, const std::string& path, json fields = json::object()) const {
    fields["root"] = root;
    return send(server->port(), http::verb::post, path, fields.dump());
  }

  std::unique_ptr<Server> server;
};

std::vector<std::string> paths_of(const json& files) {
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(f["path"]);
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(BridgeGitScope, AFolderInsideALargerRepositorySeesAndChangesOnlyItsOwnFiles) {
  Repo repo;
  repo.write("out.md", "out\n");
  repo.write("sub/in.md", "in\n");
  repo.commit("start");
  repo.write("out.md", "out changed\n");
  repo.write("out-new.md", "new outside\n");
  repo.write("sub/in.md", "in changed\n");
  repo.write("sub/new.md", "new inside\n");
  const std::string sub = real(repo.path() + "/sub");
  Bridge bridge({sub});

  Reply status = bridge.get(sub, "/api/git/status");
  ASSERT_EQ(status.status, 200u) << status.body;
  EXPECT_EQ(status.json_body()["isRepo"], true);
  EXPECT_EQ(paths_of(status.json_body()["unstaged"]), (std::vector<std::string>{"sub/in.md", "sub/new.md"}));
  // the count is of the folder's own paths, as the lists are
  EXPECT_EQ(status.json_body()["changedCount"], 2);
  Reply info = bridge.get(sub, "/api/git/info");
  EXPECT_EQ(info.json_body()["changedCount"], 2);
  Reply context = bridge.get(sub, "/api/git/commit-context");
  EXPECT_EQ(context.json_body()["diff"].get<std::string>().find("out.md"), std::string::npos) << context.body;
  EXPECT_NE(context.json_body()["diff"].get<std::string>().find("sub/in.md"), std::string::npos);

  // A path outside is refused, whichever route names it, and nothing outside changes.
  struct Case {
    const char* route;
    json fields;
  };
  const Case refused[] = {
      {"/api/git/discard", {{"paths", {"out.md"}}}},
      {"/api/git/discard", {{"paths", {"sub/in.md", "out-new.md"}}}},
      {"/api/git/discard", {{"paths", {"."}}}},
      {"/api/git/discard", {{"paths", {"sub/../out.md"}}}},
      {"/api/git/stage", {{"paths", {"out.md"}}}},
      {"/api/git/unstage", {{"paths", {"out.md"}}}},
      {"/api/git/stage", {{"paths", {".git/config"}}}},
  };
  for (const auto& c : refused) {
    Reply r = bridge.post(sub, c.route, c.fields);
    EXPECT_TRUE(r.status == 403u || r.status == 400u) << c.route << " " << c.fields.dump() << ": " << r.body;
  }
  EXPECT_EQ(bridge.get(sub, "/api/git/diff", "&path=out.md&staged=0").status, 403u);
  // A rename's former path and an opened untracked folder are paths of the listing too.
  EXPECT_EQ(bridge.get(sub, "/api/git/diff", "&path=sub/in.md&staged=1&origPath=out.md").status, 403u);
  EXPECT_EQ(bridge.get(sub, "/api/git/status", "&folder=out").status, 403u);
  EXPECT_EQ(read_file(repo.path() + "/out.md"), "out changed\n");
  EXPECT_EQ(read_file(repo.path() + "/out-new.md"), "new outside\n");
  EXPECT_EQ(read_file(repo.path() + "/sub/in.md"), "in changed\n");

  // Inside, the routes work; staging everything stages the folder, not the repository.
  Reply diff = bridge.get(sub, "/api/git/diff", "&path=" + encode("sub/new.md") + "&staged=0");
  ASSERT_EQ(diff.status, 200u) << diff.body;
  EXPECT_NE(diff.json_body()["diff"].get<std::string>().find("+new inside"), std::string::npos);
  EXPECT_EQ(bridge.post(sub, "/api/git/stage", {{"paths", json::array()}}).json_body()["ok"], true);
  EXPECT_EQ(run_git(repo.path(), {"diff", "--cached", "--name-only"}), "sub/in.md\nsub/new.md\n");
  EXPECT_EQ(bridge.post(sub, "/api/git/unstage", {{"paths", json::array()}}).json_body()["ok"], true);
  EXPECT_EQ(bridge.post(sub, "/api/git/discard", {{"paths", {"sub/new.md"}}}).json_body()["ok"], true);
  EXPECT_FALSE(lexists(repo.path() + "/sub/new.md"));
  EXPECT_EQ(bridge.post(sub, "/api/git/discard", {{"paths", json::array()}}).json_body()["ok"], true);
  EXPECT_EQ(read_file(repo.path() + "/sub/in.md"), "in\n");
  EXPECT_EQ(read_file(repo.path() + "/out.md"), "out changed\n");
  EXPECT_EQ(read_file(repo.path() + "/out-new.md"), "new outside\n");
}

TEST(BridgeGitScope, RefusesWhatLeadsOutOfTheGrantedFolders) {
  testing_support::TempDir tmp;
  Repo repo, other;
  repo.write("a.md", "a\n");
  repo.commit("start");
  other.write("o.md", "o\n");
  other.commit("start");
  testing_support::write_file(tmp.path() + "/secret/key.txt", "secret\n");
  const std::string root = real(repo.path());
  const std::string trees = real(tmp.path()) + "/trees";
  std::filesystem::create_directories(trees);
  // A folder link out of the repository, an untracked file inside it.
  ASSERT_EQ(::symlink((tmp.path() + "/secret").c_str(), (root + "/link").c_str()), 0);
  repo.write("new.md", "new\n");
  // A folder whose `.git` is a link to another repository's, one whose `.git` file names it.
  const std::string linked = real(tmp.path()) + "/linked", named = real(tmp.path()) + "/named";
  std::filesystem::create_directories(linked);
  ASSERT_EQ(::symlink((other.path() + "/.git").c_str(), (linked + "/.git").c_str()), 0);
  testing_support::write_file(named + "/.git", "gitdir: " + other.path() + "/.git\n");
  // A folder made to look like a bare repository through the file routes.
  const std::string bare = real(tmp.path()) + "/bare";
  testing_support::write_file(bare + "/HEAD", "ref: refs/heads/main\n");
  testing_support::write_file(bare + "/config", "[core]\n\tbare = true\n");
  std::filesystem::create_directories(bare + "/objects");
  std::filesystem::create_directories(bare + "/refs");
  // A worktree of the repository in a granted folder, and one of the other repository.
  run_git(root, {"worktree", "add", "-q", "-b", "inside", trees + "/wt"});
  run_git(other.path(), {"worktree", "add", "-q", "-b", "away", trees + "/away"});
  Bridge bridge({root, trees, trees + "/wt", trees + "/away", linked, named, bare});

  Reply leak = bridge.get(root, "/api/git/diff", "&path=" + encode("link/key.txt") + "&staged=0");
  EXPECT_EQ(leak.status, 404u) << leak.body;
  EXPECT_EQ(leak.body.find("secret"), std::string::npos);
  Reply inside = bridge.get(root, "/api/git/diff", "&path=new.md&staged=0");
  ASSERT_EQ(inside.status, 200u) << inside.body;
  EXPECT_NE(inside.json_body()["diff"].get<std::string>().find("+new"), std::string::npos);

  const std::pair<std::string, std::string> refused[] = {
      {linked, "leads to " + real(other.path()) + "/.git, outside the granted folders"},
      {named, "leads to " + real(other.path()) + "/.git, outside the granted folders"},
      {trees + "/away", "outside the granted folders"},
      {bare, "lies inside a granted folder, where the bridge writes files"},
  };
  for (const auto& [folder, text] : refused) {
    for (const char* route : {"/api/git/status", "/api/git/info", "/api/git/graph"}) {
      Reply r = bridge.get(folder, route);
      EXPECT_EQ(r.status, 403u) << folder << " " << route << ": " << r.body;
      EXPECT_NE(r.body.find(text), std::string::npos) << r.body;
    }
    Reply commit = bridge.post(folder, "/api/git/commit", {{"message", "m"}, {"amend", true}});
    EXPECT_EQ(commit.status, 403u) << commit.body;
  }
  EXPECT_EQ(run_git(other.path(), {"log", "--format=%s"}), "start\n");
  // The worktree whose repository is granted is served.
  Reply wt = bridge.get(trees + "/wt", "/api/git/status");
  ASSERT_EQ(wt.status, 200u) << wt.body;
  EXPECT_EQ(wt.json_body()["branch"], "inside");

  // New worktrees only inside a granted folder.
  const std::string outside = tmp.path() + "/elsewhere";
  for (const std::string& path : {outside, std::string("../elsewhere"), trees, root + "/.git/wt"}) {
    Reply r = bridge.post(root, "/api/git/worktree-add", {{"path", path}, {"branch", "x"}, {"createBranch", true}});
    EXPECT_EQ(r.status, 403u) << path << ": " << r.body;
  }
  EXPECT_FALSE(lexists(outside));
  EXPECT_EQ(bridge.post(root, "/api/git/worktree-remove", {{"path", tmp.path() + "/x"}, {"force", true}}).status, 403u);
  Reply added =
      bridge.post(root, "/api/git/worktree-add", {{"path", trees + "/more"}, {"branch", "more"}, {"createBranch", true}});
  ASSERT_EQ(added.status, 200u) << added.body;
  EXPECT_EQ(added.json_body()["ok"], true) << added.body;
  EXPECT_TRUE(lexists(trees + "/more/a.md"));
}

}  // namespace
}  // namespace orvane::bridge
