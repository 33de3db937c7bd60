// Crash recovery for real: a child writing through the back end is killed with SIGKILL at random
// moments; the database is then reopened through the back end and every committed row must be
// there (after an interrupted reference write, in the quarantined copy). The mirror writers go
// through the commands' bodies.
//
// Kills per kind: ORVANE_GRAPH_CRASH_KILLS (default 10; each kill costs two full opens and a
// run of the helper, and a full open with the engine's default buffer pool is a few hundred
// milliseconds). The kind, round and seed are printed before each check; ORVANE_GRAPH_CRASH_SEED
// repeats a run.
//
// The reopen replays a killed writer's log in the helper program first (log_check.hpp), as the
// application does: an engine crash there must never end this process. A log that crashes the
// engine also padded is set aside and the database opened as of its last checkpoint, which holds
// every acknowledged write of the kinds that end with a checkpoint (all but "auto"); a database
// the engine cannot open even so would lose committed rows, and fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "graph_db/files.hpp"
#include "graph_db/log_check.hpp"
#include "graph_db/open.hpp"
#include "graph_db/state.hpp"
#include "graph_db/test_child.hpp"
#include "lib/process.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace orvane::graph;
using namespace orvane::graph::testing;
using orvane::GraphDbState;
using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;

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
  int crashed = 0;    // reopens on which the engine crashed (in the helper), also without the log
  int unreadable = 0;  // quarantined copies on which the engine crashed, also without the log
  int padded = 0;      // logs that crashed the engine and were replayed padded (reopens and copies)
  int without_log = 0;  // logs that crashed the engine also padded: the database opened without them
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
  state.log_check_program = GRAPH_DB_LOG_CHECK;
  std::string warned;  // what the last reopen warned
  state.warn = [&](const std::string& w) { warned += (warned.empty() ? "" : "; ") + w; };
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
    std::printf("checking %s round %d (seed %u)\n", kind.mode, round, seed);
    std::fflush(stdout);
    auto status = ensure_open(state, root);
    if (!status.connected) {
      fail(round, "reopen failed: " + status.error.value_or("?"));
      return outcome;
    }
    const bool quarantined = status.recovered != last_recovered;
    last_recovered = status.recovered;
    const bool crashed = quarantined && contains(warned, "panic: the engine crashed replaying the log");
    outcome.crashed += crashed;
    if (crashed) fail(round, "the engine crashed on the log and on the database without it: " + warned);
    outcome.padded += contains(warned, "replayed it padded to a whole page");
    outcome.without_log += contains(warned, "opened the database as of its last checkpoint");
    if (fs::exists(marker)) fail(round, "the marker survived the reopen");
    if (quarantines(db) > 3) fail(round, "more than three quarantines kept");
    const std::string m = kind.mode;
    const bool quarantine_expected = m == "ref" && marked;
    if (quarantined != (quarantine_expected || crashed)) {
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
        // The copy is opened as the application opens a file: its log replayed by the helper first
        // (which drops a torn tail). A copy the engine crashes on holds nothing this test can read.
        LogCheck check;
        if (!crashed && has_pending_log(*status.recovered)) {
          check = replay_log_in_child(GRAPH_DB_LOG_CHECK, *status.recovered);
          outcome.padded += check.padded && check.outcome == LogCheck::Outcome::replayed;
          outcome.without_log += check.outcome == LogCheck::Outcome::without_log;
        }
        if (crashed || check.outcome == LogCheck::Outcome::crashed) {
          outcome.unreadable += !crashed;
          if (!crashed) fail(round, "the engine crashed on the quarantined copy and on it without its log");
          committed = 0;
          continue;
        }
        std::optional<Database> copy;
        try {
          copy.emplace(*status.recovered);
        } catch (const Error& e) {
          fail(round, std::string("the quarantined copy does not open: ") + e.what());
          committed = 0;
          continue;
        }
        Connection conn(*copy);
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
      if (entities != (crashed ? 0 : kEntities)) fail(round, "entities " + std::to_string(entities));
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
  std::fflush(stdout);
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
    std::printf(
        "  %-5s %d kills: %d with the marker left, %d after an unreported commit, %d quarantined copies "
        "holding committed rows; engine crashes: %d logs replayed padded, %d opened without the log, %d reopens "
        "and %d quarantined copies unreadable\n",
        kinds[i].mode, kills, results[i].marked, results[i].in_flight, results[i].kept, results[i].padded,
        results[i].without_log, results[i].crashed, results[i].unreadable);
    for (const auto& f : results[i].failures) ADD_FAILURE() << f;
  }
}

