#include "graph_db/log_check.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "graph_db/engine.hpp"
#include "graph_db/files.hpp"
#include "lib/process.hpp"

namespace orvane::graph {

namespace fs = std::filesystem;

namespace {

// The engine's file page (setup/lbug.sh builds it with the default of 4 KiB); its log reader
// reads in pages of this size from the start of the file.
constexpr std::uintmax_t kEnginePage = 4096;

// Logs set aside per database: the newest are kept.
constexpr std::size_t kLogsKept = 3;

fs::path log_path(const fs::path& db_path) { return fs::path(db_path.string() + ".wal"); }
fs::path shadow_path(const fs::path& db_path) { return fs::path(db_path.string() + ".shadow"); }

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// <db_path>.unreplayed-<n>: the stem of a set-aside log (<stem>.wal) and its shadow file (<stem>.shadow).
fs::path set_aside_stem(const fs::path& db_path, std::uint64_t n) {
  return fs::path(db_path.string() + ".unreplayed-" + std::to_string(n));
}

// The n of "<name>.unreplayed-<n>.wal".
std::optional<std::uint64_t> set_aside_number(std::string_view entry, std::string_view name) {
  const std::string prefix = std::string(name) + ".unreplayed-";
  constexpr std::string_view suffix = ".wal";
  if (entry.size() <= prefix.size() + suffix.size() || entry.substr(0, prefix.size()) != prefix ||
      entry.substr(entry.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  auto digits = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// The numbers of the logs set aside for the database.
std::vector<std::uint64_t> set_aside_numbers(const fs::path& db_path) {
  const std::string name = db_path.filename().string();
  std::vector<std::uint64_t> numbers;
  std::error_code ec;
  for (fs::directory_iterator it(db_path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (auto n = set_aside_number(it->path().filename().native(), name)) numbers.push_back(*n);
  }
  return numbers;
}

// Moves the log and the shadow file (when there is one) to the next free <db_path>.unreplayed-<secs>
// stem. Nothing when the log could not be moved.
std::optional<fs::path> set_log_aside(const fs::path& db_path) {
  // A log set aside earlier in the same second keeps its name: this one takes a later number than
  // any kept (so that it is never the oldest, pruned at once).
  std::uint64_t n = unix_seconds();
  for (auto kept : set_aside_numbers(db_path)) n = std::max(n, kept + 1);
  while (present(set_aside_stem(db_path, n).string() + ".wal") || present(set_aside_stem(db_path, n).string() + ".shadow")) ++n;
  const fs::path stem = set_aside_stem(db_path, n);
  if (::rename(log_path(db_path).c_str(), (stem.string() + ".wal").c_str()) != 0) return std::nullopt;
  if (present(shadow_path(db_path))) ::rename(shadow_path(db_path).c_str(), (stem.string() + ".shadow").c_str());
  return stem;
}

// Puts a set-aside log (and shadow file) back where the writer left them.
void put_log_back(const fs::path& db_path, const fs::path& stem) {
  ::rename((stem.string() + ".wal").c_str(), log_path(db_path).c_str());
  if (present(stem.string() + ".shadow")) ::rename((stem.string() + ".shadow").c_str(), shadow_path(db_path).c_str());
}

// Deletes all but the kLogsKept newest logs set aside for the database (errors ignored).
void prune_set_aside_logs(const fs::path& db_path) {
  std::error_code ec;
  auto numbers = set_aside_numbers(db_path);
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i + kLogsKept < numbers.size(); ++i) {
    const std::string stem = set_aside_stem(db_path, numbers[i]).string();
    fs::remove(stem + ".wal", ec);
    fs::remove(stem + ".shadow", ec);
  }
}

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
  auto crash = run_child(program, db_path);
  if (crash.outcome != LogCheck::Outcome::crashed) return {crash.outcome, false, crash.detail, {}};

  const fs::path log = log_path(db_path);
  std::error_code ec;
  const auto size = fs::file_size(log, ec);
  const auto whole = (size + kEnginePage - 1) / kEnginePage * kEnginePage;
  bool padded = false;
  if (!ec && whole != size) {
    fs::resize_file(log, whole, ec);
    if (!ec) {
      padded = true;
      auto second = run_child(program, db_path);
      if (second.outcome != LogCheck::Outcome::crashed) return {second.outcome, true, second.detail, {}};
      crash = second;
      // Left as the writer left it, for whoever looks at it aside or in the quarantined copy.
      if (fs::file_size(log, ec) == whole) fs::resize_file(log, size, ec);
    }
  }

  // The database as of its last checkpoint, the log kept aside.
  auto stem = set_log_aside(db_path);
  if (!stem) return {crash.outcome, padded, crash.detail, {}};
  auto without = run_child(program, db_path);
  if (without.outcome != LogCheck::Outcome::replayed) {
    put_log_back(db_path, *stem);
    return {crash.outcome, padded, crash.detail, {}};
  }
  prune_set_aside_logs(db_path);
  return {LogCheck::Outcome::without_log, padded, crash.detail, stem->string() + ".wal"};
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
