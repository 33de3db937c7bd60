// Timing helpers shared by the benchmark drivers: the clock, medians, interleaved pairs with the
// median of their ratios and the load average beside it, and the figures table that `make bench`
// turns into bench/results/table.md.
#pragma once

#include <errno.h>  // program_invocation_short_name

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace orvane_bench {

using Clock = std::chrono::steady_clock;

/** Milliseconds since `start`. */
inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/** The value at half the sorted length (the middle one for an odd count). */
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

/** Runs `ours` and `peer` `rounds` times, the even rounds ours first and the odd ones the peer
 *  first, so that neither side always gets the other's warm caches. */
template <class Ours, class Peer>
void alternate(int rounds, Ours&& ours, Peer&& peer) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2) {
      peer();
      ours();
    } else {
      ours();
      peer();
    }
  }
}

/** The 1-, 5- and 15-minute load averages, as "1.23 0.98 0.70". */
inline std::string load_now() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

/** What interleaved pairs gave: each side's median, the median of the per-pair ratios, the load. */
struct Pairs {
  double ours = 0;
  double peer = 0;
  double ratio = 0;
  std::vector<double> ratios;
  std::string load;
};

/** Runs `ours` and `peer` (each answering the milliseconds of what it measured) in `count`
 *  interleaved pairs, ours then peer, after one uncounted pair; the ratio is the median of the
 *  pairs' own ratios, so that drift of the machine moves both sides of a pair alike. */
template <class Ours, class Peer>
Pairs pairs(int count, Ours&& ours, Peer&& peer, int warmup = 1) {
  for (int i = 0; i < warmup; ++i) {
    ours();
    peer();
  }
  Pairs r;
  const std::string before = load_now();
  std::vector<double> a, b;
  for (int i = 0; i < count; ++i) {
    a.push_back(ours());
    b.push_back(peer());
    r.ratios.push_back(a.back() / b.back());
  }
  r.ours = median(a);
  r.peer = median(b);
  r.ratio = median(r.ratios);
  r.load = before + " → " + load_now();
  return r;
}

/** " (median of N interleaved pairs: r1 r2 ...; load ...)" for a report line. */
inline std::string pairs_note(const Pairs& r) {
  std::ostringstream out;
  out.precision(2);
  out << std::fixed << " (median of " << r.ratios.size() << " interleaved pairs:";
  for (double x : r.ratios) out << ' ' << x;
  out << "; load " << r.load << ')';
  return out.str();
}

/** The benchmark's name in the figures table: ORVANE_BENCH_NAME (bench/run.sh sets it), else the
 *  driver's program name. */
inline std::string bench_name() {
  if (const char* name = std::getenv("ORVANE_BENCH_NAME"); name && *name) return name;
  return program_invocation_short_name;
}

/** Records one figure in bench/results/figures.tsv (ORVANE_BENCH_FIGURES names another file):
 *  what is measured, its value as text, the target as text ("" when there is none), whether it is
 *  met ("met", "NOT met" or ""), and the load average. A later figure of the same name and
 *  benchmark takes the place of an earlier one. */
inline void record_figure(const std::string& figure, const std::string& value, const std::string& target,
                          const std::string& verdict, const std::string& load = load_now()) {
  const char* env = std::getenv("ORVANE_BENCH_FIGURES");
  const std::string file = env && *env ? env : "bench/results/figures.tsv";
  auto clean = [](std::string s) {
    for (char& c : s)
      if (c == '\t' || c == '\n') c = ' ';
    return s;
  };
  const std::string key = clean(bench_name()) + "\t" + clean(figure) + "\t";
  std::vector<std::string> kept;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line.rfind(key, 0) != 0) kept.push_back(line);
  }
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  kept.push_back(key + clean(value) + "\t" + clean(target) + "\t" + verdict + "\t" + clean(load) + "\t" + when);
  std::error_code made;
  if (const auto dir = std::filesystem::path(file).parent_path(); !dir.empty()) std::filesystem::create_directories(dir, made);
  std::ofstream out(file, std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return;
  }
  for (const auto& line : kept) out << line << '\n';
}

/** The median of the per-round ratios a[i] ÷ b[i] of two sides timed in the same rounds (as
 *  alternate() runs them): each round is one pair, so drift moves both of its sides alike. */
inline double pair_ratio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r.empty() ? 0 : median(r);
}

/** Records a ratio against an upper bound `max` (≤ max×; a negative max: no target). */
inline void record_ratio_value(const std::string& figure, double ratio, double max, const std::string& load = load_now()) {
  char value[32], target[32];
  std::snprintf(value, sizeof value, "%.2f×", ratio);
  std::snprintf(target, sizeof target, "≤ %g×", max);
  record_figure(figure, value, max < 0 ? "" : target, max < 0 ? "" : (ratio <= max ? "met" : "NOT met"), load);
}

/** Records a ratio from pairs against an upper bound `max` (≤ max×; a negative max: no target). */
inline void record_ratio(const std::string& figure, const Pairs& r, double max) {
  record_ratio_value(figure, r.ratio, max, r.load);
}

namespace detail {
// A test of the runner asks for a broken driver (ORVANE_BENCH_CRASH=1): it dies before it
// measures anything, as a driver that crashed would.
inline const bool crash_on_request = [] {
  if (const char* crash = std::getenv("ORVANE_BENCH_CRASH"); crash && std::string(crash) == "1") {
    std::fputs("ORVANE_BENCH_CRASH=1: this driver fails on purpose\n", stderr);
    std::abort();
  }
  return false;
}();
}  // namespace detail

}  // namespace orvane_bench
