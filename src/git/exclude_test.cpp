// git_exclude_set on real repositories: the application's block in info/exclude keeps its paths
// out of git status and git_info, follows the current set and leaves the user's lines alone.
#include <gtest/gtest.h>

#include <filesystem>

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

class GitExcludeTest : public ::testing::Test {
 protected:
  json set(const std::string& root, std::vector<std::string> paths) {
    return commands.ok("git_exclude_set", {{"root", root}, {"owner", "skills"}, {"paths", paths}});
  }
  CommandDispatcher commands{register_git_commands};
};

TEST_F(GitExcludeTest, SkillFoldersOfALinkedFolderLeaveTheRepositoryClean) {
  Repo repo;
  repo.write("src/main.c", "int main;\n");
  repo.commit("first");
  repo.write(".git/info/exclude", "# the user's own\n*.log\n");
  const std::string folder = repo.path() + "/src";
  repo.write("src/.claude/skills/meeting-notes-12345678/SKILL.md", "x\n");
  repo.write("src/.codex/skills/meeting-notes-12345678/SKILL.md", "x\n");

  EXPECT_EQ(set(folder, {".claude/skills/meeting-notes-12345678/", ".codex/skills/meeting-notes-12345678/"}),
            (json{{"isRepo", true}, {"changed", true}}));
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(commands.ok("git_info", {{"root", folder}})["dirty"], false);
  // the same set again writes nothing
  EXPECT_EQ(set(folder, {".claude/skills/meeting-notes-12345678/", ".codex/skills/meeting-notes-12345678/"})["changed"], false);

  // a rename: the old folder is no longer ignored, the new one is; the user's lines stay
  repo.write("src/.claude/skills/meeting-summary-12345678/SKILL.md", "x\n");
  set(folder, {".claude/skills/meeting-summary-12345678/", ".codex/skills/meeting-notes-12345678/"});
  EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), "?? src/.claude/skills/meeting-notes-12345678/SKILL.md\n");
  const std::string exclude = testing_support::read_file(repo.path() + "/.git/info/exclude");
  EXPECT_TRUE(exclude.starts_with("# the user's own\n*.log\n"));
  EXPECT_NE(exclude.find("/src/.claude/skills/meeting-summary-12345678/\n"), std::string::npos);

  // no paths removes the block, and only it
  set(folder, {});
  EXPECT_EQ(testing_support::read_file(repo.path() + "/.git/info/exclude"), "# the user's own\n*.log\n");
}

TEST_F(GitExcludeTest, OutsideARepositoryNothingIsWrittenAndBadInputIsRefused) {
  testing_support::TempDir plain;
  EXPECT_EQ(set(plain.path(), {".claude/skills/a-12345678/"}), (json{{"isRepo", false}, {"changed", false}}));
  EXPECT_FALSE(std::filesystem::exists(plain.path() + "/.git"));
  Repo repo;
  for (const char* bad : {"../x", "/abs", "a\nb", "!neg", "*", ""}) {
    EXPECT_NE(commands.error("git_exclude_set", {{"root", repo.path()}, {"owner", "skills"}, {"paths", json::array({bad})}}), "") << bad;
  }
  EXPECT_NE(commands.error("git_exclude_set", {{"root", repo.path()}, {"owner", "Bad Owner"}, {"paths", json::array()}}), "");
}

}  // namespace
}  // namespace orvane::git
