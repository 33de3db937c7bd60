// What the git views read and change, checked against real git on one small generated repository
// per case: HEAD far behind another branch, a ref outside the graph's window, a staged rename,
// conflicts, a merge, a modified submodule, an untracked folder and 60,000 staged paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "git/changes.hpp"
#include "git/commands.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing::run_git;
using testing_support::CommandDispatcher;
using testing_support::lexists;
using testing_support::read_file;

// Strips all trailing newlines, since git ends what it prints with one. A hash read from rev-parse
// would otherwise not equal the same hash in a command's JSON.
std::string line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Splits at newlines and leaves empty lines out, so "a\n\nb" gives {"a", "b"}. A last line without
// a newline still counts.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A git run that may fail (a merge that stops at its conflicts).
void run_git_anyway(const std::string& dir, const std::vector<std::string>& args) {
  // The outcome is dropped on purpose. If git fails for another reason, only the case's later
  // expectations show it.
  std::vector<std::string> argv = {"git", "-C", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  run_process(argv);
}

// Commits made by fast-import at fixed times: `count` empty commits on `branch` from `from`,
// the first at `time`, one second apart.
std::string commits_stream(const std::string& branch, const std::string& from, int count, long time) {
  std::string stream;
  for (int i = 0; i < count; ++i) {
    const std::string message = branch + " " + std::to_string(i);
    stream += "commit refs/heads/" + branch + "\n";
    stream += "committer Ada Author <ada@example.org> " + std::to_string(time + i) + " +0000\n";
    // fast-import reads exactly the announced number of bytes, and the newline after the message
    // is not among them: "other 0" is announced as 7.
    stream += "data " + std::to_string(message.size()) + "\n" + message + "\n";
    // Only the first commit names its parent. fast-import takes the branch's current tip as the
    // parent of each later one, which makes the commits a straight line.
    if (i == 0) stream += "from " + from + "\n";
    stream += "\n";
  }
  return stream;
}

// Keeps the order of the graph's rows, which the cases check by index.
std::vector<std::string> hashes(const json& graph) {
  std::vector<std::string> out;
  for (const json& c : graph["commits"]) out.push_back(c["hash"]);
  return out;
}

std::vector<std::string> paths_of(const json& list) {
  std::vector<std::string> out;
  for (const json& f : list) out.push_back(f["path"]);
  return out;
}

// What one case works with: a repository of its own and a dispatcher holding the git commands.
// Nothing carries over from one case to the next.
struct Views {
  Repo repo;
  CommandDispatcher commands{register_git_commands};
  // Puts the repository's path in as `root`, so a case passes just the arguments it is about.
  // `args` is taken by value because it is changed here.
  json call(std::string_view name, json args = json::object()) {
    args["root"] = repo.path();
    return commands.ok(name, std::move(args));
  }
  // A root commit at a fixed time, main one commit after it (checked out), and `others` commits
  // of the branch other, all newer. Gives {root, main}.
  std::pair<std::string, std::string> behind(int others) {
    // Both commits go to main in one stream; the second has no "from" line and so follows the
    // first. That is why main~1 names the root commit below.
    repo.git({"fast-import", "--quiet"}, "commit refs/heads/main\ncommitter Ada Author <ada@example.org> 1600000000 +0000\n"
                                         "data 4\nroot\n\n"
                                         "commit refs/heads/main\ncommitter Ada Author <ada@example.org> 1600000001 +0000\n"
                                         "data 4\nmain\n\n");
    const std::string root = line(repo.git({"rev-parse", "main~1"}));
    // The first of these is 99 seconds newer than main's commit, so by date the whole branch sorts
    // ahead of main.
    repo.git({"fast-import", "--quiet"}, commits_stream("other", root, others, 1600000100));
    // fast-import writes objects and refs but touches neither the index nor the working tree; the
    // reset brings both in line with main.
    repo.git({"reset", "-q", "--hard", "main"});
    return {root, line(repo.git({"rev-parse", "main"}))};
  }
};

// One table entry. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct Case {
  const char* name;
  std::function<void(Views&)> run;
};

