// A repository whose configuration and attributes were written by someone else: every reading
// command, through the dispatcher (the bridge calls the same commands), starts none of the
// programs they name. Each hostile setting is first shown to run its program under a plain git
// command, so that a row cannot pass by never having been armed. Changing commands keep the
// user's hooks and filters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "git/commands.hpp"
#include "git/test_repo.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Repo;
using testing::run_git;
using testing_support::CommandDispatcher;
using testing_support::TempDir;
using testing_support::write_file;

// The folder of markers and the programs that leave them: the program "<bin>/<name>" touches
// "<marks>/<name>" and fails.
class Markers {
 public:
  Markers() {
    fs::create_directories(marks());
    fs::create_directories(bin());
  }
  std::string program(const std::string& name) const {
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    const std::string path = bin() + "/" + file;
    write_file(path, "#!/bin/sh\ntouch '" + marks() + "/" + name + "'\nexit 1\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(marks())) names.push_back(entry.path().filename());
    return names;
  }
  void clear() const {
    for (const auto& entry : fs::directory_iterator(marks())) fs::remove(entry.path());
  }

 private:
  std::string marks() const { return dir_.path() + "/marks"; }
  std::string bin() const { return dir_.path() + "/bin"; }
  TempDir dir_;
};

// A new modification time, so that git must read the file to know whether it changed.
void stat_dirty(const std::string& path) {
  static int step = 0;
  fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++step));
}

// The working state every row starts from: main with one commit, the branch feature one ahead
// of it (the base of the review context), a.md changed, b.md changed and staged, c.md new and
// same.md touched with its content unchanged.
void base_state(const Repo& repo) {
  repo.write("a.md", "one\n");
  repo.write("b.md", "two\n");
  repo.write("same.md", "kept\n");
  repo.commit("start");
  repo.git({"switch", "-q", "-c", "feature"});
  repo.write("a.md", "one\nmore\n");
  repo.commit("feature work");
  repo.write("a.md", "one\nmore\nand more\n");
  repo.write("b.md", "two\nstaged\n");
  repo.git({"add", "b.md"});
  repo.write("c.md", "new\n");
}

struct Hostile {
  const char* name;
  // Arms the repository with a setting that names `program`.
  std::function<void(const Repo&, const std::string& program)> arm;
  // A plain git command that runs that program.
  std::vector<std::string> shown_by;
};

