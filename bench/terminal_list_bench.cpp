// The session listing with 20 agent sessions and 5,000 session logs: with every conversation id
// known, against a peer that, like the listing, already knows its sessions' process ids and asks
// the process table for those alone (`ps -o pid=,ppid=,command= -p <the 20 ids>`), in interleaved
// pairs; beside it, the cold figure against one `ps -axo pid=,ppid=,command=` listing every process.
// And, with ids still unknown (every listing scans the logs), how long a keystroke waits for
// `terminal_write` meanwhile.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/process.hpp"
#include "terminal/close.hpp"
#include "terminal/list.hpp"
#include "terminal/session.hpp"
#include "terminal/sessions.hpp"
#include "timing.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane_bench;

namespace {

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// 2,500 codex and 2,500 claude logs, in date and project folders, none for the sessions' folder.
void make_logs(const fs::path& codex, const fs::path& claude) {
  for (int i = 0; i < 2500; ++i) {
    write(codex / "2026" / std::to_string(1 + i % 12) / std::to_string(1 + i % 28) / ("rollout-" + std::to_string(i) + ".jsonl"),
          R"({"type":"session_meta","payload":{"id":"c)" + std::to_string(i) + R"(","cwd":"/elsewhere/)" +
              std::to_string(i) + "\"}}\n{\"type\":\"event\"}\n");
    std::string body;
    for (int l = 0; l < 20; ++l) body += R"({"type":"user","message":"line )" + std::to_string(l) + "\"}\n";
    body += R"({"sessionId":"s)" + std::to_string(i) + R"(","cwd":"/elsewhere/)" + std::to_string(i) + "\"}\n";
    write(claude / ("-project-" + std::to_string(i % 50)) / ("s" + std::to_string(i) + ".jsonl"), body);
  }
}

// One `ps` run (its whole output read), in ms.
double ps_once(const std::vector<std::string>& argv) {
  auto start = Clock::now();
  const auto run = orvane::run_process(argv);
  const double ms = ms_since(start);
  if (!run.success()) {
    std::fprintf(stderr, "ps failed: %s\n", run.err.c_str());
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("orvane-list-bench-" + std::to_string(::getpid()));
  const fs::path bin = work / "bin", codex = work / "codex" / "sessions", claude = work / "claude" / "projects";
  make_logs(codex, claude);
  for (auto name : {"claude", "codex"}) {
    write(bin / name, "#!/bin/sh\nexec sleep 100000\n");
    ::chmod((bin / name).c_str(), 0755);
  }
  ::setenv("CODEX_HOME", (work / "codex").c_str(), 1);
  ::setenv("CLAUDE_CONFIG_DIR", (work / "claude").c_str(), 1);

  auto state = std::make_shared<TerminalState>();
  terminal::Host host;
  auto start_sessions = [&](const std::string& prefix, bool known) {
    for (int i = 0; i < 20; ++i) {
      terminal::CreateRequest r;
      r.id = prefix + std::to_string(i);
      const bool is_claude = i % 2 == 0;
      r.shell = (bin / (is_claude ? "claude" : "codex")).string();
      if (known) r.args = is_claude ? std::vector<std::string>{"--session-id", "id-" + r.id}
                                    : std::vector<std::string>{"resume", "id-" + r.id};
      r.cwd = "/work/project-" + std::to_string(i);
      terminal::create_session(state, host, "main", r);
    }
  };

  // Ids known: a listing reads the process table and nothing else.
  start_sessions("known-", true);
  const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 30;
  std::string ids;
  for (const auto& row : terminal::list_sessions(*state)) ids += (ids.empty() ? "" : ",") + std::to_string(row.pid);
  auto listing = [&] {
    auto start = Clock::now();
    auto rows = terminal::list_sessions(*state);
    const double ms = ms_since(start);
    if (rows.size() != 20) std::fprintf(stderr, "listed %zu sessions\n", rows.size());
    return ms;
  };
  const auto known = pairs(runs, listing, [&] { return ps_once({"ps", "-o", "pid=,ppid=,command=", "-p", ids}); });
  const auto cold = pairs(runs, listing, [&] { return ps_once({"ps", "-axo", "pid=,ppid=,command="}); });

  // Ids unknown: every listing walks the 5,000 logs; keystrokes go on meanwhile.
  terminal::close_all_sessions(*state, std::nullopt);
  start_sessions("unknown-", false);
  std::vector<double> scans, during, idle;
  auto keystroke = [&](std::vector<double>& into) {
    auto start = Clock::now();
    terminal::write_session(*state, "unknown-1", "x");
    into.push_back(ms_since(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  for (int i = 0; i < 5; ++i) {
    std::atomic<bool> done{false};
    std::thread lister([&] {
      auto start = Clock::now();
      terminal::list_sessions(*state);
      scans.push_back(ms_since(start));
      done = true;
    });
    while (!done) keystroke(during);
    lister.join();
    // As many keystrokes with no listing running: what the machine itself adds.
    for (std::size_t n = idle.size(), want = during.size(); n < want; ++n) keystroke(idle);
  }
  auto p99 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 99 / 100];
  };
  const double worst_write = *std::max_element(during.begin(), during.end());
  const double worst_idle = *std::max_element(idle.begin(), idle.end());
  terminal::close_all_sessions(*state, std::nullopt);
  fs::remove_all(work);

  char text[4096];
  std::snprintf(text, sizeof text,
                "terminal_list, 20 agent sessions, ids known: %.2f ms; ps -p of the 20 known ids: %.2f ms; ratio %.2f (bound 1.0)%s\n"
                "  cold: against ps -axo listing every process: %.2f ms against %.2f ms; ratio %.2f%s\n"
                "terminal_list, ids unknown, 5,000 logs scanned: first %.1f ms, then %.1f ms (median of 5; unchanged logs are not read again)\n"
                "terminal_write during the scans: median %.3f ms, 99th %.3f ms, worst %.3f ms over %zu writes (bound 5 ms at the 99th);"
                " with no scan: 99th %.3f ms, worst %.3f ms\n",
                known.ours, known.peer, known.ratio, pairs_note(known).c_str(), cold.ours, cold.peer, cold.ratio,
                pairs_note(cold).c_str(), scans.front(), median(scans), median(during), p99(during), worst_write,
                during.size(), p99(idle), worst_idle);
  std::fputs(text, stdout);
  if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out, std::ios::app) << text;
  // The worst single write also counts the machine's own scheduling (the no-scan figure shows it).
  record_ratio("terminal_list, ids known ÷ ps -p of the known ids", known, 1.0);
  record_ratio("terminal_list, ids known ÷ ps -axo (cold, every process)", cold, -1);
  char write99[32];
  std::snprintf(write99, sizeof write99, "%.3f ms", p99(during));
  record_figure("terminal_write during a log scan, 99th percentile", write99, "≤ 5 ms", p99(during) <= 5.0 ? "met" : "NOT met");
  // A target missed is in the figures; the driver itself succeeded.
  return 0;
}
