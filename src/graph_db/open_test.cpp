/*
 * Exercises the graph database commands against real database files in a temporary folder,
 * checking the JSON answers together with the files left on disk. The GraphDbOpen fixture points
 * XDG_DATA_HOME at that folder before it builds the dispatcher, then replaces the state's warn and
 * retry_sleep hooks so that tests can count warnings and pauses. The tests work through open,
 * status and close; run reaches past the commands to the state's database, and the locking tests
 * add a child process, a second state and several threads.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <thread>

#include "graph_db/commands.hpp"
#include "graph_db/files.hpp"
#include "graph_db/open.hpp"
#include "graph_db/state.hpp"
#include "graph_db/test_child.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::GraphDbState;
using orvane::graph::Connection;
using orvane::graph::testing::Child;
using orvane::testing_support::CommandDispatcher;
using orvane::testing_support::lexists;
using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;

namespace {

const json kNothing = {{"connected", false}, {"path", nullptr}, {"nodeCount", nullptr}, {"error", nullptr},
                       {"recovered", nullptr}};

// A folder that cannot be opened gives an empty set. Only names are collected, so a caller that
// cares about contents has to compare those itself.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.insert(entry.path().filename().string());
  return out;
}

// The commands over a data folder of the test's own (XDG_DATA_HOME, set while no call runs).
class GraphDbOpen : public ::testing::Test {
 protected:
  void SetUp() override { use_data_home(tmp.path() + "/data"); }
  void TearDown() override {
    // Ends the dispatcher and its states before the environment changes, since setenv is not safe
    // beside a thread that reads it.
    commands.reset();
    if (old_home) setenv("XDG_DATA_HOME", old_home->c_str(), 1); else unsetenv("XDG_DATA_HOME");
  }

  // May be called again within a test: the new dispatcher brings a fresh state with nothing open,
  // but warnings and sleeps are carried over.
  void use_data_home(const std::string& home) {
    commands.reset();
    data_home = home;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    commands.emplace(std::initializer_list<std::function<void(orvane::Dispatcher&)>>{orvane::register_graph_db_commands});
    auto& s = state();
    s.log_check_program = GRAPH_DB_LOG_CHECK;
    s.warn = [this](const std::string& w) {
      std::lock_guard lock(mutex);
      warnings.push_back(w);
    };
    s.retry_sleep = [this](std::chrono::milliseconds pause) {
      {
        std::lock_guard lock(mutex);
        sleeps.push_back(pause);
      }
      std::this_thread::sleep_for(pause);
    };
  }

  // The reference dies with the current dispatcher; fetch it again after use_data_home.
  GraphDbState& state() { return commands->states.get<GraphDbState>(); }
  std::string graph_dir() const { return data_home + "/" ORVANE_BUNDLE_ID "/graph-db"; }
  std::string db_of(const std::string& root) const { return graph_dir() + "/" + orvane::graph::fnv1a64_hex(root); }
  json open(const std::string& root) { return commands->ok("graphdb_open", {{"root", root}}); }
  json status() { return commands->ok("graphdb_status", json::object()); }
  json close() { return commands->ok("graphdb_close", json::object()); }

  // Runs `cypher` on the open database.
  json run(const std::string& cypher) {
    // Goes round the commands, so it takes the database lock itself. The caller must have a
    // database open and must not hold that lock already.
    std::lock_guard lock(state().db_mutex);
    Connection conn(*state().db);
    return conn.query(cypher).rows();
  }
  std::int64_t count(const std::string& table) {
    return run("MATCH (n:" + table + ") RETURN count(n) AS c")[0]["c"].get<std::int64_t>();
  }

  TempDir tmp;
  std::optional<std::string> old_home = getenv("XDG_DATA_HOME") ? std::optional<std::string>(getenv("XDG_DATA_HOME")) : std::nullopt;
  std::string data_home;
  // The hooks write to members declared below, which are destroyed before this one; TearDown's
  // reset ends it while they still exist.
  std::optional<CommandDispatcher> commands;
  std::mutex mutex;
  std::vector<std::string> warnings;
  std::vector<std::chrono::milliseconds> sleeps;
};

}  // namespace

TEST_F(GraphDbOpen, StatusOpenCloseAndOneFilePerRootSpelling) {
  EXPECT_EQ(status(), kNothing);
  EXPECT_EQ(close(), kNothing);

  const std::string db = db_of("/a/notes");
  auto opened = open("/a/notes");
  EXPECT_EQ(opened, (json{{"connected", true}, {"path", db}, {"nodeCount", 0}, {"error", nullptr}, {"recovered", nullptr}}));
  EXPECT_TRUE(fs::is_regular_file(db));
  // nodeCount counts Note nodes alone, so this one row takes it from 0 to 1.
  run("CREATE (:Note {path: 'a.md', title: 'A'})");
  EXPECT_EQ(status()["nodeCount"], 1);
  EXPECT_EQ(open("/a/notes")["nodeCount"], 1) << "the open root answers from the fast path";
  EXPECT_TRUE(warnings.empty());

  // Roots keep their case: another spelling is another database.
  auto other = open("/a/Notes");
  EXPECT_EQ(other["path"], db_of("/a/Notes"));
  EXPECT_NE(db_of("/a/Notes"), db);
  EXPECT_EQ(other["nodeCount"], 0);
  // Each switch of root closes the other database, so this count is read from the file again, not
  // from an object left open.
  EXPECT_EQ(open("/a/notes")["nodeCount"], 1);

  const json closed = {{"connected", false}, {"path", db}, {"nodeCount", nullptr}, {"error", nullptr}, {"recovered", nullptr}};
  EXPECT_EQ(close(), closed);
  EXPECT_EQ(status(), closed) << "the last path stays after a close";
  EXPECT_EQ(state().db, nullptr);
  EXPECT_EQ(open("/a/notes")["nodeCount"], 1) << "the data outlives a close";
}

TEST_F(GraphDbOpen, FolderFileAndDirectoryInTheWayAreReplaced) {
  fs::create_directories(data_home + "/" ORVANE_BUNDLE_ID);
  write_file(graph_dir(), "a file where the folder belongs");
  EXPECT_EQ(open("/w")["connected"], true);
  EXPECT_TRUE(fs::is_directory(graph_dir()));

  // A folder with something in it, so a plain remove would fail; it is deleted, not moved aside,
  // and recovered stays null.
  fs::create_directories(db_of("/v") + "/inside");
  write_file(db_of("/v") + "/inside/f", "x");
  auto opened = open("/v");
  EXPECT_EQ(opened["connected"], true) << opened;
  EXPECT_EQ(opened["recovered"], nullptr);
  EXPECT_TRUE(fs::is_regular_file(db_of("/v")));
}

// With "lock" in the data folder's name every engine message holds "lock" through its path: the
// garbage is still recognised as unreadable, not as locked.
TEST_F(GraphDbOpen, GarbageIsQuarantinedAndTheRecoveryIsReportedForThatDatabase) {
  use_data_home(tmp.path() + "/lockdown-home");
  const std::string db = db_of("/w");
  fs::create_directories(graph_dir());
  write_file(db, std::string(100000, 'g'));
  // A log beside the garbage must move with it and keep its suffix, so that the moved pair still
  // belongs together.
  write_file(db + ".wal", "garbage log");
  auto opened = open("/w");
  ASSERT_EQ(opened["connected"], true) << opened;
  ASSERT_TRUE(opened["recovered"].is_string());
  const std::string moved = opened["recovered"];
  EXPECT_EQ(moved.rfind(db + ".corrupt-", 0), 0u) << moved;
  EXPECT_EQ(read_file(moved), std::string(100000, 'g'));
  EXPECT_EQ(read_file(moved + ".wal"), "garbage log");
  // Garbage is not a transient error: no pause, and one warning in all, so checking the log added
  // none of its own.
  EXPECT_TRUE(sleeps.empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("graph db at " + db + " is unreadable (open failed: ", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find("); moved to " + moved + " and rebuilt empty — its ontology must be re-analyzed"),
            std::string::npos);
  EXPECT_EQ(count("Entity"), 0) << "rebuilt with the schema";

  EXPECT_EQ(status()["recovered"], moved);
  // The state remembers the recovery with its path, so another database does not show it, and
  // coming back to /w does.
  EXPECT_EQ(open("/other")["recovered"], nullptr);
  EXPECT_EQ(status()["recovered"], nullptr);
  EXPECT_EQ(open("/w")["recovered"], moved) << "kept for the rest of the process";
  EXPECT_EQ(close()["recovered"], moved);
}

TEST_F(GraphDbOpen, InterruptedWritesByMarker) {
  struct Case {
    const char* name;
    std::string marker;
    bool keeps_ontology;
  };
  // Only a readable marker with exactly the agent operation keeps the ontology; an empty, damaged,
  // absent or different operation moves the whole database aside.
  const Case cases[] = {
      {"agent mirror", "operation=ingest-agent-graph\nstartedAt=1700000000\n", true},
      {"empty operation", "operation=\nstartedAt=1700000000\n", false},
      {"unreadable", "operation=ingest-agent-graph\xff\n", false},
      {"no operation line", "startedAt=1700000000\n", false},
      {"reference projection", "operation=ingest-reference-graph\nstartedAt=1700000000\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = std::string("/w/") + c.name;
    const std::string db = db_of(root);
    ASSERT_EQ(open(root)["connected"], true);
    run("CREATE (:Entity {id: 'obj:a', kind: 'object'})-[:REL {predicate: 'p'}]->(:Entity {id: 'obj:b'})");
    run("CREATE (:AgentNode {id: 'x'})-[:AGENT_EDGE {rel: 'r'}]->(:AgentNode {id: 'y'})");
    // Closed in good order, so the marker written next is the only sign of an interrupted write.
    close();
    write_file(orvane::graph::write_marker_path(db).string(), c.marker);
    warnings.clear();

    auto opened = open(root);
    ASSERT_EQ(opened["connected"], true) << opened;
    EXPECT_FALSE(lexists(orvane::graph::write_marker_path(db).string()));
    EXPECT_EQ(count("AgentNode"), 0);
    ASSERT_EQ(warnings.size(), 1u);
    if (c.keeps_ontology) {
      EXPECT_EQ(opened["recovered"], nullptr);
      EXPECT_EQ(count("Entity"), 2);
      EXPECT_EQ(run("MATCH ()-[r:REL]->() RETURN count(r) AS c")[0]["c"], 1);
      EXPECT_EQ(warnings[0], "graph db at " + db +
                                 " had an interrupted agent-mirror write; rebuilding only AgentNode/AGENT_EDGE and "
                                 "preserving the ontology");
    } else {
      ASSERT_TRUE(opened["recovered"].is_string()) << opened;
      const std::string moved = opened["recovered"];
      EXPECT_EQ(moved.rfind(db + ".corrupt-", 0), 0u);
      EXPECT_TRUE(fs::is_regular_file(moved));
      EXPECT_EQ(count("Entity"), 0);
      EXPECT_EQ(warnings[0], "graph db at " + db + " had an interrupted native write; moved it to " + moved +
                                 " and rebuilt empty");
      EXPECT_EQ(status()["recovered"], moved);
      // The moved copy still holds what was committed.
      close();
      orvane::graph::Database copy(moved);
      Connection conn(copy);
      EXPECT_EQ(conn.query("MATCH (e:Entity) RETURN count(e) AS c").rows()[0]["c"], 2);
    }
  }
  // Another root's recovery is not this one's.
  EXPECT_EQ(open("/w/agent mirror")["recovered"], nullptr);
}

TEST_F(GraphDbOpen, FailingRebuildIsReportedWithTheSuffixAndNothingIsStored) {
  const std::string db = db_of("/w");
  fs::create_directories(graph_dir());
  write_file(db, std::string(100000, 'g'));
  // A log that is a folder and cannot follow the database aside (its quarantine names are taken by
  // folders), so the rebuilt database meets it too.
  write_file(db + ".wal/x", "");
  const auto now = orvane::graph::unix_seconds();
  // Quarantine names carry the time in seconds. If now is 1000, the names from 1000 to 1029 are
  // taken, which leaves the open below 30 seconds to run into one.
  for (auto secs = now; secs < now + 30; ++secs) {
    write_file(db + ".corrupt-" + std::to_string(secs) + ".wal/x", "");
  }
  auto opened = open("/w");
  EXPECT_EQ(opened["connected"], false);
  // The database itself did move, so the failed answer still names the copy, and the error carries
  // the suffix for a failed rebuild.
  ASSERT_TRUE(opened["recovered"].is_string()) << opened;
  ASSERT_TRUE(opened["error"].is_string());
  const std::string error = opened["error"];
  EXPECT_EQ(error.rfind("open failed: ", 0), 0u) << error;
  const std::string suffix = " (재생성 후에도 실패)";
  EXPECT_EQ(error.substr(error.size() - suffix.size()), suffix) << error;
  EXPECT_EQ(opened["path"], db);
  EXPECT_EQ(status(), kNothing) << "a failed open stores nothing";
  EXPECT_EQ(commands->error("graphdb_open", {{"root", 7}}).rfind("invalid args `root` for command `graphdb_open`", 0), 0u);
}

TEST_F(GraphDbOpen, DatabaseHeldByAnotherProcessIsTriedFourTimesAndLeftAlone) {
  const std::string db = db_of("/w");
  ASSERT_EQ(open("/w")["connected"], true);
  run("CREATE (:Entity {id: 'obj:a'})");
  close();
  Child holder("hold", "/w", data_home);
  // Waits until the child has the file open; opening earlier could win the race for the lock.
  ASSERT_EQ(holder.line(std::chrono::seconds(30)), "ready");
  // An agent-mirror marker waits for an open that succeeds.
  write_file(orvane::graph::write_marker_path(db).string(), "operation=ingest-agent-graph\nstartedAt=1\n");
  const auto before = names_in(graph_dir());
  const auto size = fs::file_size(db);

  auto opened = open("/w");
  EXPECT_EQ(opened["connected"], false);
  EXPECT_EQ(opened["recovered"], nullptr);
  const std::string error = opened["error"];
  EXPECT_EQ(error.rfind("open failed: ", 0), 0u) << error;
  EXPECT_NE(error.find("lock"), std::string::npos) << error;
  EXPECT_EQ(error.find("재생성"), std::string::npos);
  // Three pauses lie between four tries. The check has to come before ensure_open_or_err below,
  // which goes through the tries again and records more.
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(120)));
  EXPECT_EQ(names_in(graph_dir()), before);
  EXPECT_EQ(fs::file_size(db), size);
  EXPECT_EQ(status()["path"], nullptr);
  try {
    orvane::graph::ensure_open_or_err(state(), "/w");
    FAIL() << "a held database opened";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), error) << "the commands fail with the open's error";
  }

  // The child must be gone before the next open, which then finds the data intact and clears the
  // marker.
  EXPECT_EQ(holder.finish(), 0);
  auto later = open("/w");
  EXPECT_EQ(later["connected"], true) << later;
  EXPECT_EQ(count("Entity"), 1);
  EXPECT_FALSE(lexists(orvane::graph::write_marker_path(db).string()));
}

// The engine's lock does not keep this process out: two states of one process must not both
// hold one file, nor may two full opens of one state run at once.
TEST_F(GraphDbOpen, OneDatabaseObjectPerFileInThisProcess) {
  ASSERT_EQ(open("/w")["connected"], true);
  GraphDbState second;
  // Keeps the refused open from waiting, and out of the fixture's sleeps.
  second.retry_sleep = [](std::chrono::milliseconds) {};
  auto refused = orvane::graph::ensure_open(second, "/w");
  EXPECT_FALSE(refused.connected);
  EXPECT_EQ(refused.error, "open failed: the database file is in use by this process");
  EXPECT_EQ(refused.recovered, std::nullopt);
  EXPECT_EQ(open("/w")["connected"], true);
  close();

  std::vector<std::thread> threads;
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        // The parity makes the threads alternate: thread 0 asks for /v, /w, /v while thread 1 asks
        // for /w, /v, /w, so they keep replacing each other's database in the one state.
        auto status = orvane::graph::ensure_open(state(), (t + i) % 2 ? "/w" : "/v");
        std::lock_guard lock(failures_mutex);
        if (!status.connected) failures.push_back(status.error.value_or("not connected"));
      }
    });
  }
  for (auto& t : threads) t.join();
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
  // No pause means no open met another's lock: the full opens waited for each other instead.
  EXPECT_TRUE(sleeps.empty());
  EXPECT_TRUE(warnings.empty());
}
