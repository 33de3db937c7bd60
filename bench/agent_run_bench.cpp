// An agent run's output throughput and memory: the fake agent CLI's flood of stream-json lines on
// a pseudo-terminal, through the run's reader into a counting sink, against a plain reader of a
// pseudo-terminal running the same program and splitting the same output into lines.
//   orvane_agent_run_bench <root> [pairs]   (HOME holds .local/bin/claude, the fake)
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "agent/runs.hpp"
#include "lib/pty.hpp"
#include "timing.hpp"

namespace {

// Counts the lines of "agent://line" events and waits for the exit.
class CountingSink final : public orvane::EventSink {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  void emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) override {
    if (name == "agent://line") {
      lines_.fetch_add(1, std::memory_order_relaxed);
      bytes_.fetch_add(payload["line"].get_ref<const std::string&>().size(), std::memory_order_relaxed);
    } else if (name == "agent://exit") {
      std::lock_guard lock(mutex_);
      done_ = true;
      cv_.notify_all();
    }
  }
  std::size_t wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return done_; });
    return lines_;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::atomic<std::size_t> lines_{0}, bytes_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

std::size_t kib_of(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
  return 0;
}

// Resets the peak of this process's resident memory to what it holds now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::size_t peak_growth_kib = 0;

std::size_t ours(const std::string& root, int run) {
  reset_peak();
  const std::size_t before = kib_of("VmRSS:");
  CountingSink sink;
  auto state = std::make_shared<orvane::AgentState>();
  orvane::agent::RunRequest request;
  request.run_id = "bench-" + std::to_string(run);
  request.provider = "claude";
  request.root = root;
  request.prompt = "fake:flood";
  orvane::agent::start_run(state, sink, request);
  const std::size_t lines = sink.wait();
  const std::size_t peak = kib_of("VmHWM:");
  peak_growth_kib = std::max(peak_growth_kib, peak > before ? peak - before : 0);
  return lines;
}

// The same program on a pseudo-terminal, read in 64 KiB blocks and split at "\n".
std::size_t plain(const std::string& root) {
  auto env = orvane::changed_environment({{"TERM", "xterm-256color"}});
  auto child = orvane::PtyChild::spawn({.program = orvane::agent::resolve_bin("claude"),
                                        .args = {"-p", "fake:flood"},
                                        .cwd = root,
                                        .env = env,
                                        .cols = 120,
                                        .rows = 40});
  std::size_t lines = 0;
  std::string buffer(65536, '\0');
  while (true) {
    pollfd fd{child.master(), POLLIN, 0};
    ::poll(&fd, 1, -1);
    const ssize_t n = ::read(child.master(), buffer.data(), buffer.size());
    if (n > 0) {
      for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', buffer.data() + n - p))); ++p) ++lines;
    } else if (n == 0 || errno != EAGAIN) {
      break;
    }
  }
  child.wait();
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <root> [pairs]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 5;
  std::size_t our_lines = 0, plain_lines = 0;
  int run = 0;
  auto timed = [](auto&& fn) {
    const auto t0 = orvane_bench::Clock::now();
    fn();
    return orvane_bench::ms_since(t0);
  };
  const auto result = orvane_bench::pairs(
      count, [&] { return timed([&] { our_lines = ours(root, run++); }); },
      [&] { return timed([&] { plain_lines = plain(root); }); });
  const double mb = std::atof(std::getenv("ORVANE_FAKE_AGENT_BYTES") ? std::getenv("ORVANE_FAKE_AGENT_BYTES") : "1e8") / 1e6;
  char line[768];
  std::snprintf(line, sizeof line,
                "%.0f MB of stream-json lines in an agent run: events into a counting sink %.0f ms (%zu lines) vs plain pty "
                "line reader %.0f ms (%zu lines), ratio %.2f (target 1.3 or less); peak memory %.1f MB above the run's "
                "start (target 16 MB or less)%s",
                mb, result.ours, our_lines, result.peer, plain_lines, result.ratio, peak_growth_kib / 1024.0,
                orvane_bench::pairs_note(result).c_str());
  std::printf("%s\n", line);
  if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out) << line << "\n";
  orvane_bench::record_ratio("agent run, 100 MB of stream-json lines into a counting sink ÷ a plain pty line reader", result, 1.3);
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.1f MB", peak_growth_kib / 1024.0);
  orvane_bench::record_figure("agent run's peak memory above its start", peak, "≤ 16 MB",
                              peak_growth_kib <= 16 * 1024 ? "met" : "NOT met", result.load);
  // A missed target is in the figures; the driver fails when the lines differ.
  return our_lines == plain_lines && our_lines > 0 ? 0 : 1;
}
