// git_diff_file, git_commit_context and git_pr_context through the dispatcher on real
// repositories, and the truncation rule on its edges.
#include <gtest/gtest.h>

#include "git/commands.hpp"
#include "git/diffs.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;

// 16 bytes: the line break, three for "…" in UTF-8, a space and the 11 of "(truncated)".
const std::string kCut = "\n\u2026 (truncated)";
// The `s` suffix keeps the zero bytes; without it the string would end at the first one. Those
// bytes are also what makes git treat the file as binary.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01"s;

bool has(const json& text, std::string_view part) { return text.get<std::string>().find(part) != std::string::npos; }

class GitDiffsTest : public ::testing::Test {
 protected:
  // Sends no `origPath`, so these tests run the form without a rename.
  json diff(const std::string& root, const std::string& path, bool staged) {
    return commands.ok("git_diff_file", {{"root", root}, {"path", path}, {"staged", staged}});
  }
  json context(std::string_view name, const std::string& root) { return commands.ok(name, {{"root", root}}); }
  CommandDispatcher commands{register_git_commands};
};

TEST_F(GitDiffsTest, FileDiffsTrackedUntrackedStagedAndBinary) {
  Repo repo;
  repo.write("kept.md", "same\n");
  repo.write("words.md", "one\n");
  repo.write("picture.png", kPng);
  repo.commit("start");

  repo.write("new.md", "first\nsecond\n");
  // Nothing has been added to the index, so this takes the comparison with /dev/null and each line
  // of the file shows as added.
  const json added = diff(repo.path(), "new.md", false);
  EXPECT_EQ(added["path"], "new.md");
  EXPECT_EQ(added["binary"], false);
  EXPECT_TRUE(has(added["diff"], "--- /dev/null")) << added;
  EXPECT_TRUE(has(added["diff"], "+first\n+second\n")) << added;

  repo.write("새 노트.md", "안녕\n");
  // By default git writes the bytes of such a name as octal escapes in the diff's header; the name
  // has to come through readable.
  EXPECT_TRUE(has(diff(repo.path(), "새 노트.md", false)["diff"], "b/새 노트.md"));
  repo.write("shot.png", kPng + "more");
  EXPECT_EQ(diff(repo.path(), "shot.png", false), (json{{"path", "shot.png"}, {"diff", ""}, {"binary", true}}));

  // An unchanged file and a binary one both have an empty diff, so `binary` is what tells them
  // apart.
  EXPECT_EQ(diff(repo.path(), "kept.md", false), (json{{"path", "kept.md"}, {"diff", ""}, {"binary", false}}));
  // The file's own text begins with the words git uses for a binary difference. The hunk header in
  // this diff keeps it from being taken for one.
  repo.write("words.md", "Binary files are mentioned here\n");
  const json words = diff(repo.path(), "words.md", false);
  EXPECT_EQ(words["binary"], false);
  EXPECT_TRUE(has(words["diff"], "+Binary files are mentioned here")) << words;
  EXPECT_EQ(diff(repo.path(), "words.md", true)["diff"], "");

  repo.write("picture.png", kPng + "changed");
  repo.git({"add", "picture.png"});
  EXPECT_EQ(diff(repo.path(), "picture.png", true)["binary"], true);
}

TEST_F(GitDiffsTest, PathsOutsideTheRepositoryAreRefused) {
  Repo repo;
  repo.commit("start");
  testing_support::TempDir outside;
  const std::string secret = outside.path() + "/secret.txt";
  // Puts a file beside the repository's folder, so "../secret.txt" names something that exists and
  // a refusal cannot be due to a missing file.
  repo.write("../secret.txt", "not yours\n");
  for (const std::string& path : {secret, "../secret.txt"s, "notes/../../secret.txt"s, "/etc/passwd"s, ""s}) {
    // The path is checked before the staged and unstaged forms part, so both must give the same
    // message.
    for (bool staged : {false, true}) {
      EXPECT_EQ(commands.error("git_diff_file", {{"root", repo.path()}, {"path", path}, {"staged", staged}}),
                "invalid path: \"" + path + "\"");
    }
  }
  // A run that git ends with an error answers git's complaint.
  testing_support::TempDir plain;
  EXPECT_FALSE(commands.error("git_diff_file", {{"root", plain.path()}, {"path", "a.md"}, {"staged", true}}).empty());
}

