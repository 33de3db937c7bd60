/*
 * Runs the listing commands against a root that is being watched and compares their answers with
 * walks made at that moment by calling the list functions directly. The first test changes one
 * tree step by step and checks after each step, so an entry left stale by one change would also
 * show in later checks. The other two ask for the root through a symbolic link, and put a new
 * folder in the root's place while the old one is watched.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "workspace/listing.hpp"
#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

namespace fs = std::filesystem;

class ListingCacheTest : public WorkspaceTest {
 protected:
  // Every answer of the four commands, in both forms, against a walk made now; the listing is
  // asked for at once after the change, with no pause for the watcher.
  void expect_fresh(const std::string& step) {
    // Comparing text makes the order of the entries count; the replace handler keeps dump from
    // throwing on a string that is not UTF-8.
    const auto text = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
    const std::vector<std::pair<std::string, std::string>> walked = {
        {"workspace_list_notes", text(workspace::notes_json(workspace::list_notes(root, false), false))},
        {"workspace_list_files", text(workspace::files_json(workspace::list_files(root)))},
        {"workspace_list_folders", text(workspace::folders_json(workspace::list_folders(root)))},
        {"workspace_scan", text(workspace::notes_json(workspace::list_notes(root, true), true))},
    };
    for (const auto& [command, expected] : walked) {
      EXPECT_EQ(text(ok(command, json{{"root", root}})), expected) << step << ": " << command;
      EXPECT_EQ(commands.streamed(command, json{{"root", root}}), expected) << step << " (streamed): " << command;
    }
  }
};

TEST_F(ListingCacheTest, EveryListingOfAWatchedRootIsAFreshWalk) {
  for (int d = 0; d < 4; ++d)
    for (int n = 0; n < 5; ++n) write_file(at("d" + std::to_string(d) + "/n" + std::to_string(n) + ".md"), "x");
  write_file(at("d0/img.png"), "png");
  write_file(at("target.md"), "target");
  ::symlink("target.md", at("link.md").c_str());
  // The tree exists before the watch begins, so the first check covers entries for which no change
  // was ever reported.
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  expect_fresh("watched");

  // The steps share one tree and must run in this order: fresh.md is made and later deleted, d3
  // goes out and returns as back, and d0/renamed.md is overwritten near the end.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"a note written", [&] { write_file(at("d1/n2.md"), "changed text"); }},
      {"a note created", [&] { write_file(at("fresh.md"), "new"); }},
      {"a time set", [&] { set_mtime(at("d2/n1.md"), 1900000000, 5000000); }},
      {"equal times",
       [&] {
         // With one time on all twenty notes, their order in the answer rests on the walk order
         // alone.
         for (int d = 0; d < 4; ++d)
           for (int n = 0; n < 5; ++n)
             set_mtime(at("d" + std::to_string(d) + "/n" + std::to_string(n) + ".md"), 1700000000);
       }},
      {"a note renamed", [&] { fs::rename(at("d0/n0.md"), at("d0/renamed.md")); }},
      {"a note moved to another folder", [&] { fs::rename(at("d0/n1.md"), at("d3/moved.md")); }},
      {"a deep folder made", [&] { write_file(at("deep/a/b/c/leaf.md"), "leaf"); }},
      {"a folder renamed", [&] { fs::rename(at("deep/a"), at("deep/z")); }},
      {"a folder moved into another", [&] { fs::rename(at("d2"), at("d1/d2")); }},
      {"a folder moved out of the root", [&] { fs::rename(at("d3"), tmp.path() + "/outside"); }},
      {"a folder moved in from outside", [&] { fs::rename(tmp.path() + "/outside", at("back")); }},
      {"a note deleted", [&] { fs::remove(at("fresh.md")); }},
      {"a folder tree deleted", [&] { fs::remove_all(at("deep")); }},
      {"a cache marker made", [&] { write_file(at("d1/CACHEDIR.TAG"), ""); }},
      {"the cache marker removed", [&] { fs::remove(at("d1/CACHEDIR.TAG")); }},
      {"an ignored folder filled", [&] { write_file(at("node_modules/pkg/x.md"), "x"); }},
      {"a link's target changed", [&] { write_file(at("target.md"), "the target, longer now"); }},
      {"a file replaced by a folder",
       [&] {
         // The name stays while its kind changes, so the old file entry must go and a folder with
         // a note inside must take its place.
         fs::remove(at("d0/img.png"));
         write_file(at("d0/img.png/inner.md"), "inner");
       }},
      {"a placeholder and a sidecar",
       [&] {
         write_file(at("d0/.cloud.md.icloud"), "");
         write_file(at("d0/.renamed.md.orv.json"), "{}");
       }},
      {"a burst of files in a new folder",
       [&] {
         // The folder is new as well, so files can land in it before a watcher has taken it up.
         // Odd numbers become 150 notes, even ones 150 other files.
         for (int i = 0; i < 300; ++i) write_file(at("burst/f" + std::to_string(i) + (i % 2 ? ".md" : ".txt")), "b");
       }},
      {"a large folder grows",
       [&] {
         for (int i = 0; i < 2500; ++i) write_file(at("burst/g" + std::to_string(i) + ".md"), "g");
       }},
      {"written through a temporary file and a rename",
       [&] {
         // The rename lands on a note that is already listed: the entry must take the new file's
         // time, and the temporary name must be gone.
         write_file(at("d0/next.tmp-write"), "next");
         fs::rename(at("d0/next.tmp-write"), at("d0/renamed.md"));
       }},
      {"everything removed",
       [&] {
         // The root itself stays, so the watched folder is still there and the right answer is an
         // empty listing.
         for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
       }},
  };
  for (const auto& [step, change] : steps) {
    change();
    expect_fresh(step);
  }
}

TEST_F(ListingCacheTest, TwoFormsOfTheRootShareTheAnswer) {
  write_file(at("a/n.md"), "n");
  ::symlink(root.c_str(), (tmp.path() + "/via").c_str());
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  const json first = ok("workspace_list_notes", json{{"root", tmp.path() + "/via"}});
  write_file(at("a/m.md"), "m");
  // Asked under another form of the same folder, the listing still sees the change at once.
  EXPECT_EQ(ok("workspace_list_notes", json{{"root", tmp.path() + "/via/"}}).size(), first.size() + 1);
  EXPECT_EQ(ok("workspace_list_notes", json{{"root", root}}),
            workspace::notes_json(workspace::list_notes(root, false), false));
}

TEST_F(ListingCacheTest, AReplacedRootIsWalked) {
  write_file(at("old.md"), "o");
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  EXPECT_EQ(ok("workspace_list_notes", json{{"root", root}}).size(), 1u);
  // The watched folder lives on under its new name, while write_file makes a second folder at the
  // old path. It gets two notes against the old one's single note, so the count tells which folder
  // was read.
  fs::rename(root, tmp.path() + "/gone");
  write_file(at("new.md"), "n");
  write_file(at("other.md"), "n");
  // The watcher still sees the folder it began with; the answer is that of the new one.
  EXPECT_EQ(ok("workspace_list_notes", json{{"root", root}}).size(), 2u);
  EXPECT_EQ(error("workspace_list_notes", json{{"root", tmp.path() + "/missing"}}),
            "workspace root is not a directory: " + tmp.path() + "/missing");
}

}  // namespace
