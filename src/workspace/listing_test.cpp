/*
 * Checks what the listing commands answer for trees built in a temporary folder: which names count
 * as notes, files or folders, in what order they come, and with what times, sizes and texts. One
 * fixture of special names serves the rule tests and the streaming test. The order tests build
 * larger trees and find the expected order with their own readdir walk, which also sets the times,
 * so it has to run before the commands are asked. The streamed form of a command is held to the
 * exact text of its value form.
 */
#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "workspace/listing.hpp"
#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

class ListingTest : public WorkspaceTest {
 protected:
  // Takes both shapes of answer: folders come as plain strings, notes and files as objects with a
  // relPath.
  std::vector<std::string> rel_paths(const json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.is_string() ? e.get<std::string>() : e["relPath"].get<std::string>());
    return out;
  }
  // For tests that care which paths are listed and not in what order, since the fixture's order
  // depends on write times and on the file system.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  // A small workspace holding one case of each walk rule.
  void make_fixture() {
    for (const char* rel : {"a.md",
                            "sub/b.md",
                            "~$report.md",
                            "x.md",
                            "Note.MD",
                            ".hidden.md",
                            "sub/.b.md.orv.json",
                            "img.png",
                            ".gitignore",
                            "~$report.docx",
                            ".DS_Store",
                            "Thumbs.db",
                            "desktop.ini",
                            ".~lock.doc.odt#",
                            "back\\slash.txt",
                            "data.bin",
                            ".md",
                            "a/node_modules/x.md",
                            "a/node_modules/pkg/y.js",
                            "a/.orvane/settings.json",
                            ".git/config",
                            ".git/n.md",
                            ".github/workflow.yml",
                            "cache/CACHEDIR.TAG",
                            "cache/y.md",
                            "cache/inner/z.txt",
                            "linkcache/w.md",
                            "ideas/.Plan.md.icloud",
                            ".x.md.icloud",
                            ".photo.png.icloud",
                            ".icloud"}) {
      // Each text names its own path, so a test can work out the expected text and size from
      // relPath alone.
      write_file(at(rel), std::string("text of ") + rel);
    }
    ::symlink("../cache/CACHEDIR.TAG", at("linkcache/CACHEDIR.TAG").c_str());
    ::symlink("a.md", at("link.md").c_str());
    ::symlink("sub", at("linkdir").c_str());
    ::symlink("nowhere.md", at("broken.md").c_str());
  }
};

TEST_F(ListingTest, NotesFollowTheNoteRules) {
  make_fixture();
  json notes = ok("workspace_list_notes", json{{"root", root}});
  // x.md appears twice, once for the file and once for the placeholder .x.md.icloud. A link to a
  // file is listed, while a broken link is not and a linked folder is not entered. Note.MD is
  // missing because the extension is matched with its case.
  EXPECT_EQ(sorted(rel_paths(notes)),
            (std::vector<std::string>{"a.md", "ideas/Plan.md", "link.md", "sub/b.md", "x.md", "x.md", "~$report.md"}));
  for (const auto& n : notes) {
    if (n["relPath"] == "ideas/Plan.md") {
      // The time is copied from the answer because the fixture does not set it; comparing the
      // whole object still fixes the other three fields and rules out extra ones.
      EXPECT_EQ(
          n,
          (json{
              {"relPath", "ideas/Plan.md"}, {"name", "Plan"}, {"modifiedMs", n["modifiedMs"]}, {"downloaded", false}}));
    }
    if (n["relPath"] == "sub/b.md") {
      EXPECT_EQ(n["name"], "b");
    }
    // Four fields and no more: the plain listing must not carry a text.
    EXPECT_EQ(n.size(), 4u);
  }
  json scan = ok("workspace_scan", json{{"root", root}});
  ASSERT_EQ(scan.size(), notes.size());
  for (const auto& n : scan) {
    std::string rel = n["relPath"];
    if (!n["downloaded"].get<bool>()) {
      EXPECT_EQ(n["text"], "") << rel;  // a placeholder has no text
    } else if (rel == "link.md") {
      // The text is read through the link, so it names the target and not the link.
      EXPECT_EQ(n["text"], "text of a.md");
    } else {
      EXPECT_EQ(n["text"], "text of " + rel);
    }
  }
}