const Hostile kHostile[] = {
    {"diff.external",
     [](const Repo& r, const std::string& p) { r.git({"config", "diff.external", p}); },
     {"diff"}},
    {"diff driver command",
     [](const Repo& r, const std::string& p) {
       r.write(".git/info/attributes", "* diff=evil\n");
       r.git({"config", "diff.evil.command", p});
     },
     {"diff", "--cached"}},
    {"textconv",
     [](const Repo& r, const std::string& p) {
       r.write(".gitattributes", "*.md diff=evil\n");
       r.git({"config", "diff.evil.textconv", p});
     },
     {"show", "HEAD"}},
    {"clean filter",
     [](const Repo& r, const std::string& p) {
       r.write(".gitattributes", "*.md filter=evil\n");
       r.git({"config", "filter.evil.clean", p});
       r.git({"config", "filter.evil.smudge", p});
       r.git({"config", "filter.evil.required", "true"});
     },
     {"status"}},
    // A long-running filter, named in the attributes file of core.attributesFile, whose name
    // holds "=" (which "-c name=value" could not carry).
    {"process filter",
     [](const Repo& r, const std::string& p) {
       r.write(".git/more-attributes", "* filter=x=y\n");
       r.git({"config", "core.attributesFile", r.path() + "/.git/more-attributes"});
       r.git({"config", "filter.x=y.process", p});
     },
     {"diff"}},
    {"core.fsmonitor",
     [](const Repo& r, const std::string& p) { r.git({"config", "core.fsmonitor", p}); },
     {"status"}},
    // A diff that finds a file touched but unchanged refreshes the index, which runs this hook.
    {"hooks path",
     [](const Repo& r, const std::string& p) {
       fs::create_directories(r.path() + "/hooks");
       fs::copy_file(p, r.path() + "/hooks/post-index-change");
       r.git({"config", "core.hooksPath", "hooks"});
     },
     {"diff", "--", "same.md"}},
    // A signed commit at HEAD and in the stash's list, with signature checks on in the history.
    {"signature check",
     [](const Repo& r, const std::string& p) {
       std::string tree = r.git({"rev-parse", "HEAD^{tree}"});
       std::string parent = r.git({"rev-parse", "HEAD"});
       tree.pop_back();
       parent.pop_back();
       const std::string body = "tree " + tree + "\nparent " + parent +
                                "\nauthor Ada Author <ada@example.org> 1600000000 +0000\n"
                                "committer Ada Author <ada@example.org> 1600000000 +0000\n"
                                "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAd\n -----END PGP SIGNATURE-----\n"
                                "\nsigned\n";
       std::string signed_commit = r.git({"hash-object", "-t", "commit", "-w", "--stdin"}, body);
       signed_commit.pop_back();
       r.git({"update-ref", "HEAD", signed_commit});
       r.git({"update-ref", "--create-reflog", "-m", "On feature: signed", "refs/stash", signed_commit});
       r.git({"config", "log.showSignature", "true"});
       r.git({"config", "gpg.program", p});
     },
     {"log", "-n", "1"}},
    // A partial clone lacking the first version of a.md: reading it would fetch it over ssh.
    {"lazy fetch",
     [](const Repo& r, const std::string& p) {
       std::string blob = r.git({"rev-parse", "main:a.md"});
       blob.pop_back();
       fs::remove(r.path() + "/.git/objects/" + blob.substr(0, 2) + "/" + blob.substr(2));
       r.git({"config", "core.repositoryformatversion", "1"});
       r.git({"config", "extensions.partialClone", "origin"});
       r.git({"config", "remote.origin.url", "ssh://example.invalid/repo"});
       r.git({"config", "remote.origin.promisor", "true"});
       r.git({"config", "protocol.ssh.allow", "always"});
       r.git({"config", "core.sshCommand", p});
     },
     {"show", "HEAD"}},
    // A submodule whose own configuration has a filter and an external diff, and the
    // superproject asking for submodules' diffs in full.
    {"submodule",
     [](const Repo& r, const std::string& p) {
       const std::string other = r.path() + "/../sub-origin";
       run_git(r.path() + "/..", {"init", "-q", "-b", "main", other});
       write_file(other + "/s.md", "sub\n");
       write_file(other + "/.gitattributes", "*.md filter=evil\n");
       run_git(other, {"add", "-A"});
       run_git(other, {"commit", "-q", "-m", "sub"});
       r.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", other, "sub"});
       r.git({"commit", "-q", "-m", "add sub", "--", ".gitmodules", "sub"});
       write_file(r.path() + "/sub/t.md", "two\n");
       run_git(r.path() + "/sub", {"add", "t.md"});
       run_git(r.path() + "/sub", {"commit", "-q", "-m", "sub two"});
       r.git({"add", "sub"});
       r.git({"commit", "-q", "-m", "bump sub", "--", "sub"});
       run_git(r.path() + "/sub", {"config", "filter.evil.clean", p});
       run_git(r.path() + "/sub", {"config", "diff.external", p});
       r.git({"config", "diff.submodule", "diff"});
       write_file(r.path() + "/sub/s.md", "SUB\n");  // same size: only its content tells
     },
     {"status"}},
};

// One reading command of the dispatcher and its arguments, for a root and the commit at HEAD.
struct Read {
  std::string label;
  std::string name;
  json args;
};

std::vector<Read> every_read(const std::string& root, const std::string& head) {
  auto file = [&](const char* path, bool staged) {
    return json{{"root", root}, {"path", path}, {"staged", staged}};
  };
  return {
      {"status", "git_status", {{"root", root}}},
      {"summary", "git_info", {{"root", root}}},
      {"graph", "git_graph", {{"root", root}}},
      {"tags", "git_tags", {{"root", root}}},
      {"stash list", "git_stash_list", {{"root", root}}},
      {"worktrees", "git_worktree_list", {{"root", root}}},
      {"commit detail", "git_commit_detail", {{"root", root}, {"hash", head}}},
      {"commit diff", "git_commit_diff", {{"root", root}, {"hash", head}}},
      {"worktree diff", "git_diff_file", file("a.md", false)},
      {"worktree diff of a touched file", "git_diff_file", file("same.md", false)},
      {"index diff", "git_diff_file", file("b.md", true)},
      {"untracked diff", "git_diff_file", file("c.md", false)},
      {"commit context", "git_commit_context", {{"root", root}}},
      {"review context", "git_pr_context", {{"root", root}}},
  };
}

