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
// /api/git/status over one kept-alive connection, in turns that swap which goes first; the first
// round of each only warms the caches.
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

  std::vector<double> in_process, over_http;
  std::size_t local_bytes = 0, http_bytes = 0;
  for (int i = 0; i <= runs; ++i) {
    double t_local = 0, t_http = 0;
    auto local_side = [&] {
      const auto start = Clock::now();
      local_bytes = orvane_bench::call(dispatcher, "git_status", json{{"root", repo}}).dump().size();
      t_local = ms_since(start);
    };
    auto http_side = [&] {
      const auto start = Clock::now();
      auto [status, bytes] = client.get(target);
      t_http = ms_since(start);
      if (status != 200) {
        std::fprintf(stderr, "the bridge answered %u\n", status);
        std::exit(1);
      }
      http_bytes = bytes;
    };
    if (i % 2 == 0) {
      local_side();
      http_side();
    } else {
      http_side();
      local_side();
    }
    if (i == 0) continue;
    in_process.push_back(t_local);
    over_http.push_back(t_http);
  }
  server.stop();
  dispatcher.shutdown();
  const double theirs = orvane_bench::median(in_process), ours = orvane_bench::median(over_http);
  std::printf("git_status %s in_process_median_ms=%.1f http_median_ms=%.1f ratio=%.3f bytes=%zu/%zu\n", label.c_str(),
              theirs, ours, ours / theirs, local_bytes, http_bytes);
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

  // In process: the command through the dispatcher, to its answer's text (what the bridge sends).
  orvane::StateRegistry states;
  orvane::manage_feature_states(states);
  orvane_bench::NullSink sink;
  orvane::Dispatcher dispatcher(states, sink);
  orvane::register_workspace_commands(dispatcher);
  auto call = [&] {
    std::promise<orvane::Answer> answer;
    auto future = answer.get_future();
    dispatcher.dispatch("workspace_list_notes", json{{"root", dir}}, "bench",
                        [&](orvane::Answer a) { answer.set_value(std::move(a)); });
    return future.get().value.dump().size();
  };
  std::size_t in_process_bytes = call();
  std::vector<double> in_process;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    call();
    in_process.push_back(ms_since(start));
  }

  orvane::bridge::Options options;
  options.port = 0;
  options.roots = {dir};
  options.token = kToken;
  orvane::bridge::Server server(options);
  server.start();
  const std::uint16_t port = server.port();
  const std::string target = "/api/notes?root=" + encode(dir);

  Client client(port);
  auto [status, bytes] = client.get(target);
  if (status != 200) {
    std::fprintf(stderr, "the bridge answered %u\n", status);
    return 1;
  }
  std::vector<double> over_http;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    client.get(target);
    over_http.push_back(ms_since(start));
  }
  const double ours = percentile(over_http, 0.5), theirs = percentile(in_process, 0.5);
  std::printf("notes in_process_median_ms=%.2f http_median_ms=%.2f ratio=%.2f bytes=%zu/%zu\n", theirs, ours,
              ours / theirs, in_process_bytes, bytes);

  // A page watching the root, as the front end does while it shows the workspace: its listings
  // then come from the watcher's cache.
  net::io_context ws_ioc;
  websocket::stream<tcp::socket> watch(ws_ioc);
  watch.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  watch.handshake("127.0.0.1", "/api/watch?root=" + encode(dir) + "&token=" + kToken);

  // Many clients at once, each on its own connection.
  std::atomic<int> errors{0}, ok{0};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      try {
        Client mine(port);
        while (!go.load()) std::this_thread::yield();
        for (int r = 0; r < per_client; ++r) {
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
  started = Clock::now();
  go = true;
  for (auto& t : threads) t.join();
  const double total = ms_since(started);
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::printf("concurrent clients=%d requests=%d ok=%d errors=%d total_ms=%.0f p50_ms=%.1f p99_ms=%.1f max_ms=%.1f\n",
              clients, clients * per_client, ok.load(), errors.load(), total, percentile(all, 0.5),
              percentile(all, 0.99), percentile(all, 1.0));
  server.stop();
  return errors.load() == 0 ? 0 : 1;
}
