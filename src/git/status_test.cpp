// git_status and git_info through the dispatcher's JSON interface, on real repositories.
#include <gtest/gtest.h>

#include "git/commands.hpp"
#include "git/status.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;

// A plain path's record: git's submodule field is "N...".
json file(std::string path, std::string orig, std::string index, std::string worktree) {
  return json{{"path", path}, {"origPath", orig}, {"index", index}, {"worktree", worktree}, {"submodule", "N..."}};
}

// Spelled out in full because whole JSON objects are compared: a key that is missing, extra or
// null where an empty text belongs fails the test.
const json kNoRepoStatus = {{"isRepo", false},         {"branch", ""},          {"ahead", 0},
                            {"behind", 0},             {"upstream", ""},        {"staged", json::array()},
                            {"unstaged", json::array()}, {"conflicted", json::array()}, {"changedCount", 0}};
const json kNoRepoInfo = {{"isRepo", false}, {"branch", ""}, {"dirty", false}, {"changedCount", 0},
                          {"ahead", 0},      {"behind", 0},  {"remote", ""}};

// GoogleTest builds the fixture anew for each test, so no dispatcher is shared. The helpers go by
// command name and JSON arguments, which puts the key names under test along with the values.
class GitStatusTest : public ::testing::Test {
 protected:
  json status(const std::string& root) { return commands.ok("git_status", {{"root", root}}); }
  json info(const std::string& root) { return commands.ok("git_info", {{"root", root}}); }
  CommandDispatcher commands{register_git_commands};
};

TEST_F(GitStatusTest, FolderOutsideARepositoryReadsAsNoRepository) {
  testing_support::TempDir plain;
  EXPECT_EQ(status(plain.path()), kNoRepoStatus);
  EXPECT_EQ(info(plain.path()), kNoRepoInfo);
  // A folder that does not exist gives the same record as an existing one without a repository.
  EXPECT_EQ(status(plain.path() + "/missing"), kNoRepoStatus);
}

// A root holding a NUL byte would reach git cut short, naming another folder: git is not run.
TEST_F(GitStatusTest, RootWithANulByteIsNoRepository) {
  Repo repo;
  repo.commit("one");
  // The length 11 counts the NUL and the ten characters after it. Without it the constructor would
  // stop at the NUL and `cut` would be the valid repository path, so the test would prove nothing.
  const std::string cut = repo.path() + std::string("\0/elsewhere", 11);
  EXPECT_EQ(status(cut), kNoRepoStatus);
  EXPECT_EQ(info(cut), kNoRepoInfo);
  // A command without an empty record to fall back on answers the same root with an error instead.
  EXPECT_EQ(commands.error("git_commit_diff", {{"root", cut}, {"hash", "abcd"}}), "Invalid argument (os error 22)");
}

// A clone of a local bare repository, three commits ahead of it, with every kind of ordinary
// and rename record, paths with spaces in each.
TEST_F(GitStatusTest, StatusSortsEveryRecordKindWithTheUpstreamCounts) {
  Repo seed;
  seed.write("old name.md", "the first note\nwith two lines\n");
  seed.write("both ways.md", "one\n");
  seed.write("plain.md", "plain\n");
  seed.commit("start");
  const std::string origin = seed.beside("origin.git");
  const std::string work = seed.beside("work");
  // The bare clone stands in for a server. Cloning it again makes main in `work` track
  // origin/main, and the ahead and behind counts are measured against that.
  testing::run_git(seed.path(), {"clone", "-q", "--bare", seed.path(), origin});
  testing::run_git(seed.path(), {"clone", "-q", origin, work});
  // The file's content differs in each round ("0", "1", "2"), because git refuses a commit with
  // nothing to commit. None of the three is pushed, hence ahead 3 and behind 0.
  for (int i = 0; i < 3; ++i) {
    testing_support::write_file(work + "/ahead.md", std::to_string(i));
    testing::run_git(work, {"add", "-A"});
    testing::run_git(work, {"commit", "-q", "-m", "ahead " + std::to_string(i)});
  }
  // The content stays as it was, so git pairs the two names as one rename instead of a deletion
  // and an addition.
  testing::run_git(work, {"mv", "old name.md", "new name.md"});
  // Leaves three versions: "one" in HEAD, "two" in the index and "three" in the work tree. Both
  // letters are therefore M and the path belongs in both lists; without the second write it would
  // be staged only.
  testing_support::write_file(work + "/both ways.md", "two\n");
  testing::run_git(work, {"add", "both ways.md"});
  testing_support::write_file(work + "/both ways.md", "three\n");
  testing_support::write_file(work + "/plain.md", "changed\n");
  testing_support::write_file(work + "/un tracked.md", "new\n");
  testing_support::write_file(work + "/staged new.md", "added\n");
  testing::run_git(work, {"add", "staged new.md"});

  // JSON arrays compare in order, so this also fixes the order of the rows: tracked paths sorted
  // by name, then the untracked one. Three staged and three unstaged rows with one path in common
  // give 5.
  const json expected = {
      {"isRepo", true},
      {"branch", "main"},
      {"ahead", 3},
      {"behind", 0},
      {"upstream", "origin/main"},
      {"staged",
       {file("both ways.md", "", "M", "M"), file("new name.md", "old name.md", "R", " "), file("staged new.md", "", "A", " ")}},
      {"unstaged", {file("both ways.md", "", "M", "M"), file("plain.md", "", " ", "M"), file("un tracked.md", "", "?", "?")}},
      {"conflicted", json::array()},
      // "both ways.md" is in both lists and counted once
      {"changedCount", 5}};
  EXPECT_EQ(status(work), expected);

  json summary = info(work);
  EXPECT_EQ(summary, (json{{"isRepo", true}, {"branch", "main"}, {"dirty", true}, {"changedCount", 5},
                           {"ahead", 3}, {"behind", 0}, {"remote", origin}}));
}

