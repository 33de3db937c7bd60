// The changing commands through the dispatcher on real repositories: stashes, staging and
// discarding (checked on disk), commits, branches, and push, pull and fetch against a local bare
// repository as `origin`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "git/changes.hpp"
#include "git/commands.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

using nlohmann::json;
using testing::Repo;
using testing_support::CommandDispatcher;
using testing_support::lexists;
using testing_support::read_file;
using testing_support::write_file;

// Builds a whole answer to compare with. The refusals are checked this way because their text is
// the program's own; for git's texts the tests look at `ok` or search for a part.
const auto op = testing::op_result;

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class GitChangesTest : public ::testing::Test {
 protected:
  // `root` is written last and so wins over one in `more`. `commands.ok` is about the command
  // having answered, not about git's success: a run that git refuses also comes back here, with
  // `ok` false in the answer.
  json run(std::string_view name, const std::string& root, json more = json::object()) {
    more["root"] = root;
    return commands.ok(name, std::move(more));
  }
  // An empty vector is sent as an empty array, which the path commands read as the whole
  // workspace, not as nothing to do.
  json paths_op(std::string_view name, const std::string& root, std::vector<std::string> paths) {
    return run(name, root, {{"paths", paths}});
  }
  // The index's entries, one per line, as git lists them from the top folder.
  std::string index(const Repo& repo) { return repo.git({"ls-files"}); }
  std::string staged_names(const Repo& repo) { return repo.git({"diff", "--cached", "--name-only"}); }

  CommandDispatcher commands{register_git_commands};
};

TEST_F(GitChangesTest, StashPushListApplyPopAndDrop) {
  Repo repo;
  repo.write("note.md", "one\n");
  repo.commit("start");
  EXPECT_EQ(run("git_stash_list", repo.path()), json::array());

  repo.write("note.md", "two\n");
  repo.write("new.md", "untracked\n");
  // A message of blanks counts as none: git then words the entry itself, as the "WIP on main: "
  // check below shows.
  ASSERT_EQ(run("git_stash_push", repo.path(), {{"message", "   "}})["ok"], true);
  // Untracked files go with the stash.
  EXPECT_FALSE(lexists(repo.path() + "/new.md"));
  // The first push put note.md back to "one", so the second stash needs a new change to hold.
  repo.write("note.md", "three\n");
  ASSERT_EQ(run("git_stash_push", repo.path(), {{"message", "  keep this  "}})["ok"], true);

  // git lists the newest stash first: "keep this" is number 0 and the earlier entry has moved from
  // 0 to 1.
  const json list = run("git_stash_list", repo.path());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["ref"], "stash@{0}");
  EXPECT_EQ(list[0]["message"], "On main: keep this");
  EXPECT_EQ(list[0]["hash"], trimmed(repo.git({"rev-parse", "stash@{0}"})));
  EXPECT_TRUE(list[1]["message"].get<std::string>().starts_with("WIP on main: ")) << list[1];

  // Apply leaves the entry in the list, so the same reference still names it for the drop.
  // Dropping number 1 does not renumber number 0, which the pop below relies on.
  EXPECT_EQ(run("git_stash_apply", repo.path(), {{"stashRef", "stash@{1}"}})["ok"], true);
  EXPECT_EQ(read_file(repo.path() + "/new.md"), "untracked\n");
  EXPECT_EQ(run("git_stash_drop", repo.path(), {{"stashRef", "stash@{1}"}})["ok"], true);
  EXPECT_EQ(run("git_stash_list", repo.path()).size(), 1u);

  // A pop that meets a conflict: not ok, git's words shown, the stash kept.
  repo.git({"checkout", "-q", "--", "note.md"});
  repo.git({"clean", "-qfd"});
  // Three versions of one line: the stash goes from "one" to "three" while HEAD now says
  // "committed meanwhile", which git cannot merge.
  repo.write("note.md", "committed meanwhile\n");
  repo.commit("meanwhile");
  const json pop = run("git_stash_pop", repo.path(), {{"stashRef", "stash@{0}"}});
  EXPECT_EQ(pop["ok"], false);
  EXPECT_NE(pop["output"].get<std::string>().find("CONFLICT"), std::string::npos) << pop;
  EXPECT_EQ(run("git_stash_list", repo.path()).size(), 1u);

  // A well-formed reference to no stash: git's complaint.
  const json missing = run("git_stash_drop", repo.path(), {{"stashRef", "stash@{12}"}});
  EXPECT_EQ(missing["ok"], false);
  EXPECT_FALSE(missing["output"].get<std::string>().empty());
}

