// The memory and GPU figures of the status bar: memory from the kernel's /proc/meminfo (in use =
// MemTotal − MemAvailable), the GPU's utilisation from the DRM drivers' `gpu_busy_percent` (the
// highest of the cards that report one), else from `nvidia-smi` when it is on the search path,
// else none. The roots are injectable so that tests read fixture folders and a fake nvidia-smi.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"

namespace orvane::system_stats {

struct Roots {
  std::string proc = "/proc";  // holds meminfo
  std::string sys = "/sys";    // holds class/drm/card<N>/device/gpu_busy_percent
  // The search path for nvidia-smi; this process's PATH when absent.
  std::optional<std::string> path;
};

struct SystemStats {
  std::uint64_t mem_total_bytes = 0;
  std::uint64_t mem_used_bytes = 0;
  std::optional<double> gpu_util_percent;
};

// The memory figures of a meminfo text as {total, used} bytes; none when MemTotal or MemAvailable
// is missing or not a number.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_meminfo(const std::string& text);

// The GPU's utilisation: the highest DRM figure, else nvidia-smi's highest, else none. Never throws.
std::optional<double> read_gpu_percent(const Roots& roots);

// Reads all three figures. Throws std::runtime_error with the command's message when meminfo
// cannot be read ("'/proc/meminfo' 파일을 읽을 수 없습니다: <error>") or parsed ("/proc/meminfo 값을
// 해석할 수 없습니다."). Blocking (a child at most); any thread.
SystemStats read(const Roots& roots);

// {memTotalBytes, memUsedBytes, gpuUtilPercent}
nlohmann::json to_json(const SystemStats& stats);

}  // namespace orvane::system_stats

namespace orvane {

// Installs `system_stats_read` reading `roots` (tests give fixture roots).
void register_system_stats_commands(Dispatcher& dispatcher, system_stats::Roots roots);
// As above with the system's own /proc, /sys and PATH.
void register_system_stats_commands(Dispatcher& dispatcher);

}  // namespace orvane