TEST_F(GitStatusTest, ConflictFromARealMergeIsListedOnlyAsConflicted) {
  Repo repo;
  repo.write("con flict.md", "base\n");
  repo.commit("base");
  repo.git({"checkout", "-q", "-b", "other"});
  repo.write("con flict.md", "theirs\n");
  repo.commit("theirs");
  repo.git({"checkout", "-q", "main"});
  repo.write("con flict.md", "ours\n");
  repo.commit("ours");
  // Run directly because Repo::git reports a test failure for a non-zero exit, and here the merge
  // has to fail: both branches changed the same line since their common base.
  std::vector<std::string> merge = {"git", "-C", repo.path(), "merge", "-q", "other"};
  EXPECT_FALSE(run_process(merge).success());

  const json s = status(repo.path());
  // U in both letters means that both sides modified the file. Although neither letter is blank,
  // the path must stay out of the other two lists, or it would show up as ready to commit.
  EXPECT_EQ(s["conflicted"], json::array({file("con flict.md", "", "U", "U")}));
  EXPECT_EQ(s["staged"], json::array());
  EXPECT_EQ(s["unstaged"], json::array());
  EXPECT_EQ(s["changedCount"], 1);
  // No upstream: no counts and no name.
  EXPECT_EQ(s["upstream"], "");
  EXPECT_EQ(s["ahead"], 0);
  EXPECT_EQ(s["behind"], 0);
}

TEST_F(GitStatusTest, InfoCountsChangedEntriesAndReadsCleanAsZero) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.write("b.md", "b\n");
  repo.commit("start");
  EXPECT_EQ(info(repo.path()), (json{{"isRepo", true}, {"branch", "main"}, {"dirty", false}, {"changedCount", 0},
                                     {"ahead", 0}, {"behind", 0}, {"remote", ""}}));
  repo.write("a.md", "a2\n");
  repo.write("b.md", "b2\n");
  repo.write("c.md", "c\n");
  // Two modified files and an untracked one: untracked files count towards `changedCount` and make
  // the repository dirty.
  json summary = info(repo.path());
  EXPECT_EQ(summary["changedCount"], 3);
  EXPECT_EQ(summary["dirty"], true);
}

TEST_F(GitStatusTest, StatusRunFailingAfterTheProbeLeavesOnlyIsRepo) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.commit("start");
  // Git checks the signature at the start of the index, so `git status` fails on this text, while
  // finding the repository and reading HEAD do not need the index.
  testing_support::write_file(repo.path() + "/.git/index", "not an index");
  json expected = kNoRepoStatus;
  expected["isRepo"] = true;
  EXPECT_EQ(status(repo.path()), expected);
  // git_info reads HEAD's name on its own run.
  EXPECT_EQ(info(repo.path())["branch"], "main");
}

// Feeds the parser directly with records that a real git run would not produce, mixed with good
// ones, to show that a bad record does not cost its neighbours.
TEST(GitStatusParse, MalformedRecordsAreSkippedOneByOne) {
  using namespace std::string_literals;
  GitStatus s;
  // The `s` suffix keeps the NULs that end the records. Records that begin with a digit start a
  // new literal, since "\0" followed by 1 or 2 in the same literal would be read as one octal
  // escape.
  parse_status_v2("# branch.oid abc\0# branch.ab +x -4\0"
                  "1 M. too few\0"
                  "1 .M N... 100644 100644 100644 1111 2222 path with  two spaces\0"
                  "2 R. N... 100644 100644 100644 1111 2222 short\0source taken\0"
                  "! ignored\0?\0? q\0"
                  "2 C. N... 100644 100644 100644 1111 2222 C75 copy\0"s,
                  s);
  // The two numbers of `branch.ab` are read independently: "+x" gives 0 and does not stop "-4"
  // from giving 4.
  EXPECT_EQ(s.ahead, 0);
  EXPECT_EQ(s.behind, 4);
  ASSERT_EQ(s.unstaged.size(), 2u);
  // The path is the whole rest of the record after its eighth field, so the double space survives.
  // The dot in ".M" becomes a blank index letter, and the submodule field left out here takes its
  // default "N...".
  EXPECT_EQ(s.unstaged[0], (GitFileStatus{"path with  two spaces", "", " ", "M"}));
  EXPECT_EQ(s.unstaged[1], (GitFileStatus{"q", "", "?", "?"}));
  // The copy at the end of the text has no source field left.
  ASSERT_EQ(s.staged.size(), 1u);
  // Only the copy is staged. The rename before it has no score field, so "short" is not taken for
  // a path, and its source name turns up in no list either.
  EXPECT_EQ(s.staged[0], (GitFileStatus{"copy", "", "C", " "}));
}

TEST(GitStatusParse, CountAfterKey) {
  const std::string header = "## main...origin/main [ahead 2, behind 5]";
  EXPECT_EQ(parse_count(header, "ahead "), 2);
  EXPECT_EQ(parse_count(header, "behind "), 5);
  EXPECT_EQ(parse_count("## main", "ahead "), 0);
  // The number is beyond the 32-bit maximum of 2147483647 and gives 0, not a wrapped or clamped
  // value.
  EXPECT_EQ(parse_count("## x [ahead 99999999999]", "ahead "), 0);
  EXPECT_EQ(parse_count("## x [ahead x]", "ahead "), 0);
}

}  // namespace
}  // namespace orvane::git
