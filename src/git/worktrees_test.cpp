// git_worktree_list, git_worktree_add and git_worktree_remove through the dispatcher on real
// repositories; the porcelain parser on hand-made listings.
#include <gtest/gtest.h>
#include <unistd.h>

#include "git/commands.hpp"
#include "git/runners.hpp"
#include "git/test_repo.hpp"
#include "git/worktrees.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;
using testing_support::lexists;

// Builds the JSON answer expected for a given ok flag and output, so a refusal is compared as a
// whole, wording included.
const auto op = testing::op_result;

// The helpers send each call through the dispatcher. A refusal by git or by the command is an
// ordinary answer with ok set to false, not a failed call.
class GitWorktreeTest : public ::testing::Test {
 protected:
  json list(const std::string& root) { return commands.ok("git_worktree_list", {{"root", root}}); }
  json add(const std::string& root, const std::string& path, const std::string& branch, bool create) {
    return commands.ok("git_worktree_add", {{"root", root}, {"path", path}, {"branch", branch}, {"createBranch", create}});
  }
  json remove(const std::string& root, const std::string& path, bool force) {
    return commands.ok("git_worktree_remove", {{"root", root}, {"path", path}, {"force", force}});
  }
  CommandDispatcher commands{register_git_commands};
};

TEST_F(GitWorktreeTest, ListsAddsInThreeFormsAndMarksTheCurrentOne) {
  Repo repo;
  const std::string head = repo.commit("start");
  // Creates the branch without checking it out; git lets a branch be checked out in one worktree
  // at a time, and a later step adds one for it.
  repo.git({"branch", "existing"});

  const json one = list(repo.path());
  ASSERT_EQ(one.size(), 1u);
  // git lists resolved paths, so a temporary folder that is itself reached through a link would
  // not match without canon.
  EXPECT_EQ(one[0], (json{{"path", canon(repo.path())}, {"branch", "main"}, {"head", head}, {"isMain", true},
                          {"isCurrent", true}, {"locked", false}}));

  const std::string created = repo.beside("wt-new"), existing = repo.beside("wt-existing");
  EXPECT_EQ(add(repo.path(), created, "task/one", true)["ok"], true);
  EXPECT_EQ(add(repo.path(), existing, "existing", false)["ok"], true);
  // A relative path is taken from root; git names the branch after the folder.
  EXPECT_EQ(add(repo.path(), "../wt-chosen", "", false)["ok"], true);
  // A commit hash in place of a branch name makes git detach HEAD, hence the empty branch expected
  // below.
  EXPECT_EQ(add(repo.path(), repo.beside("wt-detached"), head, false)["ok"], true);
  // One lock without a reason and one with it, because the porcelain text writes them differently:
  // "locked" alone, or followed by the reason.
  repo.git({"worktree", "lock", created});
  repo.git({"worktree", "lock", "--reason", "on a stick", existing});

  // Seen from inside a linked worktree, and through a link to it.
  const std::string link = repo.beside("link-to-existing");
  ASSERT_EQ(::symlink(existing.c_str(), link.c_str()), 0);
  const json all = list(link);
  // The main worktree and the four added above.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0]["isMain"], true);
  EXPECT_EQ(all[0]["isCurrent"], false);
  // A folder that is not listed gives a null value, whose fields equal none of the expected ones,
  // so the check fails instead of passing by accident.
  auto entry = [&](const std::string& folder) {
    for (const json& w : all)
      if (w["path"] == canon(folder)) return w;
    return json();
  };
  EXPECT_EQ(entry(created)["branch"], "task/one");
  EXPECT_EQ(entry(created)["locked"], true);
  EXPECT_EQ(entry(existing)["branch"], "existing");
  EXPECT_EQ(entry(existing)["locked"], true);
  EXPECT_EQ(entry(existing)["isCurrent"], true);
  EXPECT_EQ(entry(repo.beside("wt-chosen"))["branch"], "wt-chosen");
  EXPECT_EQ(entry(repo.beside("wt-chosen"))["locked"], false);
  EXPECT_EQ(entry(repo.beside("wt-detached"))["branch"], "");
  EXPECT_EQ(entry(repo.beside("wt-detached"))["head"], head);
  // Counts the flags over all entries, since checking single ones would miss a second entry marked
  // current or main.
  int current = 0, main = 0;
  for (const json& w : all) current += w["isCurrent"].get<bool>(), main += w["isMain"].get<bool>();
  EXPECT_EQ(current, 1);
  EXPECT_EQ(main, 1);

  // git's own refusal: the branch is checked out elsewhere.
  const json twice = add(repo.path(), repo.beside("wt-twice"), "existing", false);
  EXPECT_EQ(twice["ok"], false);
  EXPECT_FALSE(twice["output"].get<std::string>().empty());
  EXPECT_EQ(list(repo.beside("nowhere")), json::array());
}

