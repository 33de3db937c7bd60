// git_graph, git_tags, git_commit_detail and git_commit_diff through the dispatcher's JSON
// interface, on real repositories; the listing parsers on hand-made texts.
#include <gtest/gtest.h>

#include "git/commands.hpp"
#include "git/history.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;

// Git ends a one-line answer with a newline, which would make it differ from the hash in the JSON.
// The emptiness test comes first, as back() on an empty string is undefined.
std::string line_of(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// One fast-import commit with one file, `mark` its mark and the minutes of its time.
std::string import_commit(const std::string& branch, int mark, const std::string& from, const std::string& merge,
                          const std::string& file, const std::string& content) {
  // Each mark is one minute later than the one before it: mark 1 gives 1600000060 and mark 401
  // gives 1600024060. Newest-first order is therefore mark order turned round, on which the
  // positions checked in the graph test rest.
  const std::string when = std::to_string(1600000000 + mark * 60) + " +0000";
  const std::string message = "commit " + std::to_string(mark);
  std::string out = "commit refs/heads/" + branch + "\nmark :" + std::to_string(mark) + "\n";
  out += "author Ada Author <ada@example.org> " + when + "\ncommitter Ada Author <ada@example.org> " + when + "\n";
  // fast-import reads exactly as many bytes as `data` announces, so the count must be that of the
  // message alone: 8 for "commit 1". The newline after it lies outside the count.
  out += "data " + std::to_string(message.size()) + "\n" + message + "\n";
  // Without a `from` line fast-import goes on from the tip the branch has reached in this stream,
  // or starts a root commit when the branch is new.
  if (!from.empty()) out += "from " + from + "\n";
  if (!merge.empty()) out += "merge " + merge + "\n";
  // The content is given inline and needs no blob mark of its own. Files not named here carry over
  // from the first parent.
  out += "M 100644 inline " + file + "\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
  return out;
}

class GitHistoryTest : public ::testing::Test {
 protected:
  json call(std::string_view name, const std::string& root) { return commands.ok(name, {{"root", root}}); }
  json detail(const std::string& root, const std::string& hash) {
    return commands.ok("git_commit_detail", {{"root", root}, {"hash", hash}});
  }
  // gtest builds a new fixture for each test, so no dispatcher is shared between them.
  CommandDispatcher commands{register_git_commands};
};

// 399 commits on main from a root commit, one on a side branch from the second, and the merge
// of the side branch: 401 in all.
TEST_F(GitHistoryTest, GraphHoldsTheNewest400WithMergeParentsInOrder) {
  Repo repo;
  std::string stream = import_commit("main", 1, "", "", "a.txt", "line 1\n");
  // With `from` empty, each commit lands on the previous one, giving a straight line of marks 1 to
  // 399.
  for (int mark = 2; mark <= 399; ++mark) stream += import_commit("main", mark, "", "", "a.txt", "line " + std::to_string(mark) + "\n");
  // Mark 400 forks from mark 2, yet its time is later than that of mark 399, so the graph must
  // list it directly after the merge.
  stream += import_commit("side", 400, ":2", "", "side.txt", "from the side\nsecond line\n");
  // `from` gives the first parent and `merge` the second. The tree starts as that of mark 399,
  // which has no side.txt, so the file has to be written again here.
  stream += import_commit("main", 401, ":399", ":400", "side.txt", "from the side\nsecond line\n");
  repo.git({"fast-import", "--quiet"}, stream);
  // fast-import writes objects and refs but neither index nor working tree; the reset brings both
  // to the new tip.
  repo.git({"reset", "-q", "--hard"});
  const std::string merge = line_of(repo.git({"rev-parse", "main"}));
  const std::string first = line_of(repo.git({"rev-parse", "main^1"}));
  const std::string second = line_of(repo.git({"rev-parse", "main^2"}));
  const std::string root = line_of(repo.git({"rev-list", "--max-parents=0", "main"}));
  // side^ is mark 2. The newest 400 of 401 commits are marks 401 down to 2, so this is the last
  // one listed and the root is the one left out.
  const std::string after_root = line_of(repo.git({"rev-parse", "side^"}));

  const json graph = call("git_graph", repo.path());
  ASSERT_EQ(graph["commits"].size(), 400u);
  const json& top = graph["commits"][0];
  EXPECT_EQ(top["hash"], merge);
  EXPECT_EQ(top["short"], merge.substr(0, 7));
  EXPECT_EQ(top["parents"], json::array({first, second}));
  EXPECT_EQ(top["refs"], json::array({"main"}));
  EXPECT_EQ(top["author"], "Ada Author");
  EXPECT_EQ(top["subject"], "commit 401");
  EXPECT_TRUE(top["date"].get<std::string>().ends_with(" ago")) << top["date"];
  EXPECT_EQ(graph["commits"][1]["hash"], second);
  EXPECT_EQ(graph["commits"][1]["refs"], json::array({"side"}));
  EXPECT_EQ(graph["commits"][399]["hash"], after_root);
  for (const json& commit : graph["commits"]) EXPECT_NE(commit["hash"], root);
  // The parentheses around json{...} keep the preprocessor from splitting the macro's arguments at
  // the commas between the braces.
  EXPECT_EQ(graph["branches"], (json{{{"name", "main"}, {"remote", false}, {"current", true}},
                                     {{"name", "side"}, {"remote", false}, {"current", false}}}));

  // The root commit against the empty tree; the merge against its first parent only.
  const json root_detail = detail(repo.path(), root);
  EXPECT_EQ(root_detail["parents"], json::array());
  EXPECT_EQ(root_detail["files"], json::array({{{"path", "a.txt"}, {"origPath", ""}, {"status", "A"},
                                                {"additions", 1}, {"deletions", 0}}}));
  // Against mark 399 side.txt is new with its 2 lines. Against the second parent it would be
  // unchanged and a.txt would differ, so this list tells the two apart.
  const json merge_detail = detail(repo.path(), merge);
  EXPECT_EQ(merge_detail["files"], json::array({{{"path", "side.txt"}, {"origPath", ""}, {"status", "A"},
                                                 {"additions", 2}, {"deletions", 0}}}));
  EXPECT_EQ(merge_detail["additions"], 2);
}

TEST_F(GitHistoryTest, DetailListsRenamesAndBinaryFilesWithTheirCounts) {
  Repo repo;
  std::string long_text;
  // Twenty lines stay the same and one is added, which leaves the two versions far more alike than
  // git's default rename threshold of 50% asks for.
  for (int i = 0; i < 20; ++i) long_text += "line " + std::to_string(i) + "\n";
  repo.write("old name.txt", long_text);
  // The s suffix keeps the NUL bytes; as a plain C string the content would end at the first one.
  // Those bytes are what makes git treat the file as binary.
  repo.write("pic.bin", "\x89PNG\0\0\x01"s);
  repo.commit("start");
  repo.git({"mv", "old name.txt", "new name.txt"});
  repo.write("new name.txt", long_text + "one more\n");
  repo.write("pic.bin", "\x89PNG\0\0\x02\x03"s);
  repo.write("three.md", "1\n2\n3\n");
  // The first line is the subject and the text after the blank line the body, which is expected
  // below without the trailing newlines.
  const std::string hash = repo.commit("Rename and more\n\nThe body, first line.\nSecond line.\n\n\n");
  repo.git({"tag", "v2"});

  const json d = detail(repo.path(), hash);
  EXPECT_EQ(d["hash"], hash);
  EXPECT_EQ(d["short"], hash.substr(0, 7));
  EXPECT_EQ(d["refs"], json::array({"main", "tag: v2"}));
  EXPECT_EQ(d["author"], "Ada Author");
  EXPECT_EQ(d["authorEmail"], "ada@example.org");
  EXPECT_EQ(d["subject"], "Rename and more");
  EXPECT_EQ(d["body"], "The body, first line.\nSecond line.");
  EXPECT_TRUE(d["relDate"].get<std::string>().ends_with(" ago")) << d["relDate"];
  // The length follows from 10 characters of date, the T, 8 of time and 6 of offset: 10 + 1 + 8 +
  // 6 = 25.
  EXPECT_EQ(d["date"].get<std::string>().size(), 25u) << d["date"];  // 2026-12-15T19:00:00+00:00
  // The files come in the order of their new paths. The binary file has null counts, not 0, as git
  // counts no lines in it.
  EXPECT_EQ(d["files"], (json{{{"path", "new name.txt"}, {"origPath", "old name.txt"}, {"status", "R"}, {"additions", 1}, {"deletions", 0}},
                              {{"path", "pic.bin"}, {"origPath", ""}, {"status", "M"}, {"additions", nullptr}, {"deletions", nullptr}},
                              {{"path", "three.md"}, {"origPath", ""}, {"status", "A"}, {"additions", 3}, {"deletions", 0}}}));
  // The rename adds 1 line and three.md adds 3; the null counts of pic.bin add nothing.
  EXPECT_EQ(d["additions"], 4);
  EXPECT_EQ(d["deletions"], 0);

  const json diff = commands.ok("git_commit_diff", {{"root", repo.path()}, {"hash", hash}});
  const std::string text = diff.get<std::string>();
  EXPECT_TRUE(text.starts_with("commit " + hash)) << text;
  // The summary counts the binary file among the 3 but not in the insertions, and git leaves out
  // the deletions when there are none.
  EXPECT_NE(text.find(" 3 files changed, 4 insertions(+)"), std::string::npos) << text;
  EXPECT_NE(text.find("rename from old name.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("Binary files"), std::string::npos) << text;
  // three.md is last in path order, so its last added line ends the whole diff, and the newline
  // after it shows that the output is kept whole.
  EXPECT_TRUE(text.ends_with("+3\n")) << "not trimmed";
}

TEST_F(GitHistoryTest, TagsNewestFirstWithTheTaggedCommit) {
  Repo repo;
  const std::string one = repo.commit("one");
  const std::string two = repo.commit("two");
  // `env` sets the date for this one git run. The annotated tag gets a tagger date far later than
  // either commit, which puts v1.0 first although it names the older commit.
  std::vector<std::string> tag_old = {"env", "GIT_COMMITTER_DATE=2030-01-01T00:00:00Z", "git", "-C", repo.path(),
                                      "tag", "-a", "-m", "annotated", "v1.0", one};
  ASSERT_TRUE(run_process(tag_old).success());
  repo.git({"tag", "light", two});
  // The name of an annotated tag resolves to the tag object, not to the commit. The assertion
  // makes sure the two hashes differ, so that finding `one` in the listing proves the tag was
  // followed to its commit.
  const std::string tag_object = line_of(repo.git({"rev-parse", "v1.0"}));
  ASSERT_NE(tag_object, one);

  EXPECT_EQ(call("git_tags", repo.path()), (json{{{"name", "v1.0"}, {"hash", one}}, {{"name", "light"}, {"hash", two}}}));
}

TEST_F(GitHistoryTest, CloneListsNoBranchForTheRemoteDefault) {
  Repo seed;
  const std::string start = seed.commit("start");
  seed.git({"branch", "feature"});
  const std::string origin = seed.beside("origin.git");
  const std::string work = seed.beside("work");
  // The bare clone holds main and feature as its own branches. In the second clone they become
  // remote-tracking refs, and only main gets a local branch.
  testing::run_git(seed.path(), {"clone", "-q", "--bare", seed.path(), origin});
  testing::run_git(seed.path(), {"clone", "-q", origin, work});
  testing::run_git(work, {"tag", "v1"});
  // refs/remotes/origin/HEAD is there, a symbolic ref to origin/main.
  ASSERT_EQ(line_of(testing::run_git(work, {"symbolic-ref", "refs/remotes/origin/HEAD"})), "refs/remotes/origin/main");

  const json graph = call("git_graph", work);
  EXPECT_EQ(graph["branches"], (json{{{"name", "main"}, {"remote", false}, {"current", true}},
                                     {{"name", "origin/feature"}, {"remote", true}, {"current", false}},
                                     {{"name", "origin/main"}, {"remote", true}, {"current", false}}}));
  ASSERT_EQ(graph["commits"].size(), 1u);
  EXPECT_EQ(graph["commits"][0]["hash"], start);
  // origin/HEAD is missing from the branches above but stays a label of the commit it leads to.
  EXPECT_EQ(graph["commits"][0]["refs"],
            json::array({"main", "tag: v1", "origin/main", "origin/feature", "origin/HEAD"}));
}

TEST_F(GitHistoryTest, HashIsCheckedBeforeGitRuns) {
  Repo repo;
  repo.commit("one");
  // Each text breaks one rule: 3 characters are too few, 65 too many, g is no hex digit, and
  // neither a newline nor a dash is one. A leading dash could otherwise be read by git as an
  // option. The message shows the newline escaped, as a backslash and an n.
  const struct {
    std::string hash;
    std::string message;
  } cases[] = {
      {"abc", R"(invalid commit hash: "abc")"},
      {std::string(65, 'a'), "invalid commit hash: \"" + std::string(65, 'a') + "\""},
      {"abcg", R"(invalid commit hash: "abcg")"},
      {"ab\ncd", R"(invalid commit hash: "ab\ncd")"},
      {"-abc", R"(invalid commit hash: "-abc")"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"git_commit_detail", "git_commit_diff"}) {
      EXPECT_EQ(commands.error(command, {{"root", repo.path()}, {"hash", c.hash}}), c.message) << command;
    }
  }
  // A well-formed hash that names nothing: git's own complaint, trimmed.
  const std::string unknown = commands.error("git_commit_detail", {{"root", repo.path()}, {"hash", "abcd"}});
  EXPECT_TRUE(unknown.starts_with("fatal: ")) << unknown;
  EXPECT_FALSE(unknown.ends_with("\n"));
  EXPECT_EQ(commands.error("git_commit_diff", {{"root", repo.path()}, {"hash", "abcd"}}), unknown);
  // A null fails as an argument of the wrong type, with a message naming the command, and not as
  // an invalid hash.
  EXPECT_EQ(commands.error("git_commit_detail", {{"root", repo.path()}, {"hash", nullptr}}),
            "invalid args `hash` for command `git_commit_detail`: invalid type: null, expected a string");
}

TEST_F(GitHistoryTest, OutsideARepository) {
  testing_support::TempDir plain;
  // The two listings answer outside a repository with their usual shape and nothing in it, while
  // the detail of a commit is an error there.
  EXPECT_EQ(call("git_graph", plain.path()),
            (json{{"commits", json::array()}, {"branches", json::array()}, {"head", ""}, {"start", ""}}));
  EXPECT_EQ(call("git_tags", plain.path()), json::array());
  const std::string error = commands.error("git_commit_detail", {{"root", plain.path()}, {"hash", "abcd"}});
  EXPECT_TRUE(error.starts_with("fatal: not a git repository")) << error;
}

TEST_F(GitHistoryTest, RootCommitOfASha256RepositoryAgainstItsEmptyTree) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "/repo";
  // The empty tree has another hash under SHA-256 than under SHA-1, so a root commit compared with
  // a fixed SHA-1 value would fail here.
  testing::run_git(dir.path(), {"init", "-q", "--object-format=sha256", "-b", "main", path});
  testing::run_git(path, {"commit", "-q", "--allow-empty", "-m", "empty root"});
  const std::string hash = line_of(testing::run_git(path, {"rev-parse", "HEAD"}));
  // A SHA-1 hash has 40 digits; the length proves that the repository really uses SHA-256 before
  // the rest is checked.
  ASSERT_EQ(hash.size(), 64u);
  const json d = detail(path, hash);
  EXPECT_EQ(d["files"], json::array());
  EXPECT_EQ(d["subject"], "empty root");
}

TEST(GitHistoryParse, NameStatusFields) {
  // The empty field after "a b" is skipped. R and C take two paths, the old one first, and their
  // score is dropped: R087 becomes R. The other letters take one path.
  const auto files = parse_name_status_z("M\0a b\0\0R087\0old\0new\0C100\0src\0copy\0D\0gone\0A\0"s);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].path, "a b");
  EXPECT_EQ(files[1].status, "R");
  EXPECT_EQ(files[1].origPath, "old");
  EXPECT_EQ(files[1].path, "new");
  EXPECT_EQ(files[2].status, "C");
  EXPECT_EQ(files[3].path, "gone");
  // A name-status listing carries no line counts, so they stay unset here.
  EXPECT_FALSE(files[3].additions.has_value());
  // A rename cut short is dropped.
  EXPECT_TRUE(parse_name_status_z("R100\0old\0"s).empty());
}