// A writer of bare transactions ("txn": its log holds every commit since the engine's last
// checkpoint) of `root` killed after at least three commits; the number it acknowledged. The
// database files stay as the kill left them.
long kill_batch_writer_after_three_commits(const std::string& root, const std::string& data_home) {
  long acked = 0;
  Child child("txn", root, data_home);
  if (child.line(std::chrono::seconds(60)) != "ready") return -1;
  while (acked < 3L * kBatch) {
    auto line = child.line(std::chrono::seconds(60));
    if (!line) return -1;
    if (line->rfind("ok ", 0) == 0) acked = std::stol(line->substr(3));
  }
  child.kill();
  return acked;
}

fs::path db_in(const std::string& data_home, const std::string& root) {
  return fs::path(data_home) / ORVANE_BUNDLE_ID / "graph-db" / fnv1a64_hex(root);
}

// ensure_open with XDG_DATA_HOME set to `data_home` for the call.
GraphDbStatus open_in(GraphDbState& state, const std::string& data_home, const std::string& root) {
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  auto status = ensure_open(state, root);
  ::unsetenv("XDG_DATA_HOME");
  return status;
}

// A log cut inside its last transaction (what a kill during a large commit leaves): the open keeps
// every earlier commit and moves nothing aside.
TEST(GraphCrashRecovery, TornLastTransactionKeepsEarlierCommits) {
  TempDir tmp;
  const std::string data_home = tmp.path() + "/data";
  const fs::path db = db_in(data_home, "/torn");
  const long acked = kill_batch_writer_after_three_commits("/torn", data_home);
  ASSERT_GT(acked, 0);
  const fs::path wal = db.string() + ".wal";
  ASSERT_TRUE(fs::exists(wal));
  const auto size = fs::file_size(wal);
  // The last commit is a few hundred kilobytes: cut well inside it.
  fs::resize_file(wal, size - 4096);

  GraphDbState state;
  state.warn = [](const std::string&) {};
  state.log_check_program = GRAPH_DB_LOG_CHECK;
  auto status = open_in(state, data_home, "/torn");
  ASSERT_TRUE(status.connected) << status.error.value_or("");
  EXPECT_EQ(status.recovered, std::nullopt);
  EXPECT_EQ(status.path, db.string());
  auto rows = count_open(state, "(n:Note)");
  EXPECT_GE(rows, acked - kBatch);
  EXPECT_EQ(rows % kBatch, 0);
}

// The engine's log reader copies past the end of a last page shorter than the read in progress:
// a log cut a byte after a page boundary inside a record makes the process that replays it crash.
// The open meets that crash in the helper, replays the log padded to a whole page and keeps every
// earlier commit, without moving anything aside.
TEST(GraphCrashRecovery, LogCutThatCrashesTheEngineIsReplayedPadded) {
  TempDir tmp;
  const std::string data_home = tmp.path() + "/data";
  const fs::path db = db_in(data_home, "/padded");
  const fs::path wal = db.string() + ".wal";
  const long acked = kill_batch_writer_after_three_commits("/padded", data_home);
  ASSERT_GT(acked, 0);
  const fs::path saved = tmp.path() + "/saved";
  fs::create_directories(saved);
  fs::copy_file(db, saved / "db");
  fs::copy_file(wal, saved / "db.wal");
  const auto size = fs::file_size(wal);
  auto cut_at = [&](std::uintmax_t cut) {
    fs::copy_file(saved / "db", db, fs::copy_options::overwrite_existing);
    fs::copy_file(saved / "db.wal", wal, fs::copy_options::overwrite_existing);
    fs::remove(db.string() + ".shadow");
    fs::resize_file(wal, cut);
  };
  // Cuts 32 KiB apart in the last commit (1.7 MB), until the engine alone crashes on one.
  std::optional<std::uintmax_t> crashing;
  for (std::uintmax_t back = 1; back <= 16 && !crashing; ++back) {
    const auto cut = (size / 4096 - back * 8) * 4096 + 1;
    cut_at(cut);
    auto raw = orvane::run_process({GRAPH_DB_LOG_CHECK, db.string()});  // no padding: the engine as it is
    if (WIFSIGNALED(raw.wait_status)) crashing = cut;
  }
  ASSERT_TRUE(crashing) << "no cut crashed the engine: the log padding of log_check.cpp may have become unneeded";
  cut_at(*crashing);

  GraphDbState state;
  std::vector<std::string> warnings;
  state.warn = [&](const std::string& w) { warnings.push_back(w); };
  state.log_check_program = GRAPH_DB_LOG_CHECK;
  auto status = open_in(state, data_home, "/padded");
  ASSERT_TRUE(status.connected) << status.error.value_or("");
  EXPECT_EQ(status.recovered, std::nullopt);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "graph db at " + db.string() +
                " has a log whose torn last record crashed the engine; replayed it padded to a whole page");
  auto rows = count_open(state, "(n:Note)");
  EXPECT_GE(rows, acked - kBatch);
  EXPECT_EQ(rows % kBatch, 0);
}

