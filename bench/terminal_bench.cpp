// A terminal session's output throughput: `cat` of a large file in a session of the back end,
// its output decoded, kept in the scrollback and emitted into a counting sink, against a plain
// reader of a pseudo-terminal running the same `cat`. Runs alternate; each figure is a median.
//   orvane_terminal_bench <file> [runs]
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "pty_reader.hpp"
#include "timing.hpp"
#include "terminal/sessions.hpp"

namespace {

using orvane_bench::Clock;

// Counts the bytes of output events and waits for the exit event.
class CountingSink final : public orvane::EventSink {
 public:
  void emit(std::string_view name, const nlohmann::json& payload) override {
    if (name == "terminal://output") {
      bytes_ += payload["data"].get_ref<const std::string&>().size();
    } else if (name == "terminal://exit") {
      std::lock_guard lock(mutex_);
      done_ = true;
      cv_.notify_all();
    }
  }
  void emit_to(std::string_view, std::string_view name, const nlohmann::json& payload) override { emit(name, payload); }
  std::size_t wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return done_; });
    return bytes_;
  }

 private:
  std::atomic<std::size_t> bytes_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// Bytes a plain reader gets from `cat file` on a pseudo-terminal.
std::size_t plain(const std::string& file) {
  auto child = orvane::PtyChild::spawn({.program = "/bin/cat", .args = {file}, .env = orvane_bench::environment()});
  static std::size_t size = std::getenv("PLAIN_BLOCK") ? std::atoi(std::getenv("PLAIN_BLOCK")) : 65536;
  return orvane_bench::read_to_end(child, size);
}

std::size_t backend(const std::string& file, int run) {
  CountingSink sink;
  auto state = std::make_shared<orvane::TerminalState>();
  orvane::terminal::CreateRequest request;
  request.id = "bench-" + std::to_string(run);
  request.shell = "/bin/cat";
  request.args = std::vector<std::string>{file};
  orvane::terminal::create_session(state, {std::nullopt, &sink}, "main", request);
  return sink.wait();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file> [runs]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<double> plain_ms, backend_ms;
  std::size_t plain_bytes = 0, backend_bytes = 0;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    plain_bytes = plain(file);
    plain_ms.push_back(orvane_bench::ms_since(t0));
    t0 = Clock::now();
    backend_bytes = backend(file, i);
    backend_ms.push_back(orvane_bench::ms_since(t0));
  }
  // the ratio: the median of the runs' own ratios (each run one pair)
  const double p = orvane_bench::median(plain_ms), b = orvane_bench::median(backend_ms);
  const double ratio = orvane_bench::pair_ratio(backend_ms, plain_ms);
  char line[512];
  std::snprintf(line, sizeof line,
                "cat of %.0f MB in a session: back end into a counting sink %.0f ms (%.0f MB/s, %zu bytes) vs plain "
                "pty reader %.0f ms (%.0f MB/s, %zu bytes), ratio %.2f; target 1.3 or less (load %s)",
                plain_bytes / 1e6, b, backend_bytes / 1e3 / b, backend_bytes, p, plain_bytes / 1e3 / p, plain_bytes,
                ratio, orvane_bench::load_now().c_str());
  std::printf("%s\n", line);
  if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out) << line << "\n";
  orvane_bench::record_ratio_value("terminal back end, cat of 100 MB ÷ a plain pty reader", ratio, 1.3);
  // a missed target is in the figures; the driver fails when the bytes differ
  return backend_bytes == plain_bytes ? 0 : 1;
}
