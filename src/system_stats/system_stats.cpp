/*
 * Answers the status bar's command by gathering memory and GPU figures afresh on each call. The
 * command handler calls read, which loads the meminfo text, has parse_meminfo turn it into bytes,
 * asks read_gpu_percent for a load figure and passes the result to to_json. The two halves fail
 * differently: unusable memory text throws, while a missing GPU figure becomes null. No state is
 * kept between calls besides the roots captured by the handler.
 */
#include "system_stats/system_stats.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/process.hpp"

namespace orvane::system_stats {

namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kSpace) - begin + 1);
}

// The whole text must be digits: from_chars stops at the first other character, so "12x" leaves
// end short and gives none. A value beyond 64 bits gives none through ec.
std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A percentage written as digits with at most one decimal point ("47", "12.5"); none otherwise.
std::optional<double> parse_percent(std::string_view s) {
  s = trim(s);
  // The character check keeps out forms that from_chars would accept, such as "-5", "1e3" or
  // "inf". A second point, as in "1.2.3", passes here but fails the end check below.
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// An absent value leaves best alone, so one unreadable card or line does not discard the figures
// found before it.
void keep_max(std::optional<double>& best, std::optional<double> value) {
  if (value && (!best || *value > *best)) best = value;
}

bool read_whole(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is copied at once because later library calls may overwrite it.
    const int code = errno;
    error = std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
    return false;
  }
  std::ostringstream buffer;
  // Reads to the end of the stream without asking for a size, which /proc files report as 0. An
  // empty file still succeeds, with empty text.
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// "card" followed by digits only: the cards themselves, not their connectors ("card0-DP-1").
bool is_card(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, "card") == 0 &&
         name.find_first_not_of("0123456789", 4) == std::string::npos;
}

std::optional<double> drm_percent(const std::string& sys_root) {
  std::optional<double> best;
  std::error_code ec;
  std::filesystem::directory_iterator it(sys_root + "/class/drm", ec), end;
  // A missing class/drm folder sets ec, so the loop is skipped and the result is none. An error
  // while advancing ends the walk but keeps the best figure so far.
  for (; !ec && it != end; it.increment(ec)) {
    if (!is_card(it->path().filename().string())) continue;
    std::string text, error;
    if (read_whole(it->path().string() + "/device/gpu_busy_percent", text, error)) keep_max(best, parse_percent(text));
  }
  return best;
}

std::optional<double> nvidia_percent(const Roots& roots) {
  try {
    const char* env_path = std::getenv("PATH");
    const std::string path = roots.path ? *roots.path : (env_path ? env_path : "");
    const std::string program = find_program("nvidia-smi", path);
    ProcessOptions options;
    options.time_limit = std::chrono::milliseconds(5000);
    const auto out = run_process({program, "--query-gpu=utilization.gpu", "--format=csv,noheader,nounits"}, options);
    if (!out.success()) return std::nullopt;
    std::optional<double> best;
    std::string_view rest = out.out;
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      // When there is no further newline, nl is npos and substr takes the rest, so an unterminated
      // last line counts too.
      keep_max(best, parse_percent(rest.substr(0, nl)));
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    return best;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_meminfo(const std::string& text) {
  std::optional<std::uint64_t> total, available;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto name = trim(line.substr(0, colon));
    std::optional<std::uint64_t>* slot = name == "MemTotal" ? &total : name == "MemAvailable" ? &available : nullptr;
    // The first line of each name wins; later duplicates and all other names are passed over.
    if (!slot || *slot) continue;
    auto value = trim(line.substr(colon + 1));
    std::uint64_t scale = 1;
    if (value.size() > 2 && value.substr(value.size() - 2) == "kB") {
      value = trim(value.substr(0, value.size() - 2));
      scale = 1024;
    }
    const auto n = parse_u64(value);
    // The division tests for overflow before multiplying. A bad number in either wanted line
    // rejects the whole text.
    if (!n || *n > UINT64_MAX / scale) return std::nullopt;
    *slot = *n * scale;
  }
  if (!total || !available) return std::nullopt;
  // The subtraction is unsigned and would wrap to a huge number if available exceeded total, hence
  // the 0. With 16000000 kB total and 4000000 kB available, used is 12000000 * 1024 bytes.
  return std::pair{*total, *available > *total ? 0 : *total - *available};
}

std::optional<double> read_gpu_percent(const Roots& roots) {
  // Tests whether a figure is present, not its size: an idle card reporting 0 is an answer, and
  // nvidia-smi is not started.
  if (auto drm = drm_percent(roots.sys)) return drm;
  return nvidia_percent(roots);
}

SystemStats read(const Roots& roots) {
  std::string text, error;
  if (!read_whole(roots.proc + "/meminfo", text, error))
    throw std::runtime_error("'/proc/meminfo' 파일을 읽을 수 없습니다: " + error);
  const auto memory = parse_meminfo(text);
  if (!memory) throw std::runtime_error("/proc/meminfo 값을 해석할 수 없습니다.");
  return {memory->first, memory->second, read_gpu_percent(roots)};
}

nlohmann::json to_json(const SystemStats& stats) {
  return {{"memTotalBytes", stats.mem_total_bytes},
          {"memUsedBytes", stats.mem_used_bytes},
          {"gpuUtilPercent", stats.gpu_util_percent ? nlohmann::json(*stats.gpu_util_percent) : nlohmann::json()}};
}

}  // namespace orvane::system_stats

namespace orvane {

void register_system_stats_commands(Dispatcher& dispatcher, system_stats::Roots roots) {
  dispatcher.register_command("system_stats_read", [roots = std::move(roots)](const Args&, const CallContext&) {
    return system_stats::to_json(system_stats::read(roots));
  });
}

void register_system_stats_commands(Dispatcher& dispatcher) { register_system_stats_commands(dispatcher, {}); }

}  // namespace orvane