TEST(GitHistoryParse, NumstatFields) {
  // The literal is split after some NULs because "\05" would be read as one octal escape. A rename
  // has an empty path after its second tab, then the old and the new path as fields of their own.
  // The last record lacks its new path and is dropped.
  const auto counts = parse_numstat_z("3\t1\tplain\0-\t-\tpic.bin\0" "5\t0\t\0old\0new\0" "9\t9\tplain\0" "2\t2\t\0cut\0"s);
  ASSERT_EQ(counts.size(), 3u);
  // "plain" is listed twice, first with 3 and 1; the later record replaces the earlier.
  EXPECT_EQ(counts.at("plain"), std::pair(std::optional<std::int64_t>(9), std::optional<std::int64_t>(9)));
  // A dash gives an empty optional, which is not the same as a count of 0.
  EXPECT_EQ(counts.at("pic.bin"), std::pair(std::optional<std::int64_t>(), std::optional<std::int64_t>()));
  EXPECT_EQ(counts.at("new"), std::pair(std::optional<std::int64_t>(5), std::optional<std::int64_t>(0)));
}

TEST(GitHistoryParse, RefLabels) {
  EXPECT_EQ(ref_labels("HEAD -> main, origin/main, tag: v1"), (std::vector<std::string>{"main", "origin/main", "tag: v1"}));
  // HEAD is kept when it stands alone, as on a detached checkout; with an arrow, only the branch
  // it points to remains.
  EXPECT_EQ(ref_labels("HEAD"), std::vector<std::string>{"HEAD"});
  EXPECT_TRUE(ref_labels("  ").empty());
  EXPECT_EQ(ref_labels("a, , b"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace orvane::git