// The names of the logs set aside beside the database at `db`, sorted.
std::vector<std::string> set_aside_logs(const fs::path& db) {
  std::vector<std::string> names;
  const std::string prefix = db.filename().string() + ".unreplayed-";
  for (const auto& e : fs::directory_iterator(db.parent_path())) {
    auto name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A helper that crashes the way the engine does on a log it cannot replay, even padded, and
// otherwise is the real helper.
std::string helper_crashing_on_any_log(const TempDir& tmp) {
  const std::string helper = tmp.path() + "/crash-on-log";
  write_file(helper, std::string("#!/bin/sh\n[ -s \"$1.wal\" ] && kill -SEGV $$\nexec ") + GRAPH_DB_LOG_CHECK + " \"$1\"\n");
  fs::permissions(helper, fs::perms(0755));
  return helper;
}

// A log the engine crashes on even padded: the database opens as of its last checkpoint, which a
// batch write ends with, so every acknowledged batch is there; the log is kept aside (with the
// shadow file, when a checkpoint was in progress) as the writer left it, and nothing is
// quarantined.
TEST(GraphCrashRecovery, LogThatCrashesTheEngineEvenPaddedIsSetAside) {
  TempDir tmp;
  const std::string data_home = tmp.path() + "/data", root = "/aside";
  const fs::path db = db_in(data_home, root);
  // Kills a `mode` writer once it has acknowledged `more` rows after its first commit.
  auto kill_after = [&](const char* mode, long more) {
    Child child(mode, root, data_home);
    EXPECT_EQ(child.line(std::chrono::seconds(60)), "ready");
    long acked = 0, first = -1;
    while (first < 0 || acked < first + more) {
      auto line = child.line(std::chrono::seconds(60));
      if (!line) return -1L;
      if (line->rfind("ok ", 0) == 0) {
        acked = std::stol(line->substr(3));
        if (first < 0) first = acked;
      }
    }
    child.kill();
    return acked;
  };
  const long batches = kill_after("batch", 2 * kBatch);  // checkpointed batches
  ASSERT_GE(batches, 3L * kBatch);
  const long autos = kill_after("auto", 20);  // then single statements, only in the log
  ASSERT_GT(autos, batches);
  ASSERT_TRUE(has_pending_log(db));
  const std::string log = db.string() + ".wal";
  const std::string log_before = read_file(log);

  GraphDbState state;
  std::vector<std::string> warnings;
  state.warn = [&](const std::string& w) { warnings.push_back(w); };
  state.log_check_program = helper_crashing_on_any_log(tmp);
  auto status = open_in(state, data_home, root);
  ASSERT_TRUE(status.connected) << status.error.value_or("");
  EXPECT_EQ(status.recovered, std::nullopt);
  EXPECT_EQ(quarantines(db), 0);
  auto aside = set_aside_logs(db);
  ASSERT_EQ(aside.size(), 1u);
  const std::string kept = (db.parent_path() / aside[0]).string();
  EXPECT_EQ(aside[0].substr(aside[0].size() - 4), ".wal");
  EXPECT_EQ(read_file(kept), log_before);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(contains(warnings[0], "graph db at " + db.string() + " has a log that crashed the engine (signal 11 SIGSEGV)"))
      << warnings[0];
  EXPECT_TRUE(contains(warnings[0], "; opened the database as of its last checkpoint and kept the log at " + kept))
      << warnings[0];
  const auto rows = count_open(state, "(n:Note)");
  EXPECT_GE(rows, batches);
  EXPECT_LE(rows, batches + kBatch);
  EXPECT_EQ(rows % kBatch, 0);
}

// Logs set aside keep their names when several are set aside in one second, and only the three
// newest of a database are kept.
TEST(GraphCrashRecovery, ThreeNewestSetAsideLogsAreKept) {
  TempDir tmp;
  const fs::path db = tmp.path() + "/db", other = tmp.path() + "/other";
  write_file(db.string(), std::string(8192, 'x'));
  write_file(other.string(), "");
  write_file(other.string() + ".unreplayed-1.wal", "another database's");
  // The real helper refuses this file without its log too: the log and shadow file are put back.
  write_file(db.string() + ".wal", "log");
  write_file(db.string() + ".shadow", "shadow");
  auto check = replay_log_in_child(helper_crashing_on_any_log(tmp), db);
  EXPECT_EQ(check.outcome, LogCheck::Outcome::crashed);
  EXPECT_EQ(read_file(db.string() + ".wal"), "log");
  EXPECT_EQ(read_file(db.string() + ".shadow"), "shadow");
  EXPECT_EQ(set_aside_logs(db), std::vector<std::string>());
  fs::remove(db.string() + ".shadow");
  // A helper that opens anything without a log sets each aside.
  const std::string lenient = tmp.path() + "/lenient";
  write_file(lenient, "#!/bin/sh\n[ -s \"$1.wal\" ] && kill -SEGV $$\nexit 0\n");
  fs::permissions(lenient, fs::perms(0755));
  std::vector<std::string> kept;
  for (int i = 0; i < 5; ++i) {
    write_file(db.string() + ".wal", "log " + std::to_string(i));
    if (i == 4) write_file(db.string() + ".shadow", "shadow 4");
    check = replay_log_in_child(lenient, db);
    ASSERT_EQ(check.outcome, LogCheck::Outcome::without_log);
    EXPECT_FALSE(fs::exists(db.string() + ".wal"));
    kept.push_back(check.set_aside);
  }
  EXPECT_FALSE(fs::exists(db.string() + ".shadow"));
  auto aside = set_aside_logs(db);
  ASSERT_EQ(aside.size(), 4u);  // three logs, the newest with its shadow file
  for (int i = 2; i < 5; ++i) EXPECT_EQ(read_file(kept[i]), "log " + std::to_string(i));
  const std::string newest = kept[4].substr(0, kept[4].size() - 4);
  EXPECT_EQ(read_file(newest + ".shadow"), "shadow 4");
  EXPECT_FALSE(fs::exists(kept[0]));
  EXPECT_FALSE(fs::exists(kept[1]));
  EXPECT_EQ(read_file(other.string() + ".unreplayed-1.wal"), "another database's");
}

// What the open makes of the helper's outcome on a database whose writer was killed (its log left
// behind): a crash moves the database aside with its log as the writer left it; a refusal or a
// helper that cannot be started leaves the open to this process. A database closed cleanly has no
// log and is opened without the helper.
TEST(GraphCrashRecovery, LogLeftBehindIsReplayedByTheHelperFirst) {
  struct Case {
    const char* name;
    const char* script;  // the fake helper; none: a program that does not exist
    bool moved_aside;
    const char* warning;  // part of the one warning expected; none: no warning
  };
  const Case cases[] = {
      {"crash", "#!/bin/sh\nkill -SEGV $$\n", true, "is unreadable (panic: the engine crashed replaying the log of "},
      {"refusal", "#!/bin/sh\necho \"$1\" >> \"$0.calls\"\necho refused >&2\nexit 1\n", false, nullptr},
      {"missing", nullptr, false,
       "could not be started (No such file or directory (os error 2)); replaying it in this process"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string data_home = tmp.path() + "/data", root = "/helper";
    const fs::path db = db_in(data_home, root);
    long acked = 0;
    {
      Child child("auto", root, data_home);
      ASSERT_EQ(child.line(std::chrono::seconds(60)), "ready");
      while (acked < 20) {
        auto line = child.line(std::chrono::seconds(60));
        ASSERT_TRUE(line);
        if (line->rfind("ok ", 0) == 0) acked = std::stol(line->substr(3));
      }
      child.kill();
    }
    ASSERT_TRUE(has_pending_log(db));
    const auto log_size = fs::file_size(db.string() + ".wal");
    const std::string helper = tmp.path() + "/fake-check";
    if (c.script) {
      write_file(helper, c.script);
      fs::permissions(helper, fs::perms(0755));
    }

    GraphDbState state;
    std::vector<std::string> warnings;
    state.warn = [&](const std::string& w) { warnings.push_back(w); };
    state.log_check_program = helper;
    auto status = open_in(state, data_home, root);
    ASSERT_TRUE(status.connected) << status.error.value_or("");
    EXPECT_EQ(status.recovered.has_value(), c.moved_aside);
    if (c.warning) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_TRUE(contains(warnings[0], c.warning)) << warnings[0];
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>());
    }
    if (c.moved_aside) {
      EXPECT_EQ(count_open(state, "(n:Note)"), 0);
      EXPECT_EQ(fs::file_size(*status.recovered + ".wal"), log_size);
      EXPECT_EQ(set_aside_logs(db), std::vector<std::string>());  // put back for the quarantine
      continue;
    }
    EXPECT_GE(count_open(state, "(n:Note)"), acked);
    if (c.script) {
      EXPECT_EQ(read_file(helper + ".calls"), db.string() + "\n");
      state.close();  // a clean close folds the log in
      EXPECT_FALSE(has_pending_log(db));
      ASSERT_TRUE(open_in(state, data_home, root).connected);
      EXPECT_EQ(read_file(helper + ".calls"), db.string() + "\n");
    }
  }
}
