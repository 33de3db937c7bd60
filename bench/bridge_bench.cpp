// The local bridge against the same command called in process, on one workspace folder, and the
// bridge under 200 clients at once; and GET /api/git/status on a repository against git_status in
// process. bench/bridge_bench.sh makes the folder and the repository and runs this.
//   orvane_bridge_bench DIR RUNS CLIENTS REQUESTS_PER_CLIENT
//   orvane_bridge_bench git REPO RUNS LABEL
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bridge/server.hpp"
#include "dispatch.hpp"
#include "git/commands.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/percent.hpp"
#include "lib/states/feature_states.hpp"
#include "timing.hpp"
#include "workspace/commands.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;
using orvane_bench::Clock;
using orvane_bench::ms_since;

constexpr const char* kToken = "bench-token-0123456789abcdef";

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A query value: every byte but the unreserved ones and '/' percent-encoded.
std::string encode(std::string_view text) { return orvane::percent_encode_path(text); }

// One kept-alive connection; get() answers the status and the body's length.
class Client {
 public:
  explicit Client(std::uint16_t port) : stream_(ioc_) {
    stream_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }
  std::pair<unsigned, std::size_t> get(const std::string& target) {
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, std::string("Bearer ") + kToken);
    http::write(stream_, req);
    // The body is counted as it comes, not kept: 200 clients at once would hold gigabytes.
    http::response_parser<http::buffer_body> res;
    res.body_limit(std::numeric_limits<std::uint64_t>::max());
    http::read_header(stream_, buffer_, res);
    std::size_t bytes = 0;
    std::vector<char> chunk(256 * 1024);
    while (!res.is_done()) {
      res.get().body().data = chunk.data();
      res.get().body().size = chunk.size();
      beast::error_code ec;
      http::read(stream_, buffer_, res, ec);
      if (ec && ec != http::error::need_buffer) throw beast::system_error(ec);
      bytes += chunk.size() - res.get().body().size;
    }
    return {res.get().result_int(), bytes};
  }

 private:
  net::io_context ioc_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

