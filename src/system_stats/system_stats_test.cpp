// The memory and GPU figures read from fixture roots (a /proc with meminfo, a /sys with DRM cards)
// and a fake nvidia-smi on a private search path, through the dispatcher as the page calls it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "system_stats/system_stats.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::CommandDispatcher;
using testing_support::TempDir;
using testing_support::write_file;

constexpr const char* kMeminfo =
    "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    4000000 kB\nBuffers: 10 kB\n";

struct Case {
  const char* name;
  std::optional<std::string> meminfo;        // none: no meminfo file
  std::map<std::string, std::string> cards;  // card folder name → gpu_busy_percent text
  std::optional<std::string> nvidia;         // the fake nvidia-smi's standard output; none: not on the path
  json expected;                             // the answer, or {"error": message}
};

class SystemStatsRead : public ::testing::TestWithParam<Case> {};

TEST_P(SystemStatsRead, AnswersFromTheRoots) {
  const Case& c = GetParam();
  TempDir dir;
  // All three roots lie inside the temporary folder, so a real GPU or an installed nvidia-smi
  // cannot affect the result.
  system_stats::Roots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/bin"};
  if (c.meminfo) write_file(roots.proc + "/meminfo", *c.meminfo);
  // An entry that is not a card, so the walk has something to skip even in rows without cards.
  write_file(roots.sys + "/class/drm/version", "");
  for (const auto& [card, text] : c.cards)
    write_file(roots.sys + "/class/drm/" + card + "/device/gpu_busy_percent", text);
  write_file(*roots.path + "/.keep", "");
  if (c.nvidia) {
    const std::string args_file = dir.path() + "/args";
    const std::string script = *roots.path + "/nvidia-smi";
    // The script first records its arguments, one per line, then prints the row's text. That text
    // is placed in a single-quoted printf format, so a row must not contain a quote or a bare
    // percent sign.
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args_file + "'\nprintf '" + *c.nvidia + "'\n");
    ::chmod(script.c_str(), 0755);
  }
  CommandDispatcher commands({[&](Dispatcher& d) { register_system_stats_commands(d, roots); }});
  if (c.expected.contains("error")) {
    EXPECT_EQ(commands.error("system_stats_read", json::object()), c.expected["error"].get<std::string>());
    return;
  }
  EXPECT_EQ(commands.ok("system_stats_read", json::object()), c.expected);
  // The arguments are checked just for rows without cards, where the script must have run. In
  // drm_before_nvidia the DRM figure answers first and no argument file is written.
  if (c.nvidia && c.cards.empty()) {
    EXPECT_EQ(testing_support::read_file(dir.path() + "/args"),
              "--query-gpu=utilization.gpu\n--format=csv,noheader,nounits\n");
  }
}

// Matches kMeminfo: 16000000 kB less 4000000 kB available leaves 12000000 kB in use. MemFree is
// there as well but must not enter the sum.
const json kMem = {{"memTotalBytes", 16000000ull * 1024}, {"memUsedBytes", 12000000ull * 1024}};

// The key is set even for null, because the command reports a missing GPU figure as null rather
// than leaving the key out. A whole number such as 47 compares equal to the double 47.0 in the
// answer.
json with_gpu(json gpu) {
  json out = kMem;
  out["gpuUtilPercent"] = std::move(gpu);
  return out;
}

// Values are chosen so that a wrong rule shows: were the connector counted as a card, its 90 would
// beat the 5 of card0. In the row with 100 kB total and 200 kB available, the total is 100 * 1024
// = 102400 and used is 0.
INSTANTIATE_TEST_SUITE_P(
    Roots, SystemStatsRead,
    ::testing::Values(
        Case{"two_cards_highest_wins", kMeminfo, {{"card0", "12\n"}, {"card1", "47\n"}}, std::nullopt, with_gpu(47)},
        Case{"non_digit_is_no_figure", kMeminfo, {{"card0", "n/a\n"}}, std::nullopt, with_gpu(nullptr)},
        Case{"connectors_are_not_cards", kMeminfo, {{"card0-DP-1", "90\n"}, {"card0", "5"}}, std::nullopt, with_gpu(5)},
        Case{"drm_before_nvidia", kMeminfo, {{"card0", "30"}}, "99\n", with_gpu(30)},
        Case{"nvidia_when_no_drm_figure", kMeminfo, {}, "12\n47\n", with_gpu(47)},
        Case{"nvidia_garbage_is_null", kMeminfo, {}, "[N/A]\n", with_gpu(nullptr)},
        Case{"nothing_gives_null", kMeminfo, {}, std::nullopt, with_gpu(nullptr)},
        Case{"available_above_total_is_zero_used",
             "MemTotal: 100 kB\nMemAvailable: 200 kB\n",
             {},
             std::nullopt,
             {{"memTotalBytes", 102400}, {"memUsedBytes", 0}, {"gpuUtilPercent", nullptr}}},
        Case{"no_mem_available",
             "MemTotal:       16000000 kB\nMemFree: 1 kB\n",
             {},
             std::nullopt,
             {{"error", "/proc/meminfo 값을 해석할 수 없습니다."}}},
        Case{"not_a_number",
             "MemTotal: lots kB\nMemAvailable: 1 kB\n",
             {},
             std::nullopt,
             {{"error", "/proc/meminfo 값을 해석할 수 없습니다."}}},
        Case{"no_meminfo",
             std::nullopt,
             {},
             std::nullopt,
             {{"error", "'/proc/meminfo' 파일을 읽을 수 없습니다: No such file or directory (os error 2)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The real machine's figures: memory is always there, in use below the total.
TEST(SystemStatsReadSystem, ReadsThisMachine) {
  // Default roots mean the system's own folders and PATH. The GPU figure is left unchecked, since
  // a machine may have none.
  const auto stats = system_stats::read({});
  EXPECT_GT(stats.mem_total_bytes, 0u);
  EXPECT_LE(stats.mem_used_bytes, stats.mem_total_bytes);
}

}  // namespace
}  // namespace orvane
