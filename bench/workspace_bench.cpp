// Workspace listing, scanning and watching, measured through the command dispatcher in this
// process. bench/workspace_bench.sh runs it beside fd and ripgrep on the same tree.
//   orvane_workspace_bench gen DIR SHAPE NOTES OTHERS [LINKS]  make the benchmark workspace (nested,
//                                                      flat), LINKS wiki links a note (default none)
//   orvane_workspace_bench time DIR COMMAND RUNS       median ms of one listing command, then
//                                                      the answer's entries and peak memory
//   orvane_workspace_bench run DIR COMMAND             one call, its answer streamed to stdout
//   orvane_workspace_bench cached DIR COMMAND RUNS     a watched root's listing after a one-file
//                                                      change: look-up and whole answer, medians
//   orvane_workspace_bench watch DIR RUNS              median ms from a write to its event
//   orvane_workspace_bench search DIR RUNS             a watched root's full-text search: the first
//                                                      call (the index made), then each prefix of a
//                                                      few words typed key by key, medians
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "timing.hpp"
#include "workspace/commands.hpp"
#include "workspace/text_search.hpp"
#include "workspace/watcher_state.hpp"

namespace {

using nlohmann::json;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// The benchmark workspace in one of two shapes, `notes` notes (about 2 KB each, a sidecar for
// every other note up to a quarter of the other files) and `others` other files:
//   nested  100 × 10 × 10 leaf folders (11,101 folders with the root), each leaf an equal share;
//   flat    every file in the one folder "all".
// A few notes per folder get spread-out times so the sort has work to do. Folders are written
// by several threads at once.
struct Share {
  std::string folder;
  int notes;
  int others;
  int first;  // the number of the share's first note, for its heading
  int total;  // notes in the whole workspace (the links' targets)
  int links;  // wiki links per note, to notes anywhere in the workspace
};

void write_share(const Share& share, unsigned seed, std::atomic<long>& made) {
  static const char* kWords[] = {"alpha", "graph", "note",  "river", "stone",  "window", "garden", "signal",
                                 "paper", "orbit", "lumen", "quiet", "vector", "meadow", "harbor", "ember"};
  static const char* kExtensions[] = {"png", "pdf", "txt", "json", "css", "jpg", "html", "csv"};
  std::mt19937 rng(seed);
  int sidecars = 0;
  std::string text;
  for (int n = 0; n < share.notes; ++n) {
    text = "# Note " + std::to_string(share.first + n) + "\n\n";
    std::size_t length = 500 + rng() % 3500;
    while (text.size() < length) text += std::string(kWords[rng() % 16]) + (rng() % 12 ? " " : ".\n");
    for (int l = 0; l < share.links; ++l) text += "\nSee [[note-" + std::to_string(rng() % share.total) + "]].";
    std::string name = "note-" + std::to_string(share.first + n) + ".md";
    write_bytes(share.folder + "/" + name, text);
    made++;
    if (n % 25 == 0) {
      timespec times[2] = {{1700000000 + static_cast<long>(rng() % 10000000), 0},
                           {1700000000 + static_cast<long>(rng() % 10000000), 0}};
      ::utimensat(AT_FDCWD, (share.folder + "/" + name).c_str(), times, 0);
    }
    if (n % 2 == 0 && sidecars < share.others / 4) {
      write_bytes(share.folder + "/." + name + ".orv.json", "{\"version\":1,\"blocks\":[]}");
      ++sidecars;
      made++;
    }
  }
  for (int o = 0; o < share.others - sidecars; ++o) {
    std::string name = "file-" + std::to_string(share.first * 2 + o) + "." + kExtensions[rng() % 8];
    write_bytes(share.folder + "/" + name, std::string(100 + rng() % 1900, 'x'));
    made++;
  }
}

int generate(const std::string& dir, const std::string& shape, int notes, int others, int links) {
  std::vector<Share> shares;
  ::mkdir(dir.c_str(), 0755);
  if (shape == "flat") {
    // One folder, written in slices by several threads.
    const std::string all = dir + "/all";
    ::mkdir(all.c_str(), 0755);
    constexpr int kSlices = 64;
    for (int s = 0; s < kSlices; ++s) {
      int from = notes * s / kSlices, to = notes * (s + 1) / kSlices;
      int other_from = others * s / kSlices, other_to = others * (s + 1) / kSlices;
      shares.push_back({all, to - from, other_to - other_from, from, notes, links});
    }
  } else if (shape == "nested") {
    constexpr int kTop = 100, kMid = 10, kLeaf = 10, kLeaves = kTop * kMid * kLeaf;
    int index = 0;
    for (int t = 0; t < kTop; ++t) {
      std::string top = dir + "/area-" + std::to_string(t);
      ::mkdir(top.c_str(), 0755);
      for (int m = 0; m < kMid; ++m) {
        std::string mid = top + "/topic-" + std::to_string(m);
        ::mkdir(mid.c_str(), 0755);
        for (int l = 0; l < kLeaf; ++l, ++index) {
          std::string leaf = mid + "/set-" + std::to_string(l);
          ::mkdir(leaf.c_str(), 0755);
          int from = static_cast<int>(static_cast<long>(notes) * index / kLeaves);
          int to = static_cast<int>(static_cast<long>(notes) * (index + 1) / kLeaves);
          int other_from = static_cast<int>(static_cast<long>(others) * index / kLeaves);
          int other_to = static_cast<int>(static_cast<long>(others) * (index + 1) / kLeaves);
          shares.push_back({leaf, to - from, other_to - other_from, from, notes, links});
        }
      }
    }
  } else {
    std::fprintf(stderr, "unknown shape %s (nested or flat)\n", shape.c_str());
    return 2;
  }
  std::atomic<long> made{0};
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) {
    threads.emplace_back([&] {
      for (std::size_t i; (i = next++) < shares.size();) write_share(shares[i], 42 + static_cast<unsigned>(i), made);
    });
  }
  for (auto& t : threads) t.join();
  std::printf("made %ld files (%d notes) in the %s shape under %s\n", made.load(), notes, shape.c_str(), dir.c_str());
  return 0;
}

