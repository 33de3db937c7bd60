// Crash recovery for real: a child writing through the back end is killed with SIGKILL at random
// moments; the database is then reopened through the back end and every committed row must be
// there (after an interrupted reference write, in the quarantined copy). The mirror writers go
// through the commands' bodies.
//
// Kills per kind: ORVANE_GRAPH_CRASH_KILLS (default 10; each kill costs two full opens, and a
// full open with the engine's default buffer pool is a few hundred milliseconds). The seed is
// printed; ORVANE_GRAPH_CRASH_SEED repeats a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "graph_db/files.hpp"
#include "graph_db/open.hpp"
#include "graph_db/state.hpp"
#include "graph_db/test_child.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace orvane::graph;
using namespace orvane::graph::testing;
using orvane::GraphDbState;
using orvane::testing_support::TempDir;

namespace {

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::int64_t count(Connection& conn, const std::string& pattern) {
  return conn.query("MATCH " + pattern + " RETURN count(*) AS c").rows()[0]["c"].get<std::int64_t>();
}

std::int64_t count_open(GraphDbState& state, const std::string& pattern) {
  std::lock_guard lock(state.db_mutex);
  Connection conn(*state.db);
  return count(conn, pattern);
}

int quarantines(const fs::path& db) {
  int n = 0;
  const std::string prefix = db.filename().string() + ".corrupt-";
  for (const auto& e : fs::directory_iterator(db.parent_path())) {
    auto name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.find('.', prefix.size()) == std::string::npos) ++n;
  }
  return n;
}

struct Kind {
  const char* mode;
  int max_delay_ms;  // kills land uniformly within this long after the child is ready
};

// One kind: `kills` rounds (XDG_DATA_HOME names `data_home` in this process too) of start, write, kill, reopen and check. Returns failures as text
// (gtest assertions are not used off the main thread).
struct Outcome {
  std::vector<std::string> failures;
  int marked = 0;     // kills that left the write marker
  int in_flight = 0;  // kills after a commit that the child had not yet reported
  int kept = 0;       // quarantined copies that held committed rows
};

std::mutex checking;

Outcome run_kind(const Kind& kind, int kills, std::uint32_t seed, const std::string& data_home) {
  Outcome outcome;
  auto& failures = outcome.failures;
  auto fail = [&](int round, const std::string& what) {
    failures.push_back(std::string(kind.mode) + " round " + std::to_string(round) + ": " + what);
  };
  std::mt19937 random(seed);
  const std::string root = std::string("/crash/") + kind.mode;
  const fs::path db = resolve_db_path(root);
  const fs::path marker = write_marker_path(db);
  GraphDbState state;
  std::string warned;  // what the last reopen warned, for the failure text
  state.warn = [&](const std::string& w) { warned = w; };
  long committed = 0;  // rows acknowledged in the live database
  std::optional<std::string> last_recovered;
  for (int round = 0; round < kills; ++round) {
    std::optional<long> acked;
    {
      Child child(kind.mode, root, data_home);
      auto ready = child.line(std::chrono::seconds(60));
      if (ready != "ready") {
        fail(round, "child did not start: " + ready.value_or("(nothing)"));
        return outcome;
      }
      std::uniform_int_distribution<int> delay(0, kind.max_delay_ms);
      acked = child.last_ok_within(std::chrono::milliseconds(delay(random)));
      child.kill();
      if (auto rest = child.last_ok_within(std::chrono::milliseconds(200))) acked = rest;  // written before the kill
    }
    const bool marked = fs::is_regular_file(marker);
    outcome.marked += marked;
    warned.clear();
    // The application holds one database at a time; so does this process while it checks (the
    // children write in parallel).
    std::lock_guard one_database(checking);
    auto status = ensure_open(state, root);
    if (!status.connected) {
      fail(round, "reopen failed: " + status.error.value_or("?"));
      return outcome;
    }
    const bool quarantined = status.recovered != last_recovered;
    last_recovered = status.recovered;
    if (fs::exists(marker)) fail(round, "the marker survived the reopen");
    if (quarantines(db) > 3) fail(round, "more than three quarantines kept");
    const std::string m = kind.mode;
    const bool quarantine_expected = m == "ref" && marked;
    if (quarantined != quarantine_expected) {
      fail(round, std::string(quarantined ? "quarantined" : "not quarantined") + (marked ? " after" : " without") +
                      " a marker" +
                      (warned.empty() ? std::string() : " (" + warned + ")"));
      return outcome;
    }
    if (m == "auto" || m == "batch" || m == "ref") {
      const std::string table = m == "ref" ? "RefResource" : "Note";
      const long step = m == "auto" ? 1 : m == "batch" ? kBatch : kRefs;
      if (acked) committed = *acked;
      std::int64_t rows = 0;
      if (quarantined) {
        if (count_open(state, "(n:" + table + ")") != 0) fail(round, "rebuilt database not empty");
        state.close();
        Database copy(*status.recovered);  // opened as every open is: the torn tail is dropped
        Connection conn(copy);
        rows = count(conn, "(n:" + table + ")");
        outcome.kept += rows > 0;
        if (m == "ref" && count(conn, "(:RefResource)-[:HAS_REFERENCE]->(:RefOccurrence)-[:TARGETS]->(:RefResource)") != rows) {
          fail(round, "the quarantined copy holds a projection without its occurrences");
        }
      } else {
        rows = count_open(state, "(n:" + table + ")");
      }
      outcome.in_flight += rows > committed;
      if (rows < committed || rows > committed + step || rows % step != 0) {
        fail(round, table + " rows " + std::to_string(rows) + " after " + std::to_string(committed) + " committed");
      }
      committed = quarantined ? 0 : rows;
    } else {  // agent: the ontology stays, the agent tables are whole or, after a marker, empty
      auto entities = count_open(state, "(e:Entity)");
      auto agents = count_open(state, "(a:AgentNode)");
      if (entities != kEntities) fail(round, "entities " + std::to_string(entities));
      if (marked ? agents != 0 : agents != 0 && agents != kAgents) fail(round, "agents " + std::to_string(agents));
    }
    state.close();
  }
  return outcome;
}

}  // namespace