TEST(GitUntrustedConfig, ReadsStartNoProgramTheRepositoryNames) {
  CommandDispatcher commands{register_git_commands};
  for (const Hostile& hostile : kHostile) {
    SCOPED_TRACE(hostile.name);
    Repo repo;
    Markers markers;
    base_state(repo);
    const std::string program = markers.program(hostile.name);
    hostile.arm(repo, program);
    std::string head = repo.git({"rev-parse", "HEAD"});
    head.pop_back();

    // Armed: plain git runs the program.
    stat_dirty(repo.path() + "/same.md");
    markers.clear();
    std::vector<std::string> plain = {"git", "-C", repo.path()};
    plain.insert(plain.end(), hostile.shown_by.begin(), hostile.shown_by.end());
    run_process(plain);
    EXPECT_EQ(markers.left(), std::vector<std::string>{hostile.name}) << "not armed";
    markers.clear();

    for (const Read& read : every_read(repo.path(), head)) {
      stat_dirty(repo.path() + "/same.md");
      commands.call(read.name, read.args);
      EXPECT_EQ(markers.left(), std::vector<std::string>{}) << read.label;
      markers.clear();
    }
    // Nothing staged: the commit context reads the working tree's diff and the untracked files.
    // (read-tree, unlike reset, reads no file, so a required filter cannot stop it.)
    run_git(repo.path(), {"read-tree", "HEAD"});
    stat_dirty(repo.path() + "/same.md");
    markers.clear();
    commands.call("git_commit_context", {{"root", repo.path()}});
    EXPECT_EQ(markers.left(), std::vector<std::string>{}) << "commit context of the working tree";
  }
}

TEST(GitUntrustedConfig, ReadsStillSeeTheChanges) {
  // With every filter and conversion off, the answers are git's plain ones.
  CommandDispatcher commands{register_git_commands};
  Repo repo;
  Markers markers;
  base_state(repo);
  repo.write(".gitattributes", "*.md filter=evil diff=evil\n");
  repo.git({"config", "filter.evil.clean", markers.program("clean")});
  repo.git({"config", "diff.evil.textconv", markers.program("textconv")});
  stat_dirty(repo.path() + "/same.md");
  const json status = commands.ok("git_status", {{"root", repo.path()}});
  std::vector<std::string> unstaged;
  for (const json& f : status["unstaged"]) unstaged.push_back(f["path"]);
  EXPECT_EQ(unstaged, (std::vector<std::string>{"a.md", ".gitattributes", "c.md"}));
  EXPECT_EQ(status["staged"][0]["path"], "b.md");
  const json diff = commands.ok("git_diff_file", {{"root", repo.path()}, {"path", "a.md"}, {"staged", false}});
  EXPECT_NE(diff["diff"].get<std::string>().find(" more\n+and more\n"), std::string::npos) << diff;
  EXPECT_EQ(commands.ok("git_diff_file", {{"root", repo.path()}, {"path", "same.md"}, {"staged", false}})["diff"], "");
  EXPECT_EQ(markers.left(), std::vector<std::string>{});
}

TEST(GitUntrustedConfig, WritesKeepTheUserHooksAndFilters) {
  CommandDispatcher commands{register_git_commands};
  Repo repo;
  Markers markers;
  repo.write("a.md", "one\n");
  repo.commit("start");
  fs::copy_file(markers.program("pre-commit"), repo.path() + "/.git/hooks/pre-commit");
  ::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755);
  repo.write(".gitattributes", "*.md filter=upper\n");
  repo.git({"config", "filter.upper.clean", "tr a-z A-Z"});
  repo.write("a.md", "two\n");

  EXPECT_EQ(commands.ok("git_stage", {{"root", repo.path()}, {"paths", json::array()}})["ok"], true);
  EXPECT_EQ(repo.git({"show", ":a.md"}), "TWO\n");
  // The hook refuses the commit (it exits 1), and git says so.
  const json refused = commands.ok("git_commit", {{"root", repo.path()}, {"message", "two"}, {"amend", false}});
  EXPECT_EQ(refused["ok"], false) << refused;
  EXPECT_EQ(markers.left(), std::vector<std::string>{"pre-commit"});
}

}  // namespace
}  // namespace orvane::git