TEST_F(ListingTest, FilesFollowTheFileRules) {
  make_fixture();
  json files = ok("workspace_list_files", json{{"root", root}});
  // Backslashes are part of the name: never turned into '/'.
  EXPECT_EQ(sorted(rel_paths(files)), (std::vector<std::string>{".github/workflow.yml", ".gitignore", ".md", "Note.MD",
                                                                "back\\slash.txt", "data.bin", "img.png"}));
  for (const auto& f : files) {
    EXPECT_EQ(f["downloaded"], true);
    // "text of " is 8 bytes, so img.png with its 7-byte name has size 15.
    EXPECT_EQ(f["size"], std::string("text of ").size() + f["relPath"].get<std::string>().size());
  }
  json folders = ok("workspace_list_folders", json{{"root", root}});
  // cache and linkcache are left out whole, so a marker counts even when it is a link. Folder a is
  // listed although it holds only ignored folders, and .github shows that a leading dot alone does
  // not hide a folder.
  EXPECT_EQ(sorted(rel_paths(folders)), (std::vector<std::string>{".github", "a", "ideas", "sub"}));
}

TEST_F(ListingTest, RulesApplyOnlyBelowTheRoot) {
  // Below a root, either the name .git or the marker file would hide this folder; as the root
  // itself it must still be listed.
  const std::string git_root = tmp.path() + "/.git";
  write_file(git_root + "/CACHEDIR.TAG", "");
  write_file(git_root + "/n.md", "n");
  EXPECT_EQ(rel_paths(ok("workspace_list_notes", json{{"root", git_root}})), std::vector<std::string>{"n.md"});
  // A root reached through a link is followed.
  ::symlink(git_root.c_str(), (tmp.path() + "/via-link").c_str());
  EXPECT_EQ(rel_paths(ok("workspace_list_notes", json{{"root", tmp.path() + "/via-link/"}})),
            std::vector<std::string>{"n.md"});
}

TEST_F(ListingTest, NewestFirstAndTiesInWalkOrder) {
  // Equal times everywhere: the answer must be exactly the pre-order walk, folder by folder in
  // the order the system lists them, whichever threads read which folder.
  for (int d = 0; d < 6; ++d) {
    for (int s = 0; s < 4; ++s) {
      for (int f = 0; f < 5; ++f) {
        write_file(at("d" + std::to_string(d) + "/s" + std::to_string(s) + "/n" + std::to_string(f) + ".md"), "x");
      }
    }
    // In all 6 * (4 * 5 + 1) = 126 notes in 30 folders.
    write_file(at("d" + std::to_string(d) + "/top.md"), "x");
  }
  std::vector<std::string> expected_notes, expected_folders;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                         const std::string& rel) {
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string r = rel.empty() ? n : rel + "/" + n;
      set_mtime(dir + "/" + n, 1700000000);
      if (e->d_type == DT_DIR) {
        // The folder is recorded before its contents and entered where it is met, which is what
        // makes the order pre-order.
        expected_folders.push_back(r);
        walk(dir + "/" + n, r);
      } else {
        expected_notes.push_back(r);
      }
    }
    ::closedir(d);
  };
  walk(root, "");
  EXPECT_EQ(rel_paths(ok("workspace_list_notes", json{{"root", root}})), expected_notes);
  EXPECT_EQ(rel_paths(ok("workspace_list_folders", json{{"root", root}})), expected_folders);

  // Now the time decides again: the two later times must lead the list, and time 0 must fall
  // behind all the ties.
  set_mtime(at("d3/s1/n2.md"), 1800000000, 123456789);
  set_mtime(at("d0/top.md"), 1750000000);
  set_mtime(at("d5/s0/n0.md"), 0);
  json notes = ok("workspace_list_notes", json{{"root", root}});
  EXPECT_EQ(notes[0]["relPath"], "d3/s1/n2.md");
  // 1800000000 s * 1000 + 123456789 ns / 1000000 = 1800000000123, with the rest of the nanoseconds
  // cut off.
  EXPECT_EQ(notes[0]["modifiedMs"], 1800000000123ull);
  EXPECT_EQ(notes[1]["relPath"], "d0/top.md");
  EXPECT_EQ(notes.back()["relPath"], "d5/s0/n0.md");
  EXPECT_EQ(notes.back()["modifiedMs"], 0);
}