TEST_F(GitChangesTest, StashRefsOfAnyOtherFormAreRefusedWithoutGit) {
  EXPECT_TRUE(valid_stash_ref("stash@{0}"));
  EXPECT_TRUE(valid_stash_ref("stash@{12}"));
  // Not even a folder: a refusal never reaches git.
  const std::string nowhere = "/nonexistent/folder";
  // `quoted` is the reference as the message shows it: the line break in the last row comes back
  // as a backslash and an n, while the non-ASCII digit U+0661 stays as it is. That digit would
  // pass a check that takes any Unicode digit, and the last row one that overlooks a final line
  // break.
  const struct {
    std::string ref, quoted;
  } refused[] = {
      {"stash@{}", "\"stash@{}\""},     {"stash@{-1}", "\"stash@{-1}\""},   {"stash@{1}x", "\"stash@{1}x\""},
      {"stash@{ 1}", "\"stash@{ 1}\""}, {"refs/stash", "\"refs/stash\""},   {"", "\"\""},
      {"stash@{\u0661}", "\"stash@{\u0661}\""}, {"stash@{1}\n", "\"stash@{1}\\n\""},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(valid_stash_ref(c.ref)) << c.ref;
    for (const char* verb : {"git_stash_apply", "git_stash_pop", "git_stash_drop"}) {
      EXPECT_EQ(run(verb, nowhere, {{"stashRef", c.ref}}), op(false, "invalid stash ref: " + c.quoted)) << c.ref;
    }
  }
  // An argument of the wrong type is an error of the call, not an answer with `ok` false: null is
  // not taken for an empty reference, nor a lone string for a list of one path.
  EXPECT_TRUE(commands.error("git_stash_apply", {{"root", nowhere}, {"stashRef", nullptr}}).starts_with("invalid args `stashRef`"));
  EXPECT_TRUE(commands.error("git_stage", {{"root", nowhere}, {"paths", "a.md"}}).starts_with("invalid args `paths`"));
}

TEST_F(GitChangesTest, UnstageBeforeAndAfterTheFirstCommit) {
  Repo repo;
  repo.write("a.md", "a\n");
  // A name that starts with a dash would be read as an option if it reached git ahead of "--".
  repo.write("-dash.md", "dash\n");
  EXPECT_EQ(paths_op("git_stage", repo.path(), {"a.md", "-dash.md"})["ok"], true);
  EXPECT_EQ(index(repo), "-dash.md\na.md\n");
  // No commit yet: taken out of the index, left on disk.
  EXPECT_EQ(paths_op("git_unstage", repo.path(), {"a.md"})["ok"], true);
  EXPECT_EQ(index(repo), "-dash.md\n");
  EXPECT_EQ(read_file(repo.path() + "/a.md"), "a\n");

  repo.commit("first");
  repo.write("a.md", "changed\n");
  EXPECT_EQ(paths_op("git_stage", repo.path(), {})["ok"], true);
  EXPECT_EQ(staged_names(repo), "a.md\n");
  EXPECT_EQ(paths_op("git_unstage", repo.path(), {"a.md"})["ok"], true);
  // Once there is a commit, unstaging has to put back the committed entry. Were the entry removed,
  // as before the first commit, a.md would be listed here as a staged deletion.
  EXPECT_EQ(staged_names(repo), "");
  EXPECT_EQ(read_file(repo.path() + "/a.md"), "changed\n");

  // The empty list stages deletions too, and unstages everything.
  ::unlink((repo.path() + "/-dash.md").c_str());
  EXPECT_EQ(paths_op("git_stage", repo.path(), {})["ok"], true);
  EXPECT_EQ(staged_names(repo), "-dash.md\na.md\n");
  EXPECT_EQ(paths_op("git_unstage", repo.path(), {})["ok"], true);
  EXPECT_EQ(staged_names(repo), "");
}

