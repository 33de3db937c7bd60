// A benchmark whose driver fails fails: its script exits non-zero, and `make bench` (bench/run.sh)
// runs the others, names the failed one with its status in its last line and in the figures
// table, and exits non-zero. The drivers are broken on purpose with ORVANE_BENCH_CRASH=1, which
// every driver honours before it measures anything (bench/timing.hpp, bench/lib/pairs.mjs).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/process.hpp"
#include "testing/temp_dir.hpp"

namespace {

using orvane::ProcessOptions;
using orvane::run_process;

const std::string kSource = ORVANE_SOURCE_DIR;
const std::string kBuild = ORVANE_BUILD_DIR;

ProcessOptions in_checkout(std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  ProcessOptions options;
  options.cwd = kSource;
  env.emplace_back("BUILD", kBuild);
  options.env = std::move(env);
  options.time_limit = std::chrono::minutes(2);
  return options;
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BenchFailure, AScriptWhoseDriverFailsExitsNonZero) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  };
  orvane::testing_support::TempDir figures;
  const std::vector<Case> cases = {
      // a C++ driver that dies (as the graph engine's checkpoint crash did), its figures so far kept
      {"C++ driver", {"bash", "bench/ontology_writes.sh", "200", "10", "10", "1"}},
      {"C++ driver, figures read by command substitution", {"bash", "bench/graph_db.sh", "10", "1", "100"}},
      // a Node driver, through the runner that starts it from web/
      {"Node driver", {"bash", "bench/lib/web_node.sh", "tree_bench.mjs", "10", "1", "flat"}},
      {"Node driver with its output kept", {"env", "ORVANE_BENCH_TEE=" + figures.path() + "/tree.txt", "bash",
                                            "bench/lib/web_node.sh", "tree_bench.mjs", "10", "1", "flat"}},
  };
  for (const auto& c : cases) {
    auto run = run_process(c.argv, in_checkout({{"ORVANE_BENCH_CRASH", "1"},
                                                {"ORVANE_BENCH_FIGURES", figures.path() + "/figures.tsv"}}));
    EXPECT_FALSE(run.timed_out) << c.what;
    EXPECT_FALSE(run.success()) << c.what << ": " << run.out << run.err;
    EXPECT_NE(run.err.find("fails on purpose"), std::string::npos) << c.what << ": " << run.err;
  }
}

TEST(BenchFailure, MakeBenchRunsTheRestAndNamesTheFailedOnes) {
  orvane::testing_support::TempDir results;
  const std::string figures = results.path() + "/figures.tsv";
  // an earlier figure of a benchmark that is not run stays in the table
  std::ofstream(figures) << "ipc\tround trip\t0.10 ms\t≤ 1 ms\tmet\t0.50 0.40 0.30\t2026-01-01T00:00:00Z\n";
  // `-o build`: the build is the test's own, already made
  auto run = run_process({"make", "--no-print-directory", "-o", "build", "bench", "BUILD=" + kBuild},
                         in_checkout({{"ORVANE_BENCH_ONLY", "ontology_writes,tree"},
                                      {"ORVANE_BENCH_BREAK", "ontology_writes,tree"},
                                      {"ORVANE_BENCH_FIGURES", figures}}));
  ASSERT_FALSE(run.timed_out);
  EXPECT_NE(run.exit_code(), 0) << run.out << run.err;
  // both ran, each failed, and the last line names both with their statuses
  EXPECT_NE(run.out.find("== ontology_writes:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("== tree:"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("failed benchmarks: ontology_writes (status 134) tree (status 70)"), std::string::npos)
      << run.err;
  const std::string table = read(results.path() + "/table.md");
  EXPECT_NE(table.find("Failed in the last run: ontology_writes (status 134), tree (status 70)."), std::string::npos)
      << table;
  EXPECT_NE(table.find("| ipc | round trip | 0.10 ms | ≤ 1 ms | met | 0.50 0.40 0.30 |"), std::string::npos) << table;
}

TEST(BenchFailure, MakeBenchPassesWhenTheDriversThatRanSucceeded) {
  orvane::testing_support::TempDir results;
  // a driver broken on purpose that is not run does not fail the run; the one that runs, at a
  // small size, succeeds and records its figures
  auto run = run_process({"make", "--no-print-directory", "-o", "build", "bench", "BUILD=" + kBuild},
                         in_checkout({{"ORVANE_BENCH_ONLY", "graph_db"},
                                      {"ORVANE_BENCH_ARGS", "20 1 200"},
                                      {"ORVANE_BENCH_BREAK", "tree"},
                                      {"ORVANE_BENCH_FIGURES", results.path() + "/figures.tsv"}}));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code(), 0) << run.out << run.err;
  EXPECT_NE(run.out.find("all 1 benchmarks ran"), std::string::npos) << run.out;
  EXPECT_NE(read(results.path() + "/table.md").find("| graph_db |"), std::string::npos);
}

}  // namespace