TEST_F(ListingTest, StreamedAnswersAreTheValuesText) {
  make_fixture();
  // Texts and names with everything the JSON text escapes, and a note too large for one piece.
  write_file(at("quote\"back\\slash.md"),
             std::string("tab\t cr\r nl\n bell\x07 del\x7f \x1f end\"\\ \xc3\xa9\xe2\x82\xac"));
  write_file(at("ctrl\x01name.md"), "x");
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "d"
  // of "dir" would become part of \xff.
  write_file(at("bad\xff" "dir/n.md"), "in a folder whose name is not UTF-8");
  // 716800 plain bytes come before the two that need escaping, so escaping must still be right at
  // the far end of a long text.
  write_file(at("big/large.md"), std::string(700 * 1024, 'y') + "\n\"");
  for (int i = 0; i < 3000; ++i) write_file(at("many/n" + std::to_string(i) + ".md"), std::to_string(i));
  for (const char* command :
       {"workspace_scan", "workspace_list_notes", "workspace_list_files", "workspace_list_folders"}) {
    const std::string value =
        commands.ok(command, json{{"root", root}}).dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(commands.streamed(command, json{{"root", root}}), value) << command;
  }
  // An empty root answers "[]" in both forms.
  const std::string empty = tmp.path() + "/empty";
  std::filesystem::create_directories(empty);
  for (const char* command : {"workspace_scan", "workspace_list_notes", "workspace_list_files"})
    EXPECT_EQ(commands.streamed(command, json{{"root", empty}}), "[]") << command;
}

TEST_F(ListingTest, ALargeFolderListsInWalkOrder) {
  // Far more entries than one thread examines at a time, subfolders among them: the answer is
  // still the walk order, ties and all.
  for (int i = 0; i < 9000; ++i) {
    const std::string n = std::to_string(i);
    write_file(at("big/n" + n + (i % 3 ? ".md" : ".txt")), n);
    // Nine subfolders, for i = 0, 1000 and so on to 8000, are made in between the files; with the
    // 6000 notes beside them that gives 6009 notes and 3000 other files.
    if (i % 1000 == 0) write_file(at("big/sub" + n + "/inner.md"), n);
  }
  std::vector<std::string> notes, files, folders;
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                         const std::string& rel) {
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string r = rel.empty() ? n : rel + "/" + n;
      set_mtime(dir + "/" + n, 1700000000);
      if (e->d_type == DT_DIR) {
        folders.push_back(r);
        walk(dir + "/" + n, r);
      } else {
        (n.ends_with(".md") ? notes : files).push_back(r);
      }
    }
    ::closedir(d);
  };
  walk(root, "");
  // 4001 % 3 is 2, so this entry is a note and the find below cannot miss. It alone is newer, so
  // it moves to the front while the rest keep their order.
  set_mtime(at("big/n4001.md"), 1800000000);
  notes.erase(std::find(notes.begin(), notes.end(), "big/n4001.md"));
  notes.insert(notes.begin(), "big/n4001.md");
  EXPECT_EQ(rel_paths(ok("workspace_list_notes", json{{"root", root}})), notes);
  EXPECT_EQ(rel_paths(ok("workspace_list_files", json{{"root", root}})), files);
  EXPECT_EQ(rel_paths(ok("workspace_list_folders", json{{"root", root}})), folders);
}

TEST_F(ListingTest, NamesThatAreNotUtf8) {
  write_file(at("bad\xff.txt"), "b");
  write_file(at("bad\xff.md"), "b");
  write_file(at("dir\xfe/in.txt"), "i");
  write_file(at("latin.md"), "caf\xe9");
  // One invalid byte becomes one replacement character. The note bad\xff.md is not reported as a
  // file either.
  EXPECT_EQ(sorted(rel_paths(ok("workspace_list_files", json{{"root", root}}))),
            (std::vector<std::string>{"bad\xEF\xBF\xBD.txt", "dir\xEF\xBF\xBD/in.txt"}));
  json scan = ok("workspace_scan", json{{"root", root}});
  ASSERT_EQ(scan.size(), 1u);  // the note with an invalid name is skipped
  EXPECT_EQ(scan[0]["relPath"], "latin.md");
  EXPECT_EQ(scan[0]["text"], "");  // unreadable as UTF-8: kept, without text
}

TEST_F(ListingTest, RootMustBeAFolder) {
  // The only entry in the root, and not a note: this is why the file listing has one entry in the
  // last check and the other three have none.
  write_file(at("file.txt"), "x");
  for (const char* command :
       {"workspace_scan", "workspace_list_notes", "workspace_list_files", "workspace_list_folders"}) {
    EXPECT_EQ(error(command, json{{"root", at("file.txt")}}), "workspace root is not a directory: " + at("file.txt"));
    EXPECT_EQ(error(command, json{{"root", root + "/missing"}}),
              "workspace root is not a directory: " + root + "/missing");
    // A trailing slash is accepted. The std::string makes this a comparison of text and not of
    // pointers.
    EXPECT_EQ(ok(command, json{{"root", root + "/"}}).size(), command == std::string("workspace_list_files") ? 1u : 0u);
  }
}

}  // namespace