const Case kCases[] = {
    {"HeadBehindNewerCommitsOfAnotherBranch",
     [](Views& v) {
       // 401 is one more than the 400 rows of the window, so even the oldest commit of the other
       // branch falls outside it, and main and root do too.
       const auto [root, main] = v.behind(401);
       const json graph = v.call("git_graph");
       const auto listed = hashes(graph);
       // The window of every ref is the other branch's 400 newest; HEAD's line follows it.
       ASSERT_EQ(listed.size(), 402u);
       EXPECT_EQ(graph["head"], main);
       // Rows 0 to 399 are the other branch's, so main is at 400 and root at 401, which makes 402
       // in all.
       EXPECT_EQ(listed[400], main);
       EXPECT_EQ(listed[401], root);
       EXPECT_EQ(graph["commits"][400]["refs"], json::array({"main"}));
       EXPECT_EQ(graph["start"], "");
     }},
    {"RefOutsideTheWindowLoadsTheWindowAtIt",
     [](Views& v) {
       const auto [root, main] = v.behind(401);
       // With --reverse the oldest commit is printed first, and a full hash is 40 characters, so
       // the cut keeps just that first line.
       const std::string oldest_other = v.repo.git({"rev-list", "--reverse", "main..other"}).substr(0, 40);
       v.repo.git({"tag", "first-other", oldest_other});
       const auto plain = hashes(v.call("git_graph"));
       // Checks the premise: were this commit already in the plain graph, finding it with a start
       // would prove nothing.
       ASSERT_EQ(std::find(plain.begin(), plain.end(), oldest_other), plain.end());
       const json graph = v.call("git_graph", {{"start", "first-other"}});
       const auto listed = hashes(graph);
       EXPECT_EQ(graph["start"], oldest_other);
       EXPECT_EQ(listed.front(), oldest_other);
       // HEAD keeps its row, older than the start.
       EXPECT_NE(std::find(listed.begin(), listed.end(), main), listed.end());
       // Root can be reached from the start and from HEAD alike, so joining the two lines of
       // history could list it twice. A set as large as the list rules that out.
       std::set<std::string> once(listed.begin(), listed.end());
       EXPECT_EQ(once.size(), listed.size());
       // A start that names nothing, or reads as an option, gives the plain graph.
       EXPECT_EQ(v.call("git_graph", {{"start", "--all"}})["start"], "");
       EXPECT_EQ(v.call("git_graph", {{"start", "no-such-ref"}})["commits"].size(), 402u);
     }},
    {"StagedRename",
     [](Views& v) {
       // Twenty unchanged lines keep the file similar enough, after one line is added, for git to
       // report a rename instead of a deletion and an addition.
       std::string text;
       for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
       v.repo.write("old name.md", text);
       v.repo.commit("start");
       v.repo.git({"mv", "old name.md", "new name.md"});
       v.repo.write("new name.md", text + "one more\n");
       v.repo.git({"add", "new name.md"});
       const json status = v.call("git_status");
       ASSERT_EQ(status["staged"].size(), 1u);
       EXPECT_EQ(status["staged"][0]["origPath"], "old name.md");
       const std::string diff =
           v.call("git_diff_file", {{"path", "new name.md"}, {"staged", true}, {"origPath", "old name.md"}})["diff"];
       EXPECT_NE(diff.find("rename from old name.md\nrename to new name.md\n"), std::string::npos) << diff;
       EXPECT_NE(diff.find("similarity index "), std::string::npos);
       EXPECT_NE(diff.find("+one more\n"), std::string::npos);
       EXPECT_EQ(diff.find("new file mode"), std::string::npos);
       EXPECT_EQ(diff.find("+line 0\n"), std::string::npos);
       // Unstaging both paths takes the whole rename back; the new file stays on disk.
       EXPECT_EQ(v.call("git_unstage", {{"paths", {"new name.md", "old name.md"}}})["ok"], true);
       EXPECT_EQ(v.repo.git({"diff", "--cached", "--name-only"}), "");
       // ls-files reads the index, so the old name is back there although no file of that name is
       // on disk.
       EXPECT_EQ(v.repo.git({"ls-files"}), "old name.md\n");
       EXPECT_TRUE(lexists(v.repo.path() + "/new name.md"));
     }},
    {"Conflicts",
     [](Views& v) {
       v.repo.write("both.md", "base\n");
       v.repo.write("gone.md", "base\n");
       v.repo.commit("base");
       // Both branches leave from the base commit, which lets the merge see each file's change on
       // either side.
       v.repo.git({"switch", "-q", "-c", "theirs"});
       v.repo.write("both.md", "theirs\n");
       v.repo.write("gone.md", "theirs changed it\n");
       v.repo.write("added.md", "theirs\n");
       v.repo.commit("theirs");
       v.repo.git({"switch", "-q", "main"});
       v.repo.write("both.md", "ours\n");
       v.repo.write("added.md", "ours\n");
       // Deleted here and changed on the other branch, which makes a conflict without any clash of
       // lines.
       v.repo.git({"rm", "-q", "gone.md"});
       v.repo.commit("ours");
       run_git_anyway(v.repo.path(), {"merge", "-q", "theirs"});
       std::map<std::string, std::string> letters;
       const json status = v.call("git_status");
       for (const json& f : status["conflicted"])
         letters[f["path"]] = f["index"].get<std::string>() + f["worktree"].get<std::string>();
       // The first letter stands for our side and the second for theirs: AA is added by both, UU
       // changed by both, DU deleted by us and changed by them.
       EXPECT_EQ(letters, (std::map<std::string, std::string>{{"added.md", "AA"}, {"both.md", "UU"}, {"gone.md", "DU"}}));
       // git answers the combined form for a conflicted file.
       const std::string diff = v.call("git_diff_file", {{"path", "both.md"}, {"staged", false}})["diff"];
       EXPECT_NE(diff.find("diff --cc both.md"), std::string::npos) << diff;
       // A combined hunk header has one @ more than there are parents, so two sides give three.
       EXPECT_NE(diff.find("@@@ "), std::string::npos);
     }},
    {"MergeCommitDiffAgainstFirstParent",
     [](Views& v) {
       v.repo.write("a.md", "a\n");
       v.repo.commit("base");
       v.repo.git({"switch", "-q", "-c", "feature"});
       v.repo.write("f1.md", "one\n");
       v.repo.write("f2.md", "two\n");
       v.repo.commit("feature");
       v.repo.git({"switch", "-q", "main"});
       // This commit makes the branches diverge and puts m.md on the first parent, so a diff
       // against that parent must not mention it.
       v.repo.write("m.md", "main\n");
       v.repo.commit("main");
       v.repo.git({"merge", "-q", "--no-ff", "-m", "merge feature", "feature"});
       const std::string merge = line(v.repo.git({"rev-parse", "HEAD"}));
       const json detail = v.call("git_commit_detail", {{"hash", merge}});
       EXPECT_EQ(paths_of(detail["files"]), (std::vector<std::string>{"f1.md", "f2.md"}));
       // git's usual combined form leaves out files that equal one of the parents. Here that is
       // each of them, so such a diff would be empty; the first-parent form shows what the merge
       // brought in.
       const std::string diff = v.call("git_commit_diff", {{"hash", merge}});
       for (const json& f : detail["files"]) {
         const std::string path = f["path"];
         EXPECT_NE(diff.find("diff --git a/" + path + " b/" + path), std::string::npos) << diff;
       }
       EXPECT_EQ(diff.find("m.md"), std::string::npos);
     }},
    {"ModifiedSubmodule",
     [](Views& v) {
       Repo sub;
       sub.write("lib.md", "one\n");
       // The commit that the outer repository will record for the submodule, and the one
       // discarding has to return to.
       const std::string recorded = sub.commit("lib");
       v.repo.write("a.md", "a\n");
       v.repo.commit("start");
       // A local submodule is cloned only where file transport is allowed: in this test.
       v.repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.path(), "lib"});
       v.repo.commit("submodule");
       const std::string inside = v.repo.path() + "/lib";
       testing_support::write_file(inside + "/lib.md", "two\n");
       // Committing inside moves the submodule's HEAD off the recorded commit and leaves its own
       // working tree unmodified.
       run_git(inside, {"commit", "-q", "-am", "moved on"});
       const json status = v.call("git_status");
       ASSERT_EQ(status["unstaged"].size(), 1u);
       EXPECT_EQ(status["unstaged"][0]["path"], "lib");
       // S marks a submodule and C a different commit checked out. The two dots are the places for
       // modified tracked files and for untracked files, neither of which exist yet.
       EXPECT_EQ(status["unstaged"][0]["submodule"], "SC..");
       const json discarded = v.call("git_discard", {{"paths", {"lib"}}});
       EXPECT_EQ(discarded["ok"], true) << discarded;
       EXPECT_EQ(line(run_git(inside, {"rev-parse", "HEAD"})), recorded);
       EXPECT_EQ(v.call("git_status")["unstaged"], json::array());
       // Changes made inside the submodule are its own: git keeps them, and the answer says so.
       testing_support::write_file(inside + "/lib.md", "edited inside\n");
       // HEAD is at the recorded commit again, so the edited file is the one thing left to
       // discard.
       const json kept = v.call("git_discard", {{"paths", {"lib"}}});
       EXPECT_EQ(kept["ok"], false);
       EXPECT_NE(kept["output"].get<std::string>().find("submodule lib still has changes of its own"), std::string::npos) << kept;
       EXPECT_EQ(read_file(inside + "/lib.md"), "edited inside\n");
     }},
    {"UntrackedFolder",
     [](Views& v) {
       v.repo.write("a.md", "a\n");
       v.repo.commit("start");
       v.repo.write("new folder/one.md", "1\n");
       v.repo.write("new folder/deeper/two.md", "2\n");
       // git folds a wholly untracked folder into one entry ending in a slash; its files appear
       // once the folder itself is asked for.
       EXPECT_EQ(paths_of(v.call("git_status")["unstaged"]), (std::vector<std::string>{"new folder/"}));
       const json inside = v.call("git_status", {{"folder", "new folder/"}});
       // The nested file comes first because "deeper" sorts before "one.md".
       EXPECT_EQ(paths_of(inside["unstaged"]), (std::vector<std::string>{"new folder/deeper/two.md", "new folder/one.md"}));
       EXPECT_EQ(inside["branch"], "main");
     }},
    {"SixtyThousandPaths",
     [](Views& v) {
       v.repo.write("a.md", "a\n");
       v.repo.commit("start");
       std::vector<std::string> paths;
       for (int i = 0; i < 60000; ++i) {
         // Dividing by 1000 gives 60 folders of 1000 files, so file 59999 lies in folder 59.
         // Together the paths take some 1.7 MB, more than many systems accept as the arguments of
         // one command.
         paths.push_back("many/folder " + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".md");
         v.repo.write(paths.back(), "x\n");
       }
       // The command bodies themselves: on a loaded machine the runs take longer than the test
       // dispatcher waits for an answer.
       const GitOpResult staged = git_stage_impl(v.repo.path(), paths);
       ASSERT_TRUE(staged.ok) << staged.output;
       EXPECT_EQ(lines(v.repo.git({"diff", "--cached", "--name-only"})).size(), 60000u);
       // Unstaging leaves the files on disk as untracked ones, which the discard below then has to
       // delete.
       EXPECT_TRUE(git_unstage_impl(v.repo.path(), paths).ok);
       EXPECT_EQ(v.repo.git({"diff", "--cached", "--name-only"}), "");
       // More paths than clean takes in one walk: git's untracked files among them removed here.
       const std::vector<std::string> some(paths.end() - 1500, paths.end());
       const GitOpResult discarded = git_discard_impl(v.repo.path(), some);
       // The output may name a great many paths, so a failure message shows its first 500 bytes.
       EXPECT_TRUE(discarded.ok) << discarded.output.substr(0, 500);
       EXPECT_FALSE(lexists(v.repo.path() + "/many/folder 59/file-59999.md"));
       EXPECT_FALSE(lexists(v.repo.path() + "/many/folder 58/file-58500.md"));
       // The last 1500 paths run from 58500 to 59999: half of folder 58 and all of folder 59. File
       // 58499 is the nearest one outside the list and has to survive.
       EXPECT_TRUE(lexists(v.repo.path() + "/many/folder 58/file-58499.md"));
     }},
};

class GitViewsTest : public ::testing::TestWithParam<Case> {};

// A failed ASSERT leaves just the case's lambda, not this body, so anything added after the run
// would still execute.
TEST_P(GitViewsTest, AgreesWithGit) {
  Views views;
  GetParam().run(views);
}

// The name function makes a case selectable by name, as in
// Cases/GitViewsTest.AgreesWithGit/StagedRename, where gtest would otherwise number it.
INSTANTIATE_TEST_SUITE_P(Cases, GitViewsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::git