TEST_F(GitDiffsTest, FileDiffsReadPathsFromTheTopFolderAndLiterally) {
  Repo repo;
  repo.write("notes/a[1].md", "bracket\n");
  repo.write("notes/a1.md", "plain\n");
  repo.commit("start");
  repo.write("notes/a[1].md", "bracket changed\n");
  repo.write("notes/a1.md", "plain changed\n");
  repo.write("notes/new.md", "new\n");
  const std::string root = repo.path() + "/notes";

  // `root` is the notes folder, yet the path starts with "notes/" because it is read from the top.
  // As a pattern a[1].md would match a1.md too, and "plain" would turn up in the diff.
  const json bracket = diff(root, "notes/a[1].md", false);
  EXPECT_TRUE(has(bracket["diff"], "+bracket changed")) << bracket;
  EXPECT_FALSE(has(bracket["diff"], "plain")) << bracket;
  EXPECT_TRUE(has(diff(root, "notes/new.md", false)["diff"], "+new"));
  repo.git({"add", "notes/a1.md"});
  EXPECT_TRUE(has(diff(root, "notes/a1.md", true)["diff"], "+plain changed"));
}

TEST(GitTruncation, CutOnACharacterBoundary) {
  const std::string exact(80000, 'a');
  // A text of exactly the cap's size is returned whole, without the mark; one byte more brings it.
  EXPECT_EQ(truncate_text(exact, kDiffCap), exact);
  EXPECT_EQ(truncate_text(exact + "b", kDiffCap), exact + kCut);
  // "é" takes the bytes at offsets 79,999 and 80,000: it goes whole.
  const std::string across = std::string(79999, 'a') + "\u00e9b";
  EXPECT_EQ(truncate_text(across, kDiffCap), std::string(79999, 'a') + kCut);
  // A three-byte character beginning at the cap is cut before it.
  EXPECT_EQ(truncate_text(exact + "\u2026", kDiffCap), exact + kCut);
  EXPECT_EQ(kCut.size(), 16u);
  EXPECT_EQ(truncate_text(std::string(20001, 'x'), kStatCap), std::string(20000, 'x') + kCut);
}

TEST_F(GitDiffsTest, CommitContextStagedOrWorkingSide) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.git({"add", "a.md"});
  repo.write("loose.md", "untracked\n");
  // No commit yet: the staged names, no subjects.
  json c = context("git_commit_context", repo.path());
  EXPECT_EQ(c["staged"], true);
  EXPECT_EQ(c["files"], json::array({"a.md"}));
  EXPECT_EQ(c["recentSubjects"], json::array());

  // Takes a.md out of the index and leaves it on disk. The commit that follows takes in both a.md
  // and loose.md, so neither counts as untracked later.
  repo.git({"rm", "-q", "--cached", "a.md"});
  repo.commit("first");
  repo.commit("second");
  repo.write("a.md", "a changed\n");
  repo.write("b.md", "b\n");
  repo.git({"add", "b.md"});
  c = context("git_commit_context", repo.path());
  // `diff` is filled in from the answer itself, so this comparison fixes the other fields and the
  // set of names; the two checks after it look at the text.
  EXPECT_EQ(c, (json{{"branch", "main"},
                     {"staged", true},
                     {"diff", c["diff"]},
                     {"files", {"b.md"}},
                     {"recentSubjects", {"second", "first"}}}));
  EXPECT_TRUE(has(c["diff"], "+b")) << c;
  // As soon as something is staged, the unstaged change to a.md is left out.
  EXPECT_FALSE(has(c["diff"], "a changed")) << c;

  repo.git({"reset", "-q"});
  repo.write("new.md", "new\n");
  c = context("git_commit_context", repo.path());
  EXPECT_EQ(c["staged"], false);
  // The reset makes b.md untracked again. The names from the diff come first and the untracked
  // ones after them, so the order is a.md, then b.md and new.md.
  EXPECT_EQ(c["files"], json::array({"a.md", "b.md", "new.md"}));
  EXPECT_TRUE(has(c["diff"], "+a changed")) << c;

  // A diff over the cap ends with the mark.
  repo.write("a.md", std::string(100000, 'x') + "\n");
  const std::string cut = context("git_commit_context", repo.path())["diff"];
  EXPECT_TRUE(cut.ends_with(kCut));
  // The mark is added after the cut, so the result may exceed the cap by its 16 bytes.
  EXPECT_LE(cut.size(), kDiffCap + 16);

  testing_support::TempDir plain;
  EXPECT_EQ(context("git_commit_context", plain.path()),
            (json{{"branch", ""}, {"staged", false}, {"diff", ""}, {"files", json::array()}, {"recentSubjects", json::array()}}));
}