// git_status of `repo` in process (the dispatcher to its answer's JSON text) and GET
// /api/git/status over one kept-alive connection, in interleaved pairs after one warming pair.
int git_status_mode(const std::string& repo, int runs, const std::string& label) {
  orvane::StateRegistry states;
  orvane::manage_feature_states(states);
  orvane_bench::NullSink sink;
  orvane::Dispatcher dispatcher(states, sink);
  orvane::register_git_commands(dispatcher);

  orvane::bridge::Options options;
  options.port = 0;
  options.roots = {repo};
  options.token = kToken;
  orvane::bridge::Server server(options);
  server.start();
  Client client(server.port());
  const std::string target = "/api/git/status?root=" + encode(repo);

  std::size_t local_bytes = 0, http_bytes = 0;
  // In interleaved pairs (over HTTP, then in process) after one warming pair.
  const auto r = orvane_bench::pairs(
      runs,
      [&] {
        const auto start = Clock::now();
        auto [status, bytes] = client.get(target);
        const double ms = ms_since(start);
        if (status != 200) {
          std::fprintf(stderr, "the bridge answered %u\n", status);
          std::exit(1);
        }
        http_bytes = bytes;
        return ms;
      },
      [&] {
        const auto start = Clock::now();
        local_bytes = orvane_bench::call(dispatcher, "git_status", json{{"root", repo}}).dump().size();
        return ms_since(start);
      });
  server.stop();
  dispatcher.shutdown();
  std::printf("git_status %s in_process_median_ms=%.1f http_median_ms=%.1f ratio=%.3f bytes=%zu/%zu%s\n", label.c_str(),
              r.peer, r.ours, r.ratio, local_bytes, http_bytes, orvane_bench::pairs_note(r).c_str());
  orvane_bench::record_ratio("GET /api/git/status ÷ git_status in process, " + label, r, 1.2);
  return http_bytes == local_bytes ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "git") return git_status_mode(argv[2], std::atoi(argv[3]), argv[4]);
  if (argc != 5) {
    std::fprintf(stderr, "usage: orvane_bridge_bench DIR RUNS CLIENTS REQUESTS_PER_CLIENT | git REPO RUNS LABEL\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int runs = std::atoi(argv[2]), clients = std::atoi(argv[3]), per_client = std::atoi(argv[4]);

  // In process: the command through the dispatcher in its streamed form, read to its last byte
  // (what the bridge does with it before it writes it out), pieces counted and dropped.
  orvane::StateRegistry states;
  orvane::manage_feature_states(states);
  orvane_bench::NullSink sink;
  orvane::Dispatcher dispatcher(states, sink);
  orvane::register_workspace_commands(dispatcher);
  auto call = [&] {
    std::promise<orvane::Answer> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(
        "workspace_list_notes", json{{"root", dir}}, "bench",
        [&](orvane::Answer a) { answer.set_value(std::move(a)); }, orvane::AnswerForm::Stream);
    orvane::Answer a = future.get();
    if (!a.ok) {
      std::fprintf(stderr, "workspace_list_notes failed: %s\n", a.value.dump().c_str());
      std::exit(1);
    }
    if (!a.stream) return a.value.dump().size();
    std::size_t bytes = 0;
    std::string piece;
    while (a.stream->next(piece)) {
      if (piece.size() >= (1u << 20)) {
        bytes += piece.size();
        piece.clear();
      }
    }
    return bytes + piece.size();
  };

  orvane::bridge::Options options;
  options.port = 0;
  options.roots = {dir};
  options.token = kToken;
  orvane::bridge::Server server(options);
  server.start();
  const std::uint16_t port = server.port();
  const std::string target = "/api/notes?root=" + encode(dir);

  Client client(port);
  std::size_t in_process_bytes = 0, bytes = 0;
  auto fetch = [&] {
    auto [status, n] = client.get(target);
    if (status != 200) {
      std::fprintf(stderr, "the bridge answered %u\n", status);
      std::exit(1);
    }
    return n;
  };
  // Both streamed, in interleaved pairs: over HTTP, then in process.
  const auto listed = orvane_bench::pairs(
      runs,
      [&] {
        const auto start = Clock::now();
        bytes = fetch();
        return ms_since(start);
      },
      [&] {
        const auto start = Clock::now();
        in_process_bytes = call();
        return ms_since(start);
      });
  const double ratio = listed.ratio;
  std::printf("notes in_process_median_ms=%.2f http_median_ms=%.2f ratio=%.2f bytes=%zu/%zu (both streamed; median of %d "
              "interleaved pairs' ratios; load %s)\n",
              listed.peer, listed.ours, ratio, in_process_bytes, bytes, runs, listed.load.c_str());
  char value[32];
  std::snprintf(value, sizeof value, "%.2f×", ratio);
  orvane_bench::record_figure("GET /api/notes ÷ workspace_list_notes in process, both streamed", value, "",
                              "", listed.load);
  if (bytes != in_process_bytes) {
    std::fprintf(stderr, "the bridge sent %zu bytes, the command gave %zu\n", bytes, in_process_bytes);
    return 1;
  }

  // Many clients at once, each on its own connection, `requests` each; answers the errors.
  auto concurrent = [&](const char* label, int requests) {
    std::atomic<int> errors{0}, ok{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        try {
          Client mine(port);
          while (!go.load()) std::this_thread::yield();
          for (int r = 0; r < requests; ++r) {
            auto start = Clock::now();
            auto [s, n] = mine.get(target);
            latencies[static_cast<std::size_t>(c)].push_back(ms_since(start));
            (s == 200 && n == bytes ? ok : errors)++;
          }
        } catch (const std::exception& e) {
          errors++;
        }
      });
    }
    const std::string load_before = orvane_bench::load_now();
    const auto started = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double total = ms_since(started);
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::printf(
        "concurrent %s clients=%d requests=%d ok=%d errors=%d total_ms=%.0f p50_ms=%.1f p99_ms=%.1f max_ms=%.1f (load "
        "%s)\n",
        label, clients, clients * requests, ok.load(), errors.load(), total, percentile(all, 0.5), percentile(all, 0.99),
        percentile(all, 1.0), (load_before + " → " + orvane_bench::load_now()).c_str());
    char figure[160], p99[32];
    std::snprintf(figure, sizeof figure, "%d clients at once, GET /api/notes, %s: p99", clients, label);
    std::snprintf(p99, sizeof p99, "%.0f ms", percentile(all, 0.99));
    orvane_bench::record_figure(figure, p99, "", errors.load() == 0 ? "" : "NOT met (errors)");
    return errors.load();
  };

  // Once with nothing watching the root: every listing walks the folder.
  int errors = concurrent("no watcher (every listing walks the folder)", 1);

  // A page watching the root, as the front end does while it shows the workspace: its listings
  // then come from the watcher's cache.
  net::io_context ws_ioc;
  websocket::stream<tcp::socket> watch(ws_ioc);
  watch.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  watch.handshake("127.0.0.1", "/api/watch?root=" + encode(dir) + "&token=" + kToken);

  errors += concurrent("a page watching the root (listings from the watcher's cache)", per_client);
  server.stop();
  dispatcher.shutdown();
  return errors == 0 ? 0 : 1;
}