// Each case starts from the same repository: two committed files, an ignored one, and the
// changes the case discards.
TEST_F(GitChangesTest, DiscardTableOnDisk) {
  // `tracked_back` also stands for the deleted gone.md, which a discard has to bring back.
  // `fresh/` with its slash names a whole untracked folder. The empty list must do both halves at
  // once.
  const struct {
    const char* name;
    std::vector<std::string> paths;
    bool tracked_back;    // tracked.md holds its committed text again
    bool untracked_gone;  // new.md and the folder fresh/ are deleted
  } cases[] = {
      {"untracked only", {"new.md", "fresh/"}, false, true},
      {"tracked only", {"tracked.md", "gone.md"}, true, false},
      {"mixed", {"tracked.md", "new.md", "gone.md", "fresh/"}, true, true},
      {"empty list", {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.write("tracked.md", "committed\n");
    repo.write("gone.md", "committed\n");
    repo.write(".gitignore", "*.log\n");
    repo.commit("start");
    repo.write("tracked.md", "changed\n");
    ::unlink((repo.path() + "/gone.md").c_str());
    repo.write("new.md", "new\n");
    repo.write("fresh/inner.md", "new\n");
    // Ignored through the committed rule *.log. It has to outlive the empty list too, so deleting
    // untracked files must not extend to ignored ones.
    repo.write("kept.log", "ignored\n");

    const json answer = paths_op("git_discard", repo.path(), c.paths);
    EXPECT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(read_file(repo.path() + "/tracked.md"), c.tracked_back ? "committed\n" : "changed\n");
    EXPECT_EQ(lexists(repo.path() + "/gone.md"), c.tracked_back);
    EXPECT_EQ(lexists(repo.path() + "/new.md"), !c.untracked_gone);
    EXPECT_EQ(lexists(repo.path() + "/fresh/inner.md"), !c.untracked_gone);
    EXPECT_TRUE(lexists(repo.path() + "/kept.log"));
  }
}

TEST_F(GitChangesTest, DiscardReadsNoMessageTextUnderATranslatedGit) {
  Repo repo;
  repo.write("tracked.md", "committed\n");
  repo.commit("start");
  repo.write("new.md", "new\n");
  // In German git words its refusals differently; no refusal is read, an untracked path alone is
  // one clean run.
  ::setenv("LANGUAGE", "de", 1);
  // LANGUAGE is set for the whole process, so it is taken away again straight after this one call;
  // later tests must not run with it.
  const json answer = paths_op("git_discard", repo.path(), {"new.md"});
  ::unsetenv("LANGUAGE");
  EXPECT_EQ(answer["ok"], true) << answer;
  EXPECT_FALSE(lexists(repo.path() + "/new.md"));
  // A failed run is not ok, whatever the others did.
  EXPECT_EQ(paths_op("git_discard", "/nonexistent/folder", {"a.md"})["ok"], false);
}

TEST_F(GitChangesTest, PathsAreLiteralNeverPatterns) {
  Repo repo;
  // Read as a pattern, a[1].md matches a1.md, because [1] stands for the character 1. Both files
  // get changes, so a command that took the name for a pattern would show in the file it was not
  // given.
  repo.write("a[1].md", "bracket\n");
  repo.write("a1.md", "plain\n");
  repo.write("*.md", "star\n");
  repo.commit("start");
  repo.write("a[1].md", "bracket changed\n");
  repo.write("a1.md", "plain changed\n");

  EXPECT_EQ(paths_op("git_stage", repo.path(), {"a[1].md"})["ok"], true);
  EXPECT_EQ(staged_names(repo), "a[1].md\n");
  EXPECT_EQ(paths_op("git_unstage", repo.path(), {"a[1].md"})["ok"], true);
  EXPECT_EQ(staged_names(repo), "");
  EXPECT_EQ(paths_op("git_discard", repo.path(), {"a[1].md"})["ok"], true);
  EXPECT_EQ(read_file(repo.path() + "/a[1].md"), "bracket\n");
  EXPECT_EQ(read_file(repo.path() + "/a1.md"), "plain changed\n");
  // "*.md" names one file, not every note.
  repo.write("b.md", "untracked\n");
  // The file *.md has no change of its own, so discarding it does nothing. As a pattern it would
  // also restore a1.md, which is still changed.
  EXPECT_EQ(paths_op("git_discard", repo.path(), {"*.md"})["ok"], true);
  EXPECT_TRUE(lexists(repo.path() + "/b.md"));
  EXPECT_EQ(read_file(repo.path() + "/a1.md"), "plain changed\n");
}

// The workspace is a folder inside the repository: the status's paths are relative to the top,
// the empty list to the workspace.
TEST_F(GitChangesTest, WorkspaceInASubfolder) {
  Repo repo;
  repo.write("notes/a.md", "a\n");
  repo.write("outside.md", "outside\n");
  repo.commit("start");
  const std::string root = repo.path() + "/notes";
  repo.write("notes/a.md", "changed\n");
  repo.write("notes/new.md", "new\n");
  repo.write("outside.md", "outside changed\n");
  repo.write("stray.md", "untracked outside\n");

  const json status = run("git_status", root);
  // Even when asked from notes/, the status names the file from the top folder. The commands below
  // get their paths in that form; taken from `root`, "notes/a.md" would mean notes/notes/a.md.
  EXPECT_EQ(status["unstaged"][0]["path"], "notes/a.md");
  EXPECT_EQ(paths_op("git_stage", root, {"notes/a.md", "notes/new.md"})["ok"], true);
  EXPECT_EQ(staged_names(repo), "notes/a.md\nnotes/new.md\n");
  EXPECT_EQ(paths_op("git_unstage", root, {"notes/a.md", "notes/new.md"})["ok"], true);
  EXPECT_EQ(staged_names(repo), "");
  EXPECT_EQ(paths_op("git_discard", root, {"notes/a.md"})["ok"], true);
  EXPECT_EQ(read_file(root + "/a.md"), "a\n");

  repo.write("notes/a.md", "changed again\n");
  EXPECT_EQ(paths_op("git_discard", root, {})["ok"], true);
  EXPECT_EQ(read_file(root + "/a.md"), "a\n");
  EXPECT_FALSE(lexists(root + "/new.md"));
  // Nothing above the workspace was touched.
  EXPECT_EQ(read_file(repo.path() + "/outside.md"), "outside changed\n");
  EXPECT_TRUE(lexists(repo.path() + "/stray.md"));
}

TEST_F(GitChangesTest, CommitsBlankAndAmend) {
  Repo repo;
  repo.write("a.md", "a\n");
  EXPECT_EQ(run("git_commit", repo.path(), {{"message", " \n\t "}, {"amend", false}}), op(false, "commit message is empty"));
  repo.git({"add", "a.md"});
  const json made = run("git_commit", repo.path(), {{"message", "  Leading spaces kept"}, {"amend", false}});
  EXPECT_EQ(made["ok"], true) << made;
  // The test for blankness does not trim what is handed on: the two leading spaces reach the
  // subject.
  EXPECT_EQ(repo.git({"log", "-1", "--pretty=%s"}), "  Leading spaces kept\n");
  // "HEAD:" names the commit's tree, not the commit. An amend gives a new commit hash, so the tree
  // is what can be compared to show that the content stayed.
  const std::string before = repo.git({"rev-parse", "HEAD:"});
  EXPECT_EQ(run("git_commit", repo.path(), {{"message", "Reworded"}, {"amend", true}})["ok"], true);
  EXPECT_EQ(repo.git({"log", "--pretty=%s"}), "Reworded\n");
  EXPECT_EQ(repo.git({"rev-parse", "HEAD:"}), before);
  // Nothing staged and no amend: git's own refusal.
  EXPECT_EQ(run("git_commit", repo.path(), {{"message", "again"}, {"amend", false}})["ok"], false);
}

TEST_F(GitChangesTest, BranchesSwitchAndCreateWithNamesChecked) {
  Repo repo;
  repo.commit("start");
  // Passed on unchecked, "-b" would be an option to git checkout. The refusal shows the name
  // quoted and escaped, which the name with a tab below makes visible.
  EXPECT_EQ(run("git_checkout", repo.path(), {{"branch", "-b"}}), op(false, "invalid name: \"-b\""));
  EXPECT_EQ(run("git_create_branch", repo.path(), {{"name", ""}}), op(false, "invalid name: \"\""));
  EXPECT_EQ(run("git_create_branch", repo.path(), {{"name", "-x\t"}}), op(false, "invalid name: \"-x\\t\""));
  EXPECT_EQ(run("git_create_branch", repo.path(), {{"name", "feature/x"}})["ok"], true);
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "feature/x\n");
  EXPECT_EQ(run("git_checkout", repo.path(), {{"branch", "main"}})["ok"], true);
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "main\n");
  EXPECT_EQ(run("git_checkout", repo.path(), {{"branch", "no such branch"}})["ok"], false);
}