class Sink final : public orvane::EventSink {
 public:
  void emit(std::string_view, const json&) override {
    std::lock_guard lock(mutex_);
    ++count_;
    cv_.notify_all();
  }
  void emit_to(std::string_view, std::string_view name, const json& payload) override { emit(name, payload); }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  bool wait_beyond(std::size_t seen) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ > seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t count_ = 0;
};

struct Harness {
  Sink events;
  orvane::StateRegistry states;
  std::unique_ptr<orvane::Dispatcher> dispatcher;
  Harness() {
    orvane::manage_feature_states(states);
    dispatcher = std::make_unique<orvane::Dispatcher>(states, events);
    orvane::register_workspace_commands(*dispatcher);
  }
  orvane::Answer call(const std::string& name, json args) {
    std::promise<orvane::Answer> promise;
    auto future = promise.get_future();
    dispatcher->dispatch(name, std::move(args), "main", [&](orvane::Answer a) { promise.set_value(std::move(a)); });
    return future.get();
  }
};

int time_command(const std::string& dir, const std::string& command, int runs) {
  Harness h;
  std::vector<double> times;
  std::size_t entries = 0;
  for (int i = 0; i < runs + 1; ++i) {
    auto start = Clock::now();
    orvane::Answer a = h.call(command, json{{"root", dir}});
    double t = ms_since(start);
    if (!a.ok) {
      std::fprintf(stderr, "%s failed: %s\n", command.c_str(), a.value.dump().c_str());
      return 1;
    }
    entries = a.value.size();
    if (i > 0) times.push_back(t);  // the first run only warms the caches
  }
  std::printf("%s median_ms=%.2f entries=%zu peak_kib=%ld\n", command.c_str(), median(times), entries, peak_kib());
  return 0;
}

// One whole call as a program does it: the command's answer streamed to standard output as it
// is produced.
int run_command(const std::string& dir, const std::string& command) {
  Harness h;
  std::promise<orvane::Answer> promise;
  auto future = promise.get_future();
  h.dispatcher->dispatch(
      command, json{{"root", dir}}, "main", [&](orvane::Answer a) { promise.set_value(std::move(a)); },
      orvane::AnswerForm::Stream);
  orvane::Answer a = future.get();
  if (!a.ok) {
    std::fprintf(stderr, "%s failed: %s\n", command.c_str(), a.value.dump().c_str());
    return 1;
  }
  std::string piece;
  auto put = [](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(1, bytes.data() + at, bytes.size() - at);
      if (n <= 0) std::exit(1);
      at += static_cast<std::size_t>(n);
    }
  };
  if (a.stream) {
    while (a.stream->next(piece)) {
      if (piece.size() >= (1u << 20)) {
        put(piece);
        piece.clear();
      }
    }
  } else {
    piece = a.value.dump();
  }
  put(piece);
  return 0;
}

// A listing of a watched root after a one-file change, RUNS times: the median time from the call
// to its answer (the look-up, the stream ready to be read) and to its last byte.
int time_cached(const std::string& dir, const std::string& command, int runs) {
  Harness h;
  const std::string target = dir + "/bench-changed.md";
  write_bytes(target, "# changed\n");
  orvane::Answer watched = h.call("workspace_watch", json{{"root", dir}});
  if (!watched.ok) {
    std::fprintf(stderr, "workspace_watch failed: %s\n", watched.value.dump().c_str());
    return 1;
  }
  auto listing = [&](double& answered, double& finished, std::size_t& bytes) {
    std::promise<orvane::Answer> promise;
    auto future = promise.get_future();
    auto start = Clock::now();
    h.dispatcher->dispatch(
        command, json{{"root", dir}}, "main", [&](orvane::Answer a) { promise.set_value(std::move(a)); },
        orvane::AnswerForm::Stream);
    orvane::Answer a = future.get();
    answered = ms_since(start);
    bytes = 0;
    std::string piece;
    while (a.stream && a.stream->next(piece)) {
      bytes += piece.size();
      piece.clear();
    }
    finished = ms_since(start);
  };
  double answered = 0, finished = 0;
  std::size_t bytes = 0;
  listing(answered, finished, bytes);
  const double first = finished;  // the walk that fills the cache
  std::vector<double> lookups, totals;
  for (int i = 0; i < runs; ++i) {
    write_bytes(target, "# changed " + std::to_string(i) + "\n");
    listing(answered, finished, bytes);
    lookups.push_back(answered);
    totals.push_back(finished);
  }
  std::printf("%s cached first_ms=%.2f lookup_median_ms=%.3f answer_median_ms=%.2f bytes=%zu peak_kib=%ld\n",
              command.c_str(), first, median(lookups), median(totals), bytes, peak_kib());
  return 0;
}

