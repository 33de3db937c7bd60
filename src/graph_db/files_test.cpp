/*
 * Runs the file functions against real files in temporary folders and compares what is left on
 * disk. The marker tests go through writing, reading back and removal, then feed hand-written
 * marker contents to the parser. The quarantine test builds a folder of older copies and calls the
 * function three times, each call depending on what the previous one left. Hashing and the judging
 * of error messages are checked on plain strings.
 */
#include "graph_db/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace orvane::graph;
using orvane::testing_support::lexists;
using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;

namespace {

// Returns bare names in a set, so a whole folder can be compared at once whatever order the
// directory is listed in; an unexpected leftover fails the comparison as well as a missing file.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
  return out;
}

}  // namespace

TEST(GraphDbFiles, FileNameIsTheFnv1a64OfTheRootsBytes) {
  // Empty text returns the starting value of the hash untouched, which pins that constant; the
  // other two pin the multiplier and the order of xor and multiply.
  EXPECT_EQ(fnv1a64_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a64_hex("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(fnv1a64_hex("foobar"), "85944171f73967e8");
  // Roots keep their case: two spellings, two files.
  EXPECT_NE(fnv1a64_hex("/a/Notes"), fnv1a64_hex("/a/notes"));
  EXPECT_EQ(write_marker_path("/d/graph-db/0123").string(), "/d/graph-db/0123.write-in-progress");
  // A bare name has no parent, so the marker path falls back to the current folder.
  EXPECT_EQ(write_marker_path("0123").string(), "./0123.write-in-progress");
}

TEST(GraphDbFiles, MarkerIsWrittenReadAndRemoved) {
  TempDir dir;
  const fs::path db = dir.path() + "/db";
  auto marker = begin_db_write(db, kReferenceWrite);
  auto text = read_file(marker.string());
  // rfind with position 0 tests for a prefix; the seconds after it depend on the clock and are not
  // compared.
  EXPECT_EQ(text.rfind("operation=ingest-reference-graph\nstartedAt=", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(lexists(marker.string() + ".part")) << "written beside and renamed into place";
  EXPECT_EQ(interrupted_write_operation(db), "ingest-reference-graph");
  EXPECT_EQ(finish_db_write(marker), std::nullopt);
  EXPECT_FALSE(lexists(marker.string()));
  EXPECT_EQ(finish_db_write(marker), std::nullopt) << "a missing marker is fine";
  EXPECT_EQ(interrupted_write_operation(db), std::nullopt);

  // A marker that cannot be written ends the write before it starts.
  try {
    // begin_db_write does not create folders, so opening the part file fails and the system's
    // error text ends up in the message.
    begin_db_write(dir.path() + "/missing/db", kAgentMirrorWrite);
    FAIL() << "a marker in a missing folder was written";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "graph db write marker failed: No such file or directory (os error 2)");
  }
  // A non-empty directory in the marker's place makes unlink fail with something other than
  // ENOENT. Only the prefix is compared, as the error that follows may differ between systems.
  fs::create_directories(dir.path() + "/full/db.write-in-progress/x");
  EXPECT_EQ(finish_db_write(dir.path() + "/full/db.write-in-progress").value_or("").rfind(
                "graph db write marker cleanup failed: ", 0),
            0u);
}

TEST(GraphDbFiles, MarkerOperationIsTheFirstOperationLine) {
  struct Case {
    const char* content;
    std::optional<std::string> operation;
  };
  // Covers CRLF line ends, an operation line that is not the first line, two operation lines where
  // the first wins, and an empty value that counts as no operation.
  const Case cases[] = {
      {"operation=ingest-agent-graph\nstartedAt=1\n", "ingest-agent-graph"},
      {"startedAt=1\r\noperation=ingest-agent-graph\r\n", "ingest-agent-graph"},
      {"operation=x\noperation=ingest-agent-graph\n", "x"},
      {"operation=\nstartedAt=1\n", std::nullopt},
      {"startedAt=1\n", std::nullopt},
      {"", std::nullopt},
      {"operation=ingest-agent-graph\xff\n", std::nullopt},  // not UTF-8: unreadable
  };
  TempDir dir;
  const fs::path db = dir.path() + "/db";
  for (const auto& c : cases) {
    // Every case goes to the same marker path, and begin_db_write is bypassed because it could not
    // produce these contents.
    write_file(write_marker_path(db).string(), c.content);
    EXPECT_EQ(interrupted_write_operation(db), c.operation) << c.content;
  }
}

TEST(GraphDbFiles, FiveQuarantinesKeepTheThreeNewest) {
  TempDir dir;
  const std::string db = dir.path() + "/0123";
  // Older quarantines (with companions), another database's, and names that are not quarantines.
  for (const char* name : {"0123.corrupt-100", "0123.corrupt-100.wal", "0123.corrupt-200", "0123.corrupt-200.shadow",
                           "0123.corrupt-300", "0123.corrupt-+400", "0123.corrupt-12ab", "0123.corrupt-", "9999.corrupt-1"}) {
    write_file(dir.path() + "/" + name, "old");
  }
  write_file(db, "database");
  write_file(db + ".wal", "log");
  write_file(db + ".shadow", "shadow");
  write_file(db + ".lock", "");
  write_file(db + ".tmp", "");
  // Five numbers count here: 100, 200, 300, 400 (from "+400") and the current second. The two
  // lowest go with their companions, while "12ab", the empty suffix and the other database's copy
  // are not counted.
  auto moved = quarantine_db_artifacts(db);
  ASSERT_TRUE(moved);
  // The new name ends in the current second, so the expected names are built from the returned
  // path.
  const std::string secs = moved->substr(moved->rfind('-') + 1);
  EXPECT_EQ(read_file(*moved), "database");
  EXPECT_EQ(read_file(*moved + ".wal"), "log");
  EXPECT_EQ(read_file(*moved + ".shadow"), "shadow");
  // The exact set also proves that the database's old name, .lock and .tmp are gone.
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"0123.corrupt-300", "0123.corrupt-+400", "0123.corrupt-" + secs,
                                   "0123.corrupt-" + secs + ".wal", "0123.corrupt-" + secs + ".shadow",
                                   "0123.corrupt-12ab", "0123.corrupt-", "9999.corrupt-1"}));

  // Quarantines within one second do not replace each other.
  write_file(db, "second");
  // If the clock still shows the same second, the name is taken and the next free second is used;
  // if it has moved on, the names differ anyway.
  auto again = quarantine_db_artifacts(db);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *moved);
  EXPECT_EQ(read_file(*again), "second");
  EXPECT_EQ(read_file(*moved), "database");
  // The count is now 300, 400 and two new ones, so 300 is the one beyond three.
  EXPECT_FALSE(lexists(dir.path() + "/0123.corrupt-300"));

  // Nothing to move: nothing returned, nothing pruned.
  EXPECT_EQ(quarantine_db_artifacts(db), std::nullopt);
  // With the database already moved away the rename fails, and the function returns before it
  // reaches the pruning.
  EXPECT_TRUE(lexists(dir.path() + "/0123.corrupt-+400"));
}

TEST(GraphDbFiles, TransientFailuresAreJudgedWithoutThePath) {
  // The home folder's name contains "lock", so any message quoting this path would count as
  // transient if the path were not removed first.
  const fs::path db = "/home/lockhart/.local/share/x/graph-db/0123";
  struct Case {
    std::string message;
    bool transient;
  };
  // The last three quote the path in different forms: with .wal appended, whole, and the parent
  // folder alone. Each must be judged by the remaining words, which hold no transient phrase. The
  // BUSY case checks that letter case is ignored.
  const Case cases[] = {
      {"open failed: IO exception: Could not set lock on file : " + db.string() + "\nSee the docs", true},
      {"open failed: Device or resource BUSY", true},
      {"open failed: Resource temporarily unavailable", true},
      {"open failed: No space left on device", true},
      {"open failed: operation timed out", true},
      {"open failed: Permission denied", true},
      {"open failed: the database file is in use by this process", true},
      {"open failed: Cannot open file " + db.string() + ".wal: Is a directory", false},
      {"open failed: Runtime exception: unable to read the header of " + db.string(), false},
      {"schema (Note) failed: Catalog exception: in " + db.parent_path().string(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_transient_open_error(c.message, db), c.transient) << c.message;
}