TEST_F(GitChangesTest, PushPullFetchAndInitAgainstALocalOrigin) {
  Repo seed;
  seed.commit("start");
  const std::string origin = seed.beside("origin.git");
  const std::string work = seed.beside("work");
  // `-b main` sets the HEAD of the bare repository, so the clone made later checks out main
  // whatever default branch the machine has configured.
  testing::run_git(seed.path(), {"init", "-q", "--bare", "-b", "main", origin});
  seed.git({"remote", "add", "origin", origin});

  // The first push sets the upstream...
  const json first = run("git_push", seed.path());
  EXPECT_EQ(first["ok"], true) << first;
  EXPECT_EQ(seed.git({"rev-parse", "--abbrev-ref", "@{u}"}), "origin/main\n");
  // ...the second is plain: it follows the upstream even once the remote is no longer "origin".
  seed.git({"remote", "rename", "origin", "upstream"});
  seed.commit("second");
  // No remote is called origin at this moment, so a push that named origin each time would fail
  // here; the branch's upstream has become upstream/main.
  EXPECT_EQ(run("git_push", seed.path())["ok"], true);
  EXPECT_EQ(testing::run_git(origin, {"log", "-1", "--pretty=%s"}), "second\n");
  seed.git({"remote", "rename", "upstream", "origin"});

  // Fetch prunes a branch gone from the remote; pull brings a commit made elsewhere.
  testing::run_git(seed.path(), {"clone", "-q", origin, work});
  testing::run_git(origin, {"branch", "gone", "main"});
  EXPECT_EQ(run("git_fetch", work)["ok"], true);
  EXPECT_EQ(testing::run_git(work, {"branch", "-r", "--list", "origin/gone"}), "  origin/gone\n");
  testing::run_git(origin, {"branch", "-D", "gone"});
  seed.commit("third");
  EXPECT_EQ(run("git_push", seed.path())["ok"], true);
  EXPECT_EQ(run("git_fetch", work)["ok"], true);
  EXPECT_EQ(testing::run_git(work, {"branch", "-r", "--list", "origin/gone"}), "");
  // The fetch has already brought "third" to origin/main; what is left for the pull is to move the
  // local branch. `work` has no commits of its own, so that is a fast-forward.
  EXPECT_EQ(run("git_pull", work)["ok"], true);
  EXPECT_EQ(testing::run_git(work, {"log", "-1", "--pretty=%s"}), "third\n");

  // A push the remote's hook rejects: not ok, with the hook's words.
  write_file(origin + "/hooks/pre-receive", "#!/bin/sh\necho 'pushes are closed today' >&2\nexit 1\n");
  ::chmod((origin + "/hooks/pre-receive").c_str(), 0755);
  seed.commit("fourth");
  // The hook's exit status 1 refuses the push, and git passes what the hook wrote to stderr back
  // to the pusher, so its words can be looked for in the output.
  const json rejected = run("git_push", seed.path());
  EXPECT_EQ(rejected["ok"], false);
  EXPECT_NE(rejected["output"].get<std::string>().find("pushes are closed today"), std::string::npos) << rejected;

  // No remote called origin.
  Repo lonely;
  lonely.commit("alone");
  // With no upstream the push falls back to origin, and git's complaint names the remote it could
  // not find.
  const json nowhere = run("git_push", lonely.path());
  EXPECT_EQ(nowhere["ok"], false);
  EXPECT_NE(nowhere["output"].get<std::string>().find("origin"), std::string::npos) << nowhere;

  testing_support::TempDir plain;
  EXPECT_EQ(run("git_init", plain.path())["ok"], true);
  EXPECT_TRUE(lexists(plain.path() + "/.git/HEAD"));
  EXPECT_EQ(run("git_pull", plain.path() + "/missing")["ok"], false);
}

}  // namespace
}  // namespace orvane::git