int time_watch(const std::string& dir, int runs) {
  Harness h;
  orvane::Answer a = h.call("workspace_watch", json{{"root", dir}});
  if (!a.ok) {
    std::fprintf(stderr, "workspace_watch failed: %s\n", a.value.dump().c_str());
    return 1;
  }
  const std::string target = dir + "/area-3/topic-4/set-5/note-1.md";
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the previous write's events are in
    std::size_t seen = h.events.count();
    auto start = Clock::now();
    write_bytes(target, "# changed " + std::to_string(i) + "\n");
    if (!h.events.wait_beyond(seen)) {
      std::fprintf(stderr, "no event for write %d\n", i);
      return 1;
    }
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  std::printf("watch median_ms=%.3f max_ms=%.3f runs=%d peak_kib=%ld\n", median(times), times.back(), runs, peak_kib());
  return 0;
}

// The workspace search on a watched root: the first call builds the index (or brings a kept one
// in line), then each prefix of a few words, as typed key by key, RUNS times; the median per
// prefix and over all prefixes, and the answer's hits.
int time_search(const std::string& dir, int runs) {
  Harness h;
  // the index beside the workspace, not in the user's data folder
  h.states.get<orvane::WatcherState>().search_dir = dir + ".search-index";
  orvane::Answer watched = h.call("workspace_watch", json{{"root", dir}});
  if (!watched.ok) {
    std::fprintf(stderr, "workspace_watch failed: %s\n", watched.value.dump().c_str());
    return 1;
  }
  // the process's processor time of each call beside its wall time (on a busy machine the wall
  // time is mostly waiting for a processor)
  std::vector<double> cpu;
  auto cpu_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto search = [&](const std::string& query, std::size_t& hits) {
    auto start = Clock::now();
    const double cpu_start = cpu_ms();
    orvane::Answer a = h.call("workspace_search", json{{"root", dir}, {"query", query}, {"limit", 50}});
    double t = ms_since(start);
    cpu.push_back(cpu_ms() - cpu_start);
    if (!a.ok) {
      std::fprintf(stderr, "workspace_search failed: %s\n", a.value.dump().c_str());
      std::exit(1);
    }
    hits = a.value.size();
    return t;
  };
  std::size_t hits = 0;
  const double first = search("graph", hits);
  // the trigram index is filled after the first answer, on a thread of its own: the keys are
  // timed once it is whole
  const auto fill_start = Clock::now();
  {
    auto& state = h.states.get<orvane::WatcherState>();
    std::vector<std::shared_ptr<orvane::workspace::TextIndex>> kept;
    {
      std::lock_guard lock(state.mutex);
      for (auto& [key, index] : state.text_indexes) kept.push_back(index);
    }
    for (auto& index : kept) index->wait_idle();
  }
  const double filled = ms_since(fill_start);
  cpu.clear();
  std::vector<double> all;
  for (const std::string word : {"graph", "meadow", "lumen"}) {
    for (std::size_t i = 1; i <= word.size(); ++i) {
      const std::string prefix = word.substr(0, i);
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) times.push_back(search(prefix, hits));
      all.insert(all.end(), times.begin(), times.end());
      std::printf("search \"%s\" median_ms=%.2f hits=%zu\n", prefix.c_str(), median(times), hits);
    }
  }
  std::sort(all.begin(), all.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf(
      "search first_ms=%.1f filled_after_ms=%.1f key_median_ms=%.2f key_max_ms=%.2f key_cpu_median_ms=%.2f "
      "peak_kib=%ld\n",
      first, filled, median(all), all.back(), median(cpu), peak_kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && (argc == 6 || argc == 7))
    return generate(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argc == 7 ? std::atoi(argv[6]) : 0);
  if (mode == "cached" && argc >= 5) return time_cached(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "run" && argc == 4) return run_command(argv[2], argv[3]);
  if (mode == "time" && argc >= 5) return time_command(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "watch" && argc >= 4) return time_watch(argv[2], std::atoi(argv[3]));
  if (mode == "search" && argc >= 4) return time_search(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: %s gen DIR nested|flat NOTES OTHERS [LINKS] | run DIR COMMAND | cached DIR COMMAND RUNS | time DIR "
               "COMMAND RUNS | watch DIR RUNS | search DIR RUNS\n",
               argv[0]);
  return 2;
}