TEST_F(GitWorktreeTest, RefusalsBeforeGit) {
  // git cannot run in a folder that does not exist, so the exact refusal texts show that the
  // arguments were checked first.
  const std::string nowhere = "/nonexistent/folder";
  EXPECT_EQ(add(nowhere, "-f", "x", true), op(false, "invalid worktree path: \"-f\""));
  EXPECT_EQ(add(nowhere, "", "x", true), op(false, "invalid worktree path: \"\""));
  // A new branch needs a name. With createBranch false, the empty name is the form that leaves the
  // choice to git.
  EXPECT_EQ(add(nowhere, "/tmp/x", "", true), op(false, "invalid name: \"\""));
  EXPECT_EQ(add(nowhere, "/tmp/x", "-b", true), op(false, "invalid name: \"-b\""));
  EXPECT_EQ(add(nowhere, "/tmp/x", "--detach", false), op(false, "invalid branch name: \"--detach\""));
  EXPECT_EQ(remove(nowhere, "-f", true), op(false, "invalid worktree path: \"-f\""));
  // The path itself is acceptable, but the listing for this root is empty, so nothing can match
  // it.
  EXPECT_EQ(remove(nowhere, "/tmp/x", true), op(false, "path is not a linked worktree"));
}

TEST_F(GitWorktreeTest, RemovesOnlyLinkedWorktreesOtherThanTheCurrentOne) {
  Repo repo;
  repo.commit("start");
  const std::string dirty = repo.beside("wt-dirty"), other = repo.beside("wt-other");
  ASSERT_EQ(add(repo.path(), dirty, "dirty", true)["ok"], true);
  ASSERT_EQ(add(repo.path(), other, "other", true)["ok"], true);
  // An untracked file is enough for git to call the worktree unclean.
  testing_support::write_file(dirty + "/unsaved.md", "work in progress\n");

  const json refused = op(false, "refusing to remove the main/current worktree");
  for (bool force : {false, true}) {
    EXPECT_EQ(remove(repo.path(), repo.path(), force), refused);
    // Here the root is the linked worktree itself, so it is refused for being current although it
    // is not the main one.
    EXPECT_EQ(remove(other, other, force), refused);
  }
  // The parent folder exists but is no worktree. Lying above one, or being absent as in the next
  // call, gives the same answer.
  EXPECT_EQ(remove(repo.path(), repo.path() + "/..", true), op(false, "path is not a linked worktree"));
  EXPECT_EQ(remove(repo.path(), repo.beside("nothing-here"), true), op(false, "path is not a linked worktree"));

  // Uncommitted changes: git refuses without force.
  const json kept = remove(repo.path(), dirty, false);
  EXPECT_EQ(kept["ok"], false);
  EXPECT_TRUE(lexists(dirty + "/unsaved.md"));
  EXPECT_EQ(remove(repo.path(), dirty, true)["ok"], true);
  EXPECT_FALSE(lexists(dirty));

  // Named through a link, and relative to root.
  const std::string link = repo.beside("link-to-other");
  ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
  // The link resolves to the worktree used as root, so it counts as the current one. From the main
  // worktree the same link can be removed.
  EXPECT_EQ(remove(other, link, true), refused);
  EXPECT_EQ(remove(repo.path(), "../link-to-other", false)["ok"], true);
  EXPECT_FALSE(lexists(other));
  EXPECT_EQ(list(repo.path()).size(), 1u);
}

TEST(GitWorktreeParse, PorcelainEntries) {
  // The listing mixes what the parser has to bear: a line before any entry, a bare entry without
  // HEAD, CRLF line ends, an unknown attribute, an entry followed by the next without an empty
  // line, and an end without a newline.
  const std::string text =
      "HEAD ignored before any entry\n"
      "worktree /r/main\nHEAD aaaa\nbranch refs/heads/main\n\n"
      "worktree /r/bare\nbare\n\n"
      "worktree /r/odd\r\nHEAD bbbb\r\nbranch refs/remotes/x\r\nlocked\r\nprunable gitdir file points nowhere\r\n"
      "worktree /r/last\nHEAD cccc\ndetached\nlocked because";
  const auto entries = parse_worktree_porcelain(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].path, "/r/main");
  EXPECT_EQ(entries[0].branch, "main");
  EXPECT_EQ(entries[0].head, "aaaa");
  EXPECT_EQ(entries[1].path, "/r/bare");
  EXPECT_EQ(entries[1].head, "");
  // Only refs/heads/ is cut off; a ref from elsewhere stays whole.
  EXPECT_EQ(entries[2].branch, "refs/remotes/x");
  EXPECT_TRUE(entries[2].locked);
  EXPECT_EQ(entries[3].path, "/r/last");
  EXPECT_EQ(entries[3].branch, "");
  EXPECT_TRUE(entries[3].locked);
}

}  // namespace
}  // namespace orvane::git
