#include "graph_db/log_check.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>

#include "graph_db/engine.hpp"
#include "lib/process.hpp"

namespace orvane::graph {

namespace fs = std::filesystem;

namespace {

// The engine's file page (setup/lbug.sh builds it with the default of 4 KiB); its log reader
// reads in pages of this size from the start of the file.
constexpr std::uintmax_t kEnginePage = 4096;

fs::path log_path(const fs::path& db_path) { return fs::path(db_path.string() + ".wal"); }

struct Run {
  LogCheck::Outcome outcome;
  std::string detail;
};

Run run_child(const std::string& program, const fs::path& db_path) {
  ProcessOutput out;
  try {
    out = run_process({program, db_path.string()});
  } catch (const std::exception& e) {
    return {LogCheck::Outcome::unavailable, e.what()};
  }
  if (WIFSIGNALED(out.wait_status)) {
    const int sig = WTERMSIG(out.wait_status);
    const char* name = ::sigabbrev_np(sig);
    return {LogCheck::Outcome::crashed, "signal " + std::to_string(sig) + (name ? std::string(" SIG") + name : "")};
  }
  if (!out.success()) return {LogCheck::Outcome::refused, out.err};
  return {LogCheck::Outcome::replayed, {}};
}

}  // namespace

bool has_pending_log(const fs::path& db_path) {
  std::error_code ec;
  auto size = fs::file_size(log_path(db_path), ec);
  return !ec && size > 0;
}

LogCheck replay_log_in_child(const std::string& program, const fs::path& db_path) {
  auto first = run_child(program, db_path);
  if (first.outcome != LogCheck::Outcome::crashed) return {first.outcome, false, first.detail};

  const fs::path log = log_path(db_path);
  std::error_code ec;
  const auto size = fs::file_size(log, ec);
  const auto whole = (size + kEnginePage - 1) / kEnginePage * kEnginePage;
  if (ec || whole == size) return {first.outcome, false, first.detail};
  fs::resize_file(log, whole, ec);
  if (ec) return {first.outcome, false, first.detail};
  auto second = run_child(program, db_path);
  if (second.outcome == LogCheck::Outcome::crashed) {
    // Left as the writer left it, for whoever looks at the quarantined copy.
    if (fs::file_size(log, ec) == whole) fs::resize_file(log, size, ec);
  }
  return {second.outcome, true, second.detail};
}

std::string default_log_check_program() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path() / "orvane-graph-check").string();
}

int log_check_main(const std::string& db_path) {
  try {
    Database db(db_path);
    Connection conn(db);
    conn.query("RETURN 1");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace orvane::graph
