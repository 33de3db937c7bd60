/*
 * Checks the workspace commands against a real folder on disk: a test prepares files, sends a
 * command name with JSON arguments, compares the answer or the exact error text, then looks at
 * what the folder holds. Error texts are compared word for word, so rewording a message in the
 * service fails tests here. The permission test alone leaves this route, running a write in a
 * forked child without privileges through the two helpers below. Tests that change process-wide
 * state, such as the file size limit or the source of temporary names, put it back before they
 * check results.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "lib/os_error.hpp"
#include "workspace/atomic_write.hpp"
#include "workspace/base64.hpp"
#include "workspace/paths.hpp"
#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

class FilesTest : public WorkspaceTest {};

// Runs `body` as a user without privileges and answers what it answered: as "nobody", in a child
// process, when the tests run as root (whom no permission bit stops); as ourselves otherwise.
std::string as_unprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  // Looked up before the fork, so the child needs no account lookup once it has few rights. The id
  // 65534 stands in when there is no such account, and `hand_over` makes the same choice so that
  // owner and runner agree.
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  // Only the calling thread exists in the child, so `body` must not wait for work done by other
  // threads. An expectation failing there would not reach the parent's results either, which is
  // why `body` answers with text to be compared here.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // Sent back as it stands if a step below fails, so the caller's comparison fails with a
    // readable cause instead of `body` running with root's rights.
    std::string answer = "cannot drop privileges";
    // The order matters: supplementary groups and the group id go first, because after the user id
    // is dropped the process may no longer change them. Setting the real, effective and saved ids
    // together leaves no way back to root.
    if (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0)
      answer = body();
    (void)!::write(out[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string answer;
  char buffer[512];
  // Reads until end of file, which comes only because the parent closed its own write end above;
  // with it open this loop would block for ever. Reading also comes before `waitpid`: an answer
  // larger than the pipe's buffer would otherwise leave child and parent waiting for each other.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

// Makes `path` the unprivileged user's (see above), with `mode`.
void hand_over(const std::string& path, mode_t mode) {
  // Only root may give a file away. Run by anyone else, the files already belong to the user
  // `as_unprivileged` will act as, so setting the mode is enough.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    EXPECT_EQ(::chown(path.c_str(), nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534), 0) << path;
  }
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// ---- path rules ------------------------------------------------------------------------------

TEST_F(FilesTest, RefusesAbsoluteTraversingAndNulPaths) {
  struct Case {
    const char* command;
    json args;
    std::string message;
  };
  // The explicit length keeps the NUL and what follows it; built from the bare literal, the string
  // would end after "a" and the case would test an ordinary name.
  const std::string nul("a\0b.md", 6);
  const std::vector<Case> cases = {
      {"note_read", args("notes/../x.md"), "invalid path: parent-dir traversal not allowed"},
      {"note_write", json{{"root", root}, {"relPath", ".."}, {"markdown", ""}, {"sidecar", ""}},
       "invalid path: parent-dir traversal not allowed"},
      {"file_read", args("/tmp/x.md"), "invalid path: must be relative"},
      {"note_rename", move_args("a.md", "/etc/passwd"), "invalid path: must be relative"},
      {"folder_rename", move_args("../x", "y"), "invalid path: parent-dir traversal not allowed"},
      {"file_delete", args(nul), "invalid path: must not contain a NUL byte"},
      {"folder_create", json{{"root", root + std::string("\0x", 2)}, {"relPath", "d"}},
       "invalid path: must not contain a NUL byte"},
      {"open_external", args("a/../../x"), "invalid path: parent-dir traversal not allowed"},
      {"note_download", args("/x.md"), "invalid path: must be relative"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.message) << c.command << " " << c.args.dump();
  // Nothing was created by the refused calls, the NUL-truncated names included.
  EXPECT_TRUE(names_in(root).empty());
  EXPECT_FALSE(lexists(root + "x"));
}

// Each of these spellings comes down to the root itself. If one got through, a delete would aim at
// the whole workspace and a write would try to replace the root folder.
TEST_F(FilesTest, RefusesPathsNamingTheRootInCommandsThatTouchAnEntry) {
  write_file(at("keep.md"), "still here");
  const std::string names_root = "invalid path: must name an entry inside the workspace root";
  for (std::string rel : {"", ".", "./", "./."}) {
    for (const char* command :
         {"note_delete", "file_delete", "folder_delete", "note_read", "file_read", "preview_register"}) {
      EXPECT_EQ(error(command, args(rel)), names_root) << command << " '" << rel << "'";
    }
    EXPECT_EQ(error("note_write", json{{"root", root}, {"relPath", rel}, {"markdown", "x"}, {"sidecar", ""}}),
              names_root);
    EXPECT_EQ(error("file_write", json{{"root", root}, {"relPath", rel}, {"base64", ""}}), names_root);
    for (const char* command : {"note_rename", "file_rename", "folder_rename"}) {
      // Both ends of a move are tried: the root as the source here, and as the target with an
      // existing file as the source below, so that a refusal for a missing source cannot hide the
      // rule.
      EXPECT_EQ(error(command, move_args(rel, "moved")), names_root) << command;
      EXPECT_EQ(error(command, move_args("keep.md", rel)), names_root) << command;
    }
  }
  EXPECT_EQ(read_file(at("keep.md")), "still here");
  // A temporary file is made beside its target, so one made for the root would land in the root's
  // parent; that is why the parent is listed too.
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"ws"});  // nothing written beside the root
  // Creating the root folder itself stays harmless.
  EXPECT_EQ(ok("folder_create", args("")), nullptr);
}

// Only a component that is exactly `..` climbs, so `..x.md` is an ordinary name. Its sidecar gets
// a dot in front and `.orv.json` behind, giving the three dots of `...x.md.orv.json`.
TEST_F(FilesTest, AcceptsDotComponentsAndNamesThatBeginWithDots) {
  ok("note_write", json{{"root", root}, {"relPath", "./x.md"}, {"markdown", "x"}, {"sidecar", "{}"}});
  ok("note_write", json{{"root", root}, {"relPath", "..x.md"}, {"markdown", "y"}, {"sidecar", "{}"}});
  EXPECT_EQ(read_file(at("x.md")), "x");
  EXPECT_EQ(read_file(at("..x.md")), "y");
  EXPECT_EQ(read_file(at("...x.md.orv.json")), "{}");
}

// ---- atomic writes ---------------------------------------------------------------------------

TEST_F(FilesTest, WriteCreatesTheWholeFolderChainAndLeavesNoTemporaryFile) {
  // Not even the root exists yet, so the write has to make `new`, `ws`, `a` and `b`.
  const std::string missing_root = tmp.path() + "/new/ws";
  ok("note_write", json{{"root", missing_root}, {"relPath", "a/b/plan.md"}, {"markdown", "# Plan"}, {"sidecar", ""}});
  // "AAEC" stands for the values 0, 0, 4 and 2, six bits each, which regroup into the bytes 0, 1
  // and 2. The leading zero byte also shows that content is not cut at a NUL.
  ok("file_write", json{{"root", missing_root}, {"relPath", "a/b/pic.bin"}, {"base64", "AAEC"}});
  EXPECT_EQ(names_in(missing_root + "/a/b"), (std::vector<std::string>{".plan.md.orv.json", "pic.bin", "plan.md"}));
  EXPECT_EQ(read_file(missing_root + "/a/b/plan.md"), "# Plan");
  EXPECT_EQ(read_file(missing_root + "/a/b/.plan.md.orv.json"), "");  // an empty sidecar is still written
  EXPECT_EQ(read_file(missing_root + "/a/b/pic.bin"), std::string("\0\1\2", 3));
}

TEST_F(FilesTest, ReadsAndWritesManyNotesACallWithEachFailureInItsPlace) {
  // Two good entries enclose two bad ones, so the last answer proves that a failure does not stop
  // the batch. Answers are matched to entries by position alone, so a failed entry must still take
  // up its place.
  const json written =
      ok("note_write_batch",
         json{{"root", root},
              {"notes", json::array({json{{"relPath", "a/one.md"}, {"markdown", "one"}, {"sidecar", "{}"}},
                                     json{{"relPath", "../out.md"}, {"markdown", "x"}, {"sidecar", "{}"}},
                                     json{{"relPath", "two.md"}, {"markdown", "two"}},
                                     json{{"relPath", "three.md"}, {"markdown", "3"}, {"sidecar", "{}"}}})}});
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[0], (json{{"ok", true}}));
  EXPECT_EQ(written[1]["error"], "invalid path: parent-dir traversal not allowed");
  EXPECT_EQ(written[2]["error"], "missing field `sidecar`");
  EXPECT_EQ(written[3], (json{{"ok", true}}));
  EXPECT_EQ(read_file(at("a/one.md")), "one");
  EXPECT_EQ(read_file(at("a/.one.md.orv.json")), "{}");
  // The missing sidecar is noticed before anything of that entry is written, so no note is left
  // without its partner.
  EXPECT_FALSE(std::filesystem::exists(at("two.md")));

  const json read = ok("note_read_batch", json{{"root", root}, {"relPaths", {"a/one.md", "missing.md", "three.md"}}});
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], (json{{"markdown", "one"}, {"sidecar", "{}"}}));
  // Just the presence of an error is checked, while the good entries around it must equal what a
  // single `note_read` answers.
  EXPECT_TRUE(read[1].contains("error"));
  EXPECT_EQ(read[2], ok("note_read", json{{"root", root}, {"relPath", "three.md"}}));
}

TEST_F(FilesTest, APlantedLinkAtATemporaryNameIsNotFollowed) {
  const std::string outside = tmp.path() + "/outside.txt";
  write_file(outside, "untouched");
  // The fixed name a naive writer would use, and the exact name this write tries first.
  ASSERT_EQ(::symlink(outside.c_str(), at("plan.md.tmp").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), at("plan.md.first.tmp").c_str()), 0);
  std::atomic<int> calls{0};
  // A temporary name is the target's name, the suffix and `.tmp`, so the first try for the note
  // meets the planted `plan.md.first.tmp`. The write must then ask for another suffix instead of
  // opening what is there; `second` serves from then on.
  workspace::testing::set_temp_suffix_source([&] { return calls++ == 0 ? std::string("first") : "second"; });
  ok("note_write", json{{"root", root}, {"relPath", "plan.md"}, {"markdown", "new text"}, {"sidecar", "{}"}});
  // The source above refers to the local `calls`, so it has to be taken out before this test
  // returns.
  workspace::testing::set_temp_suffix_source(nullptr);

  EXPECT_EQ(read_file(outside), "untouched");
  EXPECT_EQ(read_file(at("plan.md")), "new text");
  struct stat st;
  // `lstat` looks at the entry itself; `stat` would follow a link left at `plan.md` and report a
  // regular file in both cases.
  ASSERT_EQ(::lstat(at("plan.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(names_in(root),
            (std::vector<std::string>{".plan.md.orv.json", "plan.md", "plan.md.first.tmp", "plan.md.tmp"}));
}

TEST_F(FilesTest, TemporaryFilesOfUnfinishedWritesAreNotListedAndGoWithTheNextWrite) {
  write_file(at("plan.md"), "old");
  // What a write killed half-way leaves, an hour ago and just now, beside this note and another.
  const std::string stale = "plan.md.0123456789abcdef.tmp", fresh = "plan.md.fedcba9876543210.tmp",
                    stale_sidecar = ".plan.md.orv.json.00000000000000aa.tmp", other = "other.md.0123456789abcdef.tmp";
  for (const auto& name : {stale, fresh, stale_sidecar, other, std::string("plan.md.backup.tmp")}) {
    write_file(at(name), "half");
    // The age is what tells the two leftovers of this note apart: one is an hour old, while the
    // fresh one keeps its current time and could belong to a write still under way.
    if (name != fresh) set_mtime(at(name), ::time(nullptr) - 3600);
  }
  std::vector<std::string> listed;
  for (const auto& f : ok("workspace_list_files", json{{"root", root}})) listed.push_back(f["relPath"]);
  // Listing hides names made of a target, 16 hexadecimal digits and `.tmp` whatever their age, so
  // the fresh leftover is missing here as well. `backup` is not such a suffix, so that file counts
  // as the user's own.
  EXPECT_EQ(listed, std::vector<std::string>{"plan.md.backup.tmp"});  // not a name our writes use

  ok("note_write", json{{"root", root}, {"relPath", "plan.md"}, {"markdown", "new"}, {"sidecar", "{}"}});
  // The write clears old leftovers of the two files it replaces, the note and its sidecar. The
  // leftover of `other.md` is just as old but stays, since it is not this write's target, and the
  // fresh one stays because of its age.
  EXPECT_EQ(names_in(root),
            (std::vector<std::string>{".plan.md.orv.json", other, "plan.md", "plan.md.backup.tmp", fresh}));
  EXPECT_EQ(read_file(at("plan.md")), "new");
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldContentAndNoTemporaryFile) {
  write_file(at("big.bin"), "old");
  write_file(at("note.md"), "old note");
  // Files may not grow past 1 KiB: the write of the new content fails half-way.
  struct sigaction ignore {};
  // Passing the size limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
  // the write fail with EFBIG, the error 27 expected below.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
  // again, and the rest of the run would keep it.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // Four times the limit, so the first 1024 bytes can still be written and the failure comes with
  // a partly filled temporary file on disk.
  const std::string big(4096, 'x');
  std::string write_error =
      error("file_write", json{{"root", root}, {"relPath", "big.bin"}, {"base64", workspace::base64_encode(big)}});
  std::string note_error =
      error("note_write", json{{"root", root}, {"relPath", "note.md"}, {"markdown", big}, {"sidecar", "{}"}});
  // Restored before any expectation runs, because the limit covers the whole process, including a
  // test log written to a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(write_error, "File too large (os error 27)");
  EXPECT_EQ(note_error, "File too large (os error 27)");
  EXPECT_EQ(read_file(at("big.bin")), "old");
  EXPECT_EQ(read_file(at("note.md")), "old note");
  EXPECT_FALSE(lexists(at(".note.md.orv.json")));  // the sidecar is written only after the note
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"big.bin", "note.md"}));

  // A rename that fails (a folder stands at the target) leaves no temporary file either.
  std::filesystem::create_directories(at("folder.md/inner"));
  EXPECT_EQ(error("note_write", json{{"root", root}, {"relPath", "folder.md"}, {"markdown", "x"}, {"sidecar", ""}}),
            "Is a directory (os error 21)");
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"big.bin", "folder.md", "note.md"}));
}

TEST_F(FilesTest, OverlappingWritesOfOneNoteNeverMix) {
  // Each text repeats one letter, so a mixture or a shortened text equals neither. The size gives
  // a write done in place enough time to be seen half finished.
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  write_file(at("n.md"), a);
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done) {
      std::string seen = read_file(at("n.md"));
      if (seen != a && seen != b) ++mixed;
    }
  });
  std::vector<std::shared_future<Answer>> answers;
  for (int i = 0; i < 40; ++i) {
    // Shared because the callback holds it beyond this turn of the loop, and a callback kept in a
    // copyable wrapper cannot own a move-only promise by itself.
    auto promise = std::make_shared<std::promise<Answer>>();
    // A shared future, since the check below calls `get` a second time for its failure message,
    // which a plain future does not allow.
    answers.push_back(promise->get_future().share());
    dispatcher->dispatch("note_write",
                         json{{"root", root}, {"relPath", "n.md"}, {"markdown", i % 2 ? a : b}, {"sidecar", "{}"}},
                         "main", [promise](Answer x) { promise->set_value(std::move(x)); });
  }
  // Waiting for all 40 answers before `done` is set keeps the reader running for as long as writes
  // are going on.
  for (auto& f : answers) EXPECT_TRUE(f.get().ok) << f.get().value.dump();
  done = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(names_in(root), (std::vector<std::string>{".n.md.orv.json", "n.md"}));
}

TEST_F(FilesTest, AWriteKeepsThePermissionsOfTheFileItReplaces) {
  write_file(at("secret.md"), "x");
  ::chmod(at("secret.md").c_str(), 0600);
  // The rename puts a new file in place of the old one, so the mode has to be carried over on
  // purpose; otherwise a private note would take the default mode and could become readable by
  // others at its next save.
  ok("note_write", json{{"root", root}, {"relPath", "secret.md"}, {"markdown", "y"}, {"sidecar", ""}});
  struct stat st;
  ASSERT_EQ(::stat(at("secret.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, AWriteIsRefusedWhereOpeningTheFileForWritingWouldBe) {
  // The writer may write the folder, so a rename could replace any file in it; only one of the
  // two files may itself be written.
  write_file(at("locked.md"), "kept");
  write_file(at("open.md"), "old");
  // The folders change hands too: the child has to pass through both, and needs write permission
  // in the root to create and rename the temporary file.
  hand_over(tmp.path(), 0755);
  hand_over(root, 0755);
  hand_over(at("locked.md"), 0444);
  hand_over(at("open.md"), 0644);
  // Calls `replace_file` directly and turns each outcome into a line of text, because the pipe
  // carries nothing else back. The locked file comes first, so the second line also shows that a
  // refusal does not disturb the next write.
  const std::string answers = as_unprivileged([&] {
    std::string out;
    for (const char* name : {"locked.md", "open.md"}) {
      try {
        workspace::replace_file(root + "/" + name, "new");
        out += std::string(name) + ": written\n";
      } catch (const std::exception& e) {
        out += std::string(name) + ": " + e.what() + "\n";
      }
    }
    return out;
  });
  EXPECT_EQ(answers, "locked.md: Permission denied (os error 13)\nopen.md: written\n");
  EXPECT_EQ(read_file(at("locked.md")), "kept");
  EXPECT_EQ(read_file(at("open.md")), "new");
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"locked.md", "open.md"}));  // no temporary file left

  // Through the commands, the rule is the system's own: whoever may open the file for writing (root
  // may, whatever its mode) writes it, and its mode stays; anyone else gets the system's refusal.
  write_file(at("ro.md"), "before");
  ::chmod(at("ro.md").c_str(), 0444);
  // Asks the system what the right outcome is for whoever runs the tests: root gets a descriptor,
  // others normally EACCES. Without O_CREAT and O_TRUNC the probe leaves the file as it was.
  const int probe = ::open(at("ro.md").c_str(), O_WRONLY | O_CLOEXEC);
  const int refusal = probe < 0 ? errno : 0;
  if (probe >= 0) ::close(probe);
  const json note{{"root", root}, {"relPath", "ro.md"}, {"markdown", "after"}, {"sidecar", "{}"}};
  const json file{{"root", root}, {"relPath", "ro.md"}, {"base64", workspace::base64_encode("bytes")}};
  if (refusal == 0) {
    ok("note_write", note);
    EXPECT_EQ(read_file(at("ro.md")), "after");
    ok("file_write", file);
    EXPECT_EQ(read_file(at("ro.md")), "bytes");
    struct stat st;
    ASSERT_EQ(::stat(at("ro.md").c_str(), &st), 0);
    // The mode is still 0444 after two replacements, so being allowed to write the file did not
    // loosen it.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
  } else {
    // The service must answer with the very error the probe met, so the expected text comes from
    // that number and is not spelled out.
    EXPECT_EQ(error("note_write", note), os_error_text(refusal));
    EXPECT_EQ(error("file_write", file), os_error_text(refusal));
    EXPECT_EQ(read_file(at("ro.md")), "before");
  }
}

// ---- notes and sidecars ----------------------------------------------------------------------

TEST_F(FilesTest, NoteReadPairsTheNoteWithItsSidecar) {
  write_file(at("p/plan.md"), "# Plan");
  write_file(at("p/.plan.md.orv.json"), "{\"v\":1}");
  write_file(at("alone.md"), "solo");
  write_file(at("badside.md"), "ok");
  // Bytes that are not UTF-8 are treated differently in the two files: a bad sidecar reads as
  // null, like a missing one, so the note still opens, while a bad note fails the whole call.
  write_file(at(".badside.md.orv.json"), "\xff\xfe");
  write_file(at("bad.md"), "caf\xe9");
  EXPECT_EQ(ok("note_read", args("p/plan.md")), (json{{"markdown", "# Plan"}, {"sidecar", "{\"v\":1}"}}));
  EXPECT_EQ(ok("note_read", args("alone.md")), (json{{"markdown", "solo"}, {"sidecar", nullptr}}));
  EXPECT_EQ(ok("note_read", args("badside.md")), (json{{"markdown", "ok"}, {"sidecar", nullptr}}));
  EXPECT_EQ(error("note_read", args("bad.md")), "stream did not contain valid UTF-8");
  EXPECT_EQ(error("note_read", args("missing.md")), "No such file or directory (os error 2)");
}

TEST_F(FilesTest, NoteWriteRequiresASidecarText) {
  // A null sidecar is not taken as an empty text; the arguments are refused before the note is
  // written, as the empty folder shows.
  EXPECT_EQ(error("note_write", json{{"root", root}, {"relPath", "a.md"}, {"markdown", "x"}, {"sidecar", nullptr}}),
            "invalid args `sidecar` for command `note_write`: invalid type: null, expected a string");
  EXPECT_TRUE(names_in(root).empty());
}

TEST_F(FilesTest, NoteCreateRefusesAnExistingNoteButNotAPlaceholder) {
  write_file(at("a.md"), "old");
  write_file(at("ideas/.Plan.md.icloud"), "placeholder");
  // The message repeats the path as the caller gave it, `./a.md`, not a tidied form.
  EXPECT_EQ(error("note_create", json{{"root", root}, {"relPath", "./a.md"}, {"markdown", "new"}, {"sidecar", ""}}),
            "note already exists: ./a.md");
  EXPECT_EQ(read_file(at("a.md")), "old");
  EXPECT_FALSE(lexists(at(".a.md.orv.json")));
  // The placeholder has a different name, `.Plan.md.icloud`, so it does not make `Plan.md` count
  // as existing.
  ok("note_create", json{{"root", root}, {"relPath", "ideas/Plan.md"}, {"markdown", "new"}, {"sidecar", "{}"}});
  EXPECT_EQ(read_file(at("ideas/Plan.md")), "new");
}

TEST_F(FilesTest, NoteDeleteRemovesBothAndToleratesAMissingNote) {
  write_file(at("a.md"), "x");
  write_file(at(".a.md.orv.json"), "{}");
  write_file(at(".gone.md.orv.json"), "{}");
  std::filesystem::create_directories(at("dir.md"));
  write_file(at(".dir.md.orv.json"), "{}");
  EXPECT_EQ(ok("note_delete", args("a.md")), nullptr);
  EXPECT_EQ(ok("note_delete", args("gone.md")), nullptr);  // and its leftover sidecar goes
  // The note is removed first and only a missing one is tolerated; any other failure ends the call
  // before the sidecar is touched, so the pair stays together.
  EXPECT_EQ(error("note_delete", args("dir.md")), "Is a directory (os error 21)");
  EXPECT_EQ(names_in(root), (std::vector<std::string>{".dir.md.orv.json", "dir.md"}));  // the sidecar is kept
}

TEST_F(FilesTest, NoteRenameMovesTheSidecarAlong) {
  write_file(at("a.md"), "a");
  write_file(at(".a.md.orv.json"), "side a");
  write_file(at("to/.b.md.orv.json"), "stale");
  write_file(at("solo.md"), "s");
  // An existing target is refused even when it is the source itself, so moving a note onto its own
  // name is an error and not a silent success.
  EXPECT_EQ(error("note_rename", move_args("a.md", "a.md")), "target already exists: a.md");
  ok("note_rename", move_args("a.md", "to/b.md"));
  EXPECT_EQ(read_file(at("to/b.md")), "a");
  EXPECT_EQ(read_file(at("to/.b.md.orv.json")), "side a");  // replaced the stale one
  // Without a sidecar the note moves alone; its absence is no error, and the target's folders are
  // made on the way.
  ok("note_rename", move_args("solo.md", "deep/er/solo.md"));
  EXPECT_EQ(read_file(at("deep/er/solo.md")), "s");
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"deep", "to"}));
  // The target's folders are made before the move finds that the source is missing, which is why
  // `made` exists after a failed call.
  EXPECT_EQ(error("note_rename", move_args("nope.md", "made/x.md")), "No such file or directory (os error 2)");
  EXPECT_TRUE(std::filesystem::is_directory(at("made")));  // the folders made for the target stay
  // A dangling link at the target counts as taken for the move itself.
  ::symlink("/nonexistent", at("dangling.md").c_str());
  EXPECT_EQ(error("note_rename", move_args("to/b.md", "dangling.md")), "target already exists: dangling.md");
}

// ---- Base64 ----------------------------------------------------------------------------------

TEST_F(FilesTest, FileContentRoundTripsThroughBase64) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // All 256 byte values and a zero make 257 bytes, two more than a multiple of three, so the text
  // ends with one `=`. The last two bytes, 255 and 0, encode as `/wA=`, which also shows that the
  // standard alphabet with `/` is used.
  write_file(at("bytes.bin"), all + all.substr(0, 1));
  std::string text = ok("file_read", args("bytes.bin")).get<std::string>();
  EXPECT_TRUE(text.ends_with("/wA=")) << text;
  ok("file_write", json{{"root", root}, {"relPath", "copy.bin"}, {"base64", text}});
  EXPECT_EQ(read_file(at("copy.bin")), all + all.substr(0, 1));
  ok("file_write", json{{"root", root}, {"relPath", "empty.bin"}, {"base64", ""}});
  EXPECT_EQ(read_file(at("empty.bin")), "");
  // One, two and three bytes in the last group give two, one and no padding signs, and five bytes
  // show a full group followed by a padded one.
  for (auto [plain, encoded] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}}) {
    write_file(at("t.bin"), plain);
    EXPECT_EQ(ok("file_read", args("t.bin")), encoded);
  }
}

TEST_F(FilesTest, ReadsAPartOfAFileWithItsWholeSize) {
  std::string all;
  // The values wrap after 255, so byte 299 holds 43. 300 is more than one byte value's range, yet
  // far below the 64 MiB that one call may answer.
  for (int i = 0; i < 300; ++i) all += static_cast<char>(i);
  write_file(at("docs/a.pdf"), all);
  std::filesystem::create_directories(at("docs/sub"));
  // The size is checked on every call, so a viewer can learn the file's length even from a range
  // that yields no bytes.
  auto part = [&](std::uint64_t offset, std::uint64_t length) {
    json answer =
        ok("file_read_range", json{{"root", root}, {"relPath", "docs/a.pdf"}, {"offset", offset}, {"length", length}});
    EXPECT_EQ(answer["size"], 300);
    return workspace::base64_decode(answer["base64"].get<std::string>());
  };
  EXPECT_EQ(part(0, 1), all.substr(0, 1));
  EXPECT_EQ(part(299, 1), all.substr(299));
  EXPECT_EQ(part(290, 100), all.substr(290));  // cut at the end
  EXPECT_EQ(part(300, 10), "");                // at or past the end: nothing, the size still told
  EXPECT_EQ(part(5000, 10), "");
  // The largest possible length must act as "to the end": the range is cut at the file's size, and
  // an end computed without care for overflow would go wrong for such values.
  EXPECT_EQ(part(0, ~std::uint64_t{0}), all);
  EXPECT_EQ(error("file_read_range", json{{"root", root}, {"relPath", "docs/sub"}, {"offset", 0}, {"length", 1}}),
            "Is a directory (os error 21)");
  EXPECT_EQ(error("file_read_range", json{{"root", root}, {"relPath", "../x.pdf"}, {"offset", 0}, {"length", 1}}),
            "invalid path: parent-dir traversal not allowed");
  EXPECT_EQ(error("file_read_range", json{{"root", root}, {"relPath", "none.pdf"}, {"offset", 0}, {"length", 1}}),
            "No such file or directory (os error 2)");
}

TEST_F(FilesTest, Base64DecodingIsStrict) {
  // Offsets count from zero and symbols are given as unsigned byte values, hence 195 for the first
  // byte of "é". Lengths 1 and 5 leave a single symbol over, whose six bits cannot fill a byte. In
  // "QR==" the `R` is 17, binary 010001, and its low four bits belong to no byte, so they must be
  // zero; "QQ==" with 010000 is the valid form. In "QUJ=" the two low bits of `J` break the same
  // rule.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"QUJD\nRA==", "Invalid symbol 10, offset 4."},
      {"QUJDRA==\n", "Invalid symbol 10, offset 8."},
      {"QUJD QQ==", "Invalid symbol 32, offset 4."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"QQ===", "Invalid symbol 61, offset 2."},
      {"QQ-_", "Invalid symbol 45, offset 2."},
      {"\xc3\xa9", "Invalid symbol 195, offset 0."},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJDRA", "Invalid padding"},
  };
  // The folder `made` is created before the text is decoded, so it remains after these failures,
  // while no case may leave a file or a temporary file in it.
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(error("file_write", json{{"root", root}, {"relPath", "made/x.bin"}, {"base64", text}}), message)
        << json(text).dump();
  }
  EXPECT_TRUE(std::filesystem::is_directory(at("made")));  // the folders stay, no file was written
  EXPECT_TRUE(names_in(at("made")).empty());
}

// ---- plain files and folders -----------------------------------------------------------------

TEST_F(FilesTest, FileDeleteAndRename) {
  write_file(at("a.txt"), "a");
  write_file(at("dir/inner.txt"), "i");
  write_file(at("b.txt"), "b");
  // A missing file counts as already deleted, so repeating a delete does no harm; a folder is
  // refused and has its own command.
  EXPECT_EQ(ok("file_delete", args("missing.txt")), nullptr);
  EXPECT_EQ(error("file_delete", args("dir")), "Is a directory (os error 21)");
  EXPECT_EQ(error("file_rename", move_args("a.txt", "b.txt")), "target already exists: b.txt");
  ok("file_rename", move_args("dir", "moved/dir2"));  // a folder moves as readily as a file
  EXPECT_EQ(read_file(at("moved/dir2/inner.txt")), "i");
  ok("file_delete", args("a.txt"));
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"b.txt", "moved"}));
}

TEST_F(FilesTest, FolderCreateDeleteAndRename) {
  write_file(at("a.txt"), "a");
  EXPECT_EQ(ok("folder_create", args("x/y/z")), nullptr);
  // Creating a folder that is already there succeeds, so callers need not check first; only a
  // non-folder in the way is an error.
  EXPECT_EQ(ok("folder_create", args("x/y")), nullptr);
  EXPECT_EQ(error("folder_create", args("a.txt")), "File exists (os error 17)");
  EXPECT_EQ(error("folder_create", args("a.txt/sub")), "Not a directory (os error 20)");

  EXPECT_EQ(error("folder_delete", args("a.txt")), "not a directory: a.txt");
  EXPECT_EQ(error("folder_delete", args("./nope")), "not a directory: ./nope");
  EXPECT_EQ(error("folder_rename", move_args("a.txt", "b")), "not a directory: a.txt");
  EXPECT_EQ(error("folder_rename", move_args("x", "a.txt")), "target already exists: a.txt");

  // A nested file, a hidden one and a link fill the tree, so the later delete has to remove more
  // than empty folders and visible names.
  write_file(at("x/y/z/deep.md"), "d");
  write_file(at("x/.hidden"), "h");
  ::symlink("../a.txt", at("x/y/link").c_str());
  ok("folder_rename", move_args("x", "w/x"));
  // A link to a folder: the link goes, the folder stays.
  const std::string outside = tmp.path() + "/outside";
  write_file(outside + "/keep.txt", "k");
  ::symlink(outside.c_str(), at("linked").c_str());
  // Following the link here would empty a folder outside the workspace, so deleting must take away
  // the link alone.
  ok("folder_delete", args("linked"));
  EXPECT_EQ(read_file(outside + "/keep.txt"), "k");
  ok("folder_delete", args("w"));
  EXPECT_EQ(names_in(root), std::vector<std::string>{"a.txt"});
}

}  // namespace