TEST_F(GitDiffsTest, PrContextChoosesItsBase) {
  const json empty = {{"branch", ""}, {"baseBranch", ""}, {"commits", json::array()}, {"diffStat", ""}, {"diff", ""}};
  testing_support::TempDir plain;
  EXPECT_EQ(context("git_pr_context", plain.path()), empty);

  // A clone whose remote HEAD names "trunk", with main moved on after the branch point.
  Repo seed;
  // "trunk" is not among the names tried as a fallback, so it can be found through the remote's
  // HEAD alone.
  seed.git({"checkout", "-q", "-b", "trunk"});
  seed.write("base.md", "base\n");
  seed.commit("base");
  const std::string work = seed.beside("work");
  testing::run_git(seed.path(), {"clone", "-q", seed.path(), work});
  auto in_work = [&](std::vector<std::string> args) { return testing::run_git(work, args); };

  json on_base = context("git_pr_context", work);
  // On the base branch itself the base is still reported, but there is nothing to compare and the
  // rest stays empty.
  EXPECT_EQ(on_base, (json{{"branch", "trunk"}, {"baseBranch", "trunk"}, {"commits", json::array()}, {"diffStat", ""}, {"diff", ""}}));

  in_work({"checkout", "-q", "-b", "feature"});
  testing_support::write_file(work + "/feature.md", "feature work\n");
  in_work({"add", "-A"});
  in_work({"commit", "-q", "-m", "Add the feature"});
  seed.write("later.md", "on the base after the branch point\n");
  seed.commit("later on trunk");
  in_work({"fetch", "-q"});
  // A tag named like the base would shadow a short name.
  in_work({"tag", "trunk", "HEAD"});
  // The tag points to HEAD, so a range that resolved "trunk" to it would be empty and the commit
  // "Add the feature" would be missing.
  json pr = context("git_pr_context", work);
  EXPECT_EQ(pr["branch"], "feature");
  EXPECT_EQ(pr["baseBranch"], "trunk");
  EXPECT_EQ(pr["commits"], json::array({"Add the feature"}));
  EXPECT_TRUE(has(pr["diffStat"], "feature.md")) << pr;
  EXPECT_TRUE(has(pr["diff"], "+feature work")) << pr;
  // later.md is already on the fetched base. A comparison with the tip of the base would show it
  // as deleted; one from the branch point does not.
  EXPECT_FALSE(has(pr["diff"], "later.md")) << pr;

  // No remote HEAD: a local master before develop, measured against the local branch.
  Repo local;
  local.commit("root");
  local.git({"branch", "develop"});
  // With develop there as well, master has to win by its place in the order and not by being the
  // sole candidate.
  local.git({"branch", "master"});
  local.git({"checkout", "-q", "-b", "topic"});
  local.commit("on topic");
  // main comes first in that order, so it has to go, and this can happen once topic is checked
  // out.
  local.git({"branch", "-D", "main"});
  pr = context("git_pr_context", local.path());
  EXPECT_EQ(pr["baseBranch"], "master");
  EXPECT_EQ(pr["commits"], json::array({"on topic"}));

  // The remote branch, when there is one, over the local one.
  const std::string second = seed.beside("second");
  testing::run_git(seed.path(), {"clone", "-q", "-b", "trunk", seed.path(), second});
  // Without the remote's HEAD the choice falls back to the fixed names.
  testing::run_git(second, {"remote", "set-head", "origin", "--delete"});
  testing::run_git(second, {"branch", "-m", "trunk", "main"});
  testing::run_git(second, {"commit", "-q", "--allow-empty", "-m", "local main only"});
  testing::run_git(second, {"checkout", "-q", "-b", "topic"});
  testing::run_git(second, {"fetch", "-q", seed.path(), "trunk:refs/remotes/origin/main"});
  pr = context("git_pr_context", second);
  EXPECT_EQ(pr["baseBranch"], "main");
  // The commit exists on the local main but not on origin/main. Measured against the local branch
  // the list would be empty, so this one entry shows that the remote branch was used.
  EXPECT_EQ(pr["commits"], json::array({"local main only"}));
}

}  // namespace
}  // namespace orvane::git