TEST(GraphCrashRecovery, KilledWritersLoseNoCommittedRow) {
  const int kills = env_int("ORVANE_GRAPH_CRASH_KILLS", 10);
  const auto seed = static_cast<std::uint32_t>(env_int("ORVANE_GRAPH_CRASH_SEED", static_cast<int>(std::random_device{}())));
  std::printf("crash recovery: %d kills per kind, seed %u\n", kills, seed);
  const Kind kinds[] = {{"auto", 60}, {"batch", 400}, {"agent", 300}, {"ref", 2500}};
  TempDir tmp;
  // One data folder for the children and this process (each kind has its own root).
  const std::string data_home = tmp.path() + "/data";
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  std::vector<Outcome> results(std::size(kinds));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    threads.emplace_back([&, i] {
      results[i] = run_kind(kinds[i], kills, seed + static_cast<std::uint32_t>(i), data_home);
    });
  }
  for (auto& t : threads) t.join();
  ::unsetenv("XDG_DATA_HOME");
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    std::printf("  %-5s %d kills: %d with the marker left, %d after an unreported commit, %d quarantined copies "
                "holding committed rows\n",
                kinds[i].mode, kills, results[i].marked, results[i].in_flight, results[i].kept);
    for (const auto& f : results[i].failures) ADD_FAILURE() << f;
  }
}

// A log cut inside its last transaction (what a kill during a large commit leaves): the open keeps
// every earlier commit and moves nothing aside.
TEST(GraphCrashRecovery, TornLastTransactionKeepsEarlierCommits) {
  TempDir tmp;
  const std::string data_home = tmp.path() + "/data";
  const fs::path db = fs::path(data_home) / ORVANE_BUNDLE_ID / "graph-db" / fnv1a64_hex("/torn");
  long acked = 0;
  {
    Child child("batch", "/torn", data_home);
    ASSERT_EQ(child.line(std::chrono::seconds(60)), "ready");
    while (acked < 3L * kBatch) {
      auto line = child.line(std::chrono::seconds(60));
      ASSERT_TRUE(line);
      if (line->rfind("ok ", 0) == 0) acked = std::stol(line->substr(3));
    }
    child.kill();
  }
  const fs::path wal = db.string() + ".wal";
  ASSERT_TRUE(fs::exists(wal));
  const auto size = fs::file_size(wal);
  // The last commit is a few hundred kilobytes: cut well inside it.
  fs::resize_file(wal, size - 4096);

  GraphDbState state;
  state.warn = [](const std::string&) {};
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  auto status = ensure_open(state, "/torn");
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(status.connected) << status.error.value_or("");
  EXPECT_EQ(status.recovered, std::nullopt);
  EXPECT_EQ(status.path, db.string());
  auto rows = count_open(state, "(n:Note)");
  EXPECT_GE(rows, acked - kBatch);
  EXPECT_EQ(rows % kBatch, 0);
}
