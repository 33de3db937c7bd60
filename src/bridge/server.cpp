#include "bridge/server.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>

#include "bridge/fetch_queue.hpp"
#include "bridge/git_metadata.hpp"
#include "bridge/git_scope.hpp"
#include "bridge/routes.hpp"
#include "bridge/token.hpp"
#include "git/commands.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "unfurl/commands.hpp"
#include "unfurl/unfurl.hpp"
#include "workspace/commands.hpp"
#include "workspace/files.hpp"
#include "workspace/paths.hpp"
#include "workspace/watcher.hpp"
#include "workspace/watcher_state.hpp"

namespace orvane::bridge {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;

namespace {

constexpr const char* kServerName = "orvane-bridge";
constexpr const char* kWatchPath = "/api/watch";
constexpr const char* kRootsPath = "/api/fs/roots";
constexpr std::size_t kWatchQueueLimit = 16;
// The request line and header fields together; a longer header is answered 431.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// How long a connection closed after its answer goes on reading, and dropping, what the client
// still sends, so that the answer reaches a client that is still sending a body.
constexpr auto kLinger = std::chrono::seconds(2);

using workspace::canonical;

std::string last_segment(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? path : name;
}

std::string_view sv(beast::string_view text) { return {text.data(), text.size()}; }

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

class WatchSession;

}  // namespace

// Fans the watchers' change events out to the WebSockets watching each root, and starts and
// stops the watcher of a root through the workspace commands as sockets come and go.
class WatchHub final : public EventSink {
 public:
  void set_dispatcher(Dispatcher* dispatcher) { dispatcher_ = dispatcher; }

  void emit(std::string_view name, const json& payload) override;
  void emit_to(std::string_view, std::string_view, const json&) override {}

  // Adds the socket to the root's watchers, starting the root's watcher for the first; answers
  // the watcher's error (the socket is then not added).
  std::optional<std::string> subscribe(const std::string& root, const std::shared_ptr<WatchSession>& session);
  void unsubscribe(const std::string& root, const WatchSession* session);

  Answer call(const std::string& command, json args) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    dispatcher_->dispatch(command, std::move(args), "bridge", [&answer](Answer a) { answer.set_value(std::move(a)); });
    return future.get();
  }

 private:
  Dispatcher* dispatcher_ = nullptr;
  // Held while a watcher is started or stopped, so that the commands of one root keep their
  // order. Never held while events are delivered.
  std::mutex control_;
  std::mutex map_;
  std::map<std::string, std::map<const WatchSession*, std::weak_ptr<WatchSession>>> sessions_;
};

// The connections that have not yet sent an authorised request, oldest first. They do not count
// against the limit of authorised connections; when there are too many, the oldest is closed to
// make room, so that no number of idle connections keeps a real client out.
class WaitingRoom {
 public:
  struct Seat {
    std::function<void()> close;  // closes that connection
    std::list<std::shared_ptr<Seat>>::iterator at;
    bool seated = false;
  };

  explicit WaitingRoom(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}

  std::shared_ptr<Seat> enter(std::function<void()> close) {
    auto seat = std::make_shared<Seat>();
    seat->close = std::move(close);
    std::shared_ptr<Seat> evicted;
    {
      std::lock_guard lock(mutex_);
      if (seats_.size() >= capacity_) {
        evicted = std::move(seats_.front());
        seats_.pop_front();
        evicted->seated = false;
      }
      seat->at = seats_.insert(seats_.end(), seat);
      seat->seated = true;
    }
    if (evicted) evicted->close();
    return seat;
  }

  void leave(const std::shared_ptr<Seat>& seat) {
    if (!seat) return;
    std::lock_guard lock(mutex_);
    if (!seat->seated) return;
    seats_.erase(seat->at);
    seat->seated = false;
  }

 private:
  std::mutex mutex_;
  std::list<std::shared_ptr<Seat>> seats_;
  const std::size_t capacity_;
};

namespace {

// Room for the waiting connections within the process's descriptor limit, beside the authorised
// ones and a margin for files and watchers: past the limit no connection could be accepted, and
// none could make the oldest waiting one give way.
std::size_t waiting_capacity(const Options& o) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return o.max_waiting;
  const rlim_t reserved = static_cast<rlim_t>(o.max_connections) + 128;
  const rlim_t room = limit.rlim_cur > reserved ? limit.rlim_cur - reserved : 0;
  return std::min<std::size_t>(o.max_waiting, std::max<rlim_t>(room, 16));
}

}  // namespace

struct Server::Impl {
  explicit Impl(Options o)
      : options(std::move(o)),
        waiting(waiting_capacity(options)),
        work(machine_threads()),
        fetches(std::max(1u, options.unfurl_threads)),
        turns({options.unfurl_threads, options.unfurl_per_host, options.unfurl_queue}),
        ioc(static_cast<int>(io_threads())),
        acceptor(ioc),
        retry(ioc) {}

  static unsigned machine_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
  unsigned io_threads() const { return options.threads ? options.threads : machine_threads(); }

  Options options;
  // Declared before the context: the sessions it still holds when destroyed leave these.
  std::atomic<unsigned> authorised{0};
  WaitingRoom waiting;
  // Where the pieces of streamed answers are made, off the threads serving the sockets.
  net::thread_pool work;
  // Where link previews fetch their pages: blocking, up to 20 seconds each, in the turns of
  // `turns` (never more at once than the pool has threads).
  net::thread_pool fetches;
  FetchQueue turns;
  std::atomic<bool> stopping{false};  // ends the fetches in progress
  // Ends the page-text fetches and AI relays in progress.
  std::shared_ptr<std::atomic<bool>> web_stopping = std::make_shared<std::atomic<bool>>(false);
  net::io_context ioc;
  tcp::acceptor acceptor;
  net::steady_timer retry;  // a failed accept is tried again after a moment
  std::vector<Root> roots;
  std::vector<std::string> granted_paths;  // the roots' canonical paths
  StateRegistry states;
  WatchHub hub;
  std::unique_ptr<Dispatcher> dispatcher;
  std::vector<std::thread> threads;

  std::mutex stop_mutex;
  bool started = false;
  bool stopped = false;

  bool origin_allowed(std::string_view origin) const {
    for (const auto& o : options.origins)
      if (o == origin) return true;
    return false;
  }

  // The canonical path of a granted root named by `given`, or none.
  std::optional<std::string> granted(const std::string& given) const {
    for (const auto& r : roots)
      if (r.path == given) return r.path;
    auto real = canonical(given);
    if (!real) return std::nullopt;
    for (const auto& r : roots)
      if (r.path == *real) return r.path;
    return std::nullopt;
  }

  std::uint64_t body_limit(BodyKind kind) const {
    switch (kind) {
      case BodyKind::Note:
        return options.note_body_limit;
      case BodyKind::Upload:
        return options.upload_body_limit;
      case BodyKind::Fields:
        break;
    }
    return options.fields_body_limit;
  }

  unfurl::FetchPolicy unfurl_policy(std::chrono::steady_clock::time_point deadline) const {
    unfurl::FetchPolicy policy;
    policy.allow_loopback = options.unfurl_allow_loopback || options.web.test_allow_loopback;
    policy.hosts = options.web.test_hosts;
    policy.ca_file = options.web.test_ca_file;
    policy.timeout = options.unfurl_timeout;
    policy.deadline = deadline;
    policy.cancel = &stopping;
    return policy;
  }

  void do_accept();
  void serve();
};

namespace {

// One authorised connection, counted against the limit for as long as it lives.
struct ConnectionSlot {
  explicit ConnectionSlot(std::atomic<unsigned>& counter) : counter(counter) {}
  ~ConnectionSlot() { counter.fetch_sub(1); }
  std::atomic<unsigned>& counter;
};

struct RequestInfo {
  unsigned version = 11;
  bool keep_alive = true;
  std::string origin;  // only when allowed
};

using Response = http::response<http::string_body>;

Response make_response(http::status status, std::string body, std::string_view content_type, const RequestInfo& info) {
  Response res{status, info.version};
  res.set(http::field::server, kServerName);
  res.set(http::field::cache_control, "no-store");
  if (!info.origin.empty()) {
    res.set(http::field::access_control_allow_origin, info.origin);
    res.set(http::field::vary, "Origin");
  }
  if (status == http::status::unauthorized) res.set(http::field::www_authenticate, "Bearer");
  if (status != http::status::no_content) {
    res.set(http::field::content_type, std::string(content_type));
    res.body() = std::move(body);
  }
  res.keep_alive(info.keep_alive);
  res.prepare_payload();
  return res;
}

Response text_response(unsigned status, std::string message, const RequestInfo& info) {
  return make_response(static_cast<http::status>(status), std::move(message), "text/plain; charset=utf-8", info);
}

Response answer_response(const Answer& answer, const RequestInfo& info) {
  if (!answer.ok) {
    std::string message = answer.value.is_string() ? answer.value.get<std::string>() : dump(answer.value);
    const unsigned status = status_for_error(message);
    return text_response(status, std::move(message), info);
  }
  if (answer.value.is_null()) return make_response(http::status::no_content, {}, {}, info);
  return make_response(http::status::ok, dump(answer.value), "application/json", info);
}

std::optional<std::string_view> bearer(std::string_view header) {
  constexpr std::string_view prefix = "Bearer ";
  if (!header.starts_with(prefix)) return std::nullopt;
  return header.substr(prefix.size());
}

class WatchSession : public std::enable_shared_from_this<WatchSession> {
 public:
  WatchSession(beast::tcp_stream stream, std::shared_ptr<ConnectionSlot> slot, Server::Impl& impl, std::string given,
               std::string root)
      : ws_(std::move(stream)),
        slot_(std::move(slot)),
        impl_(impl),
        message_(dump(json{{"root", given}})),
        partial_message_(dump(json{{"partial", true}, {"root", given}})),
        root_(std::move(root)) {}

  void run(http::request<http::string_body> req, std::string origin) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::response_type& res) {
      res.set(http::field::server, kServerName);
      if (!origin.empty()) res.set(http::field::access_control_allow_origin, origin);
    }));
    // The root is watched before the handshake's answer: once the page sees the socket open, a
    // change made after that is reported (subscribing after the answer lost the changes between).
    subscribe_error_ = impl_.hub.subscribe(root_, shared_from_this());
    subscribed_ = !subscribe_error_;
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  // Queues one change message (that the root is watched only in part, when `partial`); called
  // from the watcher's thread.
  void notify(bool partial) {
    net::post(ws_.get_executor(), [self = shared_from_this(), partial] {
      if (self->closed_ || self->queue_.size() >= kWatchQueueLimit) return;
      self->queue_.push_back(partial ? self->partial_message_ : self->message_);
      if (self->accepted_ && self->queue_.size() == 1) self->write_next();
    });
  }

 private:
  void on_accept(beast::error_code ec) {
    if (ec) return finish();
    if (subscribe_error_) {
      closed_ = true;
      websocket::close_reason reason(websocket::close_code::internal_error);
      reason.reason = subscribe_error_->substr(0, 120);
      ws_.async_close(reason, [self = shared_from_this()](beast::error_code) {});
      return;
    }
    accepted_ = true;
    if (!queue_.empty()) write_next();
    read_next();
  }

  void read_next() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      self->buffer_.clear();  // the page has nothing to say; anything it sends is ignored
      self->read_next();
    });
  }

  void write_next() {
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write_next();
    });
  }

  void finish() {
    if (closed_ && !subscribed_) return;
    closed_ = true;
    if (subscribed_) {
      subscribed_ = false;
      impl_.hub.unsubscribe(root_, this);
    }
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<ConnectionSlot> slot_;
  Server::Impl& impl_;
  beast::flat_buffer buffer_;
  const std::string message_;
  const std::string partial_message_;
  const std::string root_;
  std::deque<std::string> queue_;
  bool closed_ = false;
  bool subscribed_ = false;
  bool accepted_ = false;
  std::optional<std::string> subscribe_error_;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server::Impl& impl)
      : stream_(std::move(socket)), executor_(stream_.get_executor()), impl_(impl) {}
  ~HttpSession() { impl_.waiting.leave(seat_); }

  void run() {
    seat_ = impl_.waiting.enter([weak = weak_from_this(), executor = executor_] {
      net::post(executor, [weak] {
        // Unless it was authorised in the meantime.
        if (auto self = weak.lock(); self && !self->slot_ && !self->handed_over_) self->stream_.close();
      });
    });
    net::dispatch(executor_, [self = shared_from_this()] { self->read_header(); });
  }

 private:
  using Parser = http::request_parser<http::string_body>;

  // Every failure while one request is handled becomes that request's answer.
  template <class Step>
  void guarded(Step step) {
    try {
      step();
    } catch (const std::exception& e) {
      if (!handed_over_) refuse(500, std::string("the request failed: ") + e.what());
    }
  }

  void read_header() {
    info_ = RequestInfo{};
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The body's own limit is set once the header has named the route and been authorised.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(slot_ ? impl_.options.idle_timeout_s : impl_.options.header_timeout_s));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  // Whether `ec` is the parser's verdict on what the client sent.
  static bool malformed(beast::error_code ec) {
    return ec.category() == make_error_code(http::error::bad_method).category();
  }

  void on_header(beast::error_code ec) {
    if (ec == http::error::end_of_stream) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      return;
    }
    if (ec == http::error::header_limit) return refuse(431, "the request header is too large");
    if (ec && malformed(ec)) return refuse(400, "malformed request: " + ec.message());
    if (ec) return;  // timed out, reset, or closed to make room
    guarded([this] { on_request_header(); });
  }

  void on_request_header() {
    const auto& req = parser_->get();
    info_.version = req.version();
    info_.keep_alive = req.keep_alive();
    if (!host_allowed(sv(req[http::field::host]))) return refuse(403, "host not allowed");
    const std::string origin(sv(req[http::field::origin]));
    if (!origin.empty()) {
      if (!impl_.origin_allowed(origin)) return refuse(403, "origin not allowed");
      info_.origin = origin;
    }
    std::tie(path_, query_) = split_target(sv(req.target()));

    if (websocket::is_upgrade(req)) return upgrade();
    if (req.method() == http::verb::options) return preflight();

    auto token = bearer(sv(req[http::field::authorization]));
    if (!token || !tokens_equal(*token, impl_.options.token)) return refuse(401, "unauthorized");
    if (!take_slot()) return refuse(503, "too many connections");
    const std::uint64_t limit = impl_.body_limit(body_kind(sv(req.method_string()), path_));
    if (auto length = parser_->content_length(); length && *length > limit)
      return refuse(413, "the request body is too large");
    parser_->body_limit(limit);  // a chunked body is counted as it arrives
    if (parser_->is_done()) return on_request();
    if (beast::iequals(req[http::field::expect], "100-continue")) return send_continue();
    read_body();
  }

  void preflight() {
    Response res = make_response(http::status::no_content, {}, {}, info_);
    if (!info_.origin.empty()) {
      res.set(http::field::access_control_allow_methods, "GET, PUT, POST, DELETE, OPTIONS");
      res.set(http::field::access_control_allow_headers, "Authorization, Content-Type, Range");
      res.set(http::field::access_control_max_age, "600");
    }
    if (!parser_->is_done()) res.keep_alive(false);  // a preflight's body is not read
    send(std::move(res));
  }

  void send_continue() {
    auto res = std::make_shared<http::response<http::empty_body>>(http::status::continue_, info_.version);
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
      if (!ec) self->read_body();
    });
  }

  void read_body() {
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::body_limit) return self->refuse(413, "the request body is too large");
      if (ec && malformed(ec)) return self->refuse(400, "malformed request: " + ec.message());
      if (ec) return;
      self->guarded([&] { self->on_request(); });
    });
  }

  // An authorised request, read whole.
  void on_request() {
    auto req = parser_->release();
    if (path_ == kUnfurlPath) return answer_unfurl(sv(req.method_string()));
    if (path_ == kFetchTextPath || path_ == kPostJsonPath) return answer_web_fetch(req);
    if (auto command = usage_command(path_)) return answer_usage(req, *command);
    if (path_ == kRootsPath) {
      if (req.method() != http::verb::get) return send(text_response(405, "method not allowed", info_));
      json roots = json::array();
      for (const auto& r : impl_.roots) roots.push_back({{"name", r.name}, {"path", r.path}});
      return send(make_response(http::status::ok, dump(json{{"roots", roots}}), "application/json", info_));
    }
    if (path_ == kFileBytesPath) return answer_bytes(sv(req.method_string()), std::string(sv(req[http::field::range])));

    auto routed = route(sv(req.method_string()), path_, query_, req.body());
    if (auto* refused = std::get_if<Refusal>(&routed))
      return send(text_response(refused->status, refused->message, info_));
    auto& call = std::get<CommandCall>(routed);
    const std::string given = call.args["root"].get<std::string>();
    auto root = impl_.granted(given);
    if (!root) return send(text_response(403, "root not granted: " + given, info_));
    call.args["root"] = *root;

    // A path into a `.git` folder is refused by its name here, and through the links on its way
    // (file-system calls) on the work pool; a git route finds its repository there first.
    const bool git_call = call.command.starts_with("git_");
    std::vector<std::string> paths = git_call ? std::vector<std::string>{} : entry_paths(call.args);
    for (const auto& path : paths)
      if (names_git_metadata(path)) return send(text_response(403, git_metadata_message(path), info_));
    if (!git_call && paths.empty()) return run_command(std::move(call));
    net::post(impl_.work, [self = shared_from_this(), call = std::move(call), paths = std::move(paths),
                           root = *root, git_call, info = info_]() mutable {
      std::optional<Response> answered;
      try {
        if (git_call) {
          answered = self->git_precheck(root, call, info);
        } else {
          for (const auto& path : paths)
            if (auto refused = git_metadata_refusal(root, path)) {
              answered = text_response(403, *refused, info);
              break;
            }
        }
      } catch (const std::exception& e) {
        answered = text_response(status_for_error(e.what()), e.what(), info);
      }
      if (!answered) return self->run_command(std::move(call));
      auto res = std::make_shared<Response>(std::move(*answered));
      net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
    });
  }

  // Page text or an AI relay, through the commands on their own lane: the command's answer, or
  // {error: message} for its failure (the front end tells a refused address from a page that
  // did not answer by the message); a request the route itself refuses is answered {error} with
  // its 4xx status.
  void answer_web_fetch(const http::request<http::string_body>& req) {
    auto routed = web_fetch_call(sv(req.method_string()), path_, query_, req.body());
    if (auto* refused = std::get_if<Refusal>(&routed))
      return send(make_response(static_cast<http::status>(refused->status), dump(json{{"error", refused->message}}),
                                "application/json", info_));
    auto& call = std::get<CommandCall>(routed);
    impl_.dispatcher->dispatch(call.command, std::move(call.args), "bridge",
                               [self = shared_from_this(), info = info_](Answer answer) {
                                 json value = answer.ok ? std::move(answer.value)
                                                        : json{{"error", answer.value.is_string()
                                                                             ? answer.value.get<std::string>()
                                                                             : dump(answer.value)}};
                                 auto res = std::make_shared<Response>(
                                     make_response(http::status::ok, dump(value), "application/json", info));
                                 net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
                               });
  }

  // A usage meter's record, from its command on the usage lane; the command's failure is a 500
  // with its message.
  void answer_usage(const http::request<http::string_body>& req, std::string_view command) {
    if (req.method() != http::verb::get)
      return send(text_response(405, "method not allowed: " + std::string(sv(req.method_string())) + " " + path_, info_));
    impl_.dispatcher->dispatch(command, json::object(), "bridge", [self = shared_from_this(), info = info_](Answer answer) {
      auto res = std::make_shared<Response>(
          answer.ok ? make_response(http::status::ok, dump(answer.value), "application/json", info)
                    : text_response(500, answer.value.is_string() ? answer.value.get<std::string>() : dump(answer.value),
                                    info));
      net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
    });
  }

  // A git route's repository and arguments checked against its folder: the refusal, or the
  // answer the bridge makes itself for a folder inside a larger repository; none when the
  // command is to run as it is (its arguments adapted in `call`). Blocking.
  std::optional<Response> git_precheck(const std::string& root, CommandCall& call, const RequestInfo& info) {
    auto scope = git_scope(root, impl_.granted_paths);
    if (auto* refused = std::get_if<GitRefusal>(&scope)) return text_response(refused->status, refused->message, info);
    const auto& found = std::get<GitScope>(scope);
    if (auto refused = check_git_call(found, call.command, call.args))
      return text_response(refused->status, refused->message, info);
    if (auto value = scoped_git_answer(found, call.command, call.args)) {
      if (!call.wrap.empty()) *value = json{{call.wrap, std::move(*value)}};
      return make_response(http::status::ok, dump(*value), "application/json", info);
    }
    return std::nullopt;
  }

  // Hands a checked call to the dispatcher; its answer is sent on the connection's strand. Any
  // thread.
  void run_command(CommandCall call) {
    impl_.dispatcher->dispatch(
        call.command, std::move(call.args), "bridge",
        [self = shared_from_this(), info = info_, wrap = call.wrap](Answer answer) {
          if (answer.ok && answer.stream) {
            // HTTP/1.0 has no chunks: the text is made whole here, on the command's thread.
            if (info.version >= 11)
              return net::post(self->executor_, [self, stream = answer.stream] { self->send_stream(stream); });
            answer.value = json::parse(orvane::drain(*answer.stream));
            answer.stream.reset();
          }
          if (answer.ok && !wrap.empty()) answer.value = json{{wrap, std::move(answer.value)}};
          auto res = std::make_shared<Response>(answer_response(answer, info));
          net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
        },
        AnswerForm::Stream);
  }

  // A file's bytes, whole or the range asked for, read on the work pool: the same root and link
  // rules as the workspace commands of the bridge.
  void answer_bytes(std::string_view method, std::string range) {
    auto target = file_bytes_target(method, query_);
    if (auto* refused = std::get_if<Refusal>(&target))
      return send(text_response(refused->status, refused->message, info_));
    auto& file = std::get<FileTarget>(target);
    auto root = impl_.granted(file.root);
    if (!root) return send(text_response(403, "root not granted: " + file.root, info_));
    net::post(impl_.work, [self = shared_from_this(), root = *root, rel = std::move(file.rel), range = std::move(range),
                           info = info_] {
      auto res = std::make_shared<Response>(bytes_response(root, rel, range, info));
      net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
    });
  }

  static Response bytes_response(const std::string& root, const std::string& rel, std::string_view range,
                                 const RequestInfo& info) {
    try {
      if (auto refused = git_metadata_refusal(root, rel)) return text_response(403, *refused, info);
      const auto file = workspace::file_open(root, rel, workspace::Links::StayInside);
      const std::uint64_t size = file.size();
      const auto asked = byte_range(range, size);
      Response res;
      if (std::holds_alternative<Unsatisfiable>(asked)) {
        res = text_response(416, "range not satisfiable", info);
        res.set(http::field::content_range, "bytes */" + std::to_string(size));
      } else if (const auto* part = std::get_if<ByteRange>(&asked)) {
        std::string body = file.read(part->first, part->last - part->first + 1);
        if (body.empty()) {  // cut short since it was opened
          res = text_response(416, "range not satisfiable", info);
          res.set(http::field::content_range, "bytes */" + std::to_string(size));
        } else {
          const std::uint64_t last = part->first + body.size() - 1;
          res = make_response(http::status::partial_content, std::move(body), "application/octet-stream", info);
          res.set(http::field::content_range,
                  "bytes " + std::to_string(part->first) + "-" + std::to_string(last) + "/" + std::to_string(size));
        }
      } else {
        res = make_response(http::status::ok, file.read(0, size), "application/octet-stream", info);
      }
      res.set(http::field::accept_ranges, "bytes");
      if (!info.origin.empty()) res.set(http::field::access_control_expose_headers, "Content-Range");
      return res;
    } catch (const std::exception& e) {
      return text_response(status_for_error(e.what()), e.what(), info);
    }
  }

  // A link preview, made on the fetch pool in its host's turn: the page's preview record, or the
  // failure's status and text. Its time counts from now: a request still waiting for its turn
  // when the time is up is answered then, and one that is let in fetches only for what is left.
  void answer_unfurl(std::string_view method) {
    auto target = unfurl_target(method, query_);
    if (auto* refused = std::get_if<Refusal>(&target))
      return send(text_response(refused->status, refused->message, info_));
    const auto deadline = std::chrono::steady_clock::now() + impl_.options.unfurl_timeout;
    std::string url = std::move(std::get<std::string>(target));
    std::string host = unfurl::fetch_host(url);
    auto timer = std::make_shared<net::steady_timer>(executor_);
    auto fetch = [self = shared_from_this(), url, host, info = info_, deadline, timer] {
      net::post(self->executor_, [timer] { timer->cancel(); });
      net::post(self->impl_.fetches, [self, url, host, info, deadline] {
        std::shared_ptr<Response> res;
        try {
          auto result = unfurl::unfurl(url, self->impl_.unfurl_policy(deadline));
          if (auto* record = std::get_if<json>(&result))
            res = std::make_shared<Response>(make_response(http::status::ok, dump(*record), "application/json", info));
          else
            res = std::make_shared<Response>(text_response(std::get<unfurl::FetchFailure>(result).status,
                                                           std::get<unfurl::FetchFailure>(result).message, info));
        } catch (const std::exception& e) {
          res = std::make_shared<Response>(text_response(500, std::string("the request failed: ") + e.what(), info));
        }
        net::post(self->executor_, [self, res]() mutable { self->send(std::move(*res)); });
        if (!self->impl_.stopping) self->impl_.turns.finished(host);
      });
    };
    auto id = impl_.turns.enter(host, std::move(fetch));
    if (!id) return send(text_response(503, "too many link previews at once", info_));
    timer->expires_at(deadline);
    timer->async_wait([self = shared_from_this(), id = *id, info = info_](beast::error_code ec) {
      if (ec || !self->impl_.turns.leave(id)) return;
      const auto tenths = self->impl_.options.unfurl_timeout.count() / 100;
      const std::string limit =
          std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
      self->send(text_response(504, "the page's turn to be fetched did not come within " + limit, info));
    });
  }

  // A streamed answer: the header, then the text in chunks made on the work pool. The next chunk
  // is made while the one before is written, so a connection holds at most two at a time.
  struct Streaming {
    std::shared_ptr<AnswerStream> stream;
    std::shared_ptr<std::string> ready;  // made, waiting for the chunk before it to be written
    bool making = false;
    bool writing = false;
    bool more = true;  // the stream has more to give
  };

  void send_stream(std::shared_ptr<AnswerStream> stream) {
    auto header = std::make_shared<http::response<http::empty_body>>(http::status::ok, info_.version);
    header->set(http::field::server, kServerName);
    header->set(http::field::cache_control, "no-store");
    if (!info_.origin.empty()) {
      header->set(http::field::access_control_allow_origin, info_.origin);
      header->set(http::field::vary, "Origin");
    }
    header->set(http::field::content_type, "application/json");
    header->keep_alive(info_.keep_alive);
    header->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
    auto state = std::make_shared<Streaming>();
    state->stream = std::move(stream);
    // The first chunk is made while the header is written.
    make_piece(state);
    state->writing = true;
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));
    http::async_write_header(stream_, *serializer,
                             [self = shared_from_this(), header, serializer, state](beast::error_code ec, std::size_t) {
                               if (!ec) self->written(state);
                             });
  }

  // On the connection's strand; the stream is read by one task of the work pool at a time.
  void make_piece(std::shared_ptr<Streaming> state) {
    state->making = true;
    net::post(impl_.work, [self = shared_from_this(), state] {
      // A chunk is a piece as the stream gives it: the streams size their pieces themselves, and
      // one that gives a small piece (the few notes a narrowed scan has found) wants it sent now.
      auto piece = std::make_shared<std::string>();
      bool more = true;
      try {
        do {
          more = state->stream->next(*piece);
        } while (more && piece->empty());
      } catch (const std::exception&) {
        // Out of memory, say: the connection ends without its last chunk, which the client sees.
        return net::post(self->executor_, [self] { self->stream_.close(); });
      }
      net::post(self->executor_, [self, state, piece, more] { self->made(state, piece, more); });
    });
  }

  void made(std::shared_ptr<Streaming> state, std::shared_ptr<std::string> piece, bool more) {
    state->making = false;
    state->more = more;
    if (!piece->empty()) {
      if (state->writing)
        state->ready = std::move(piece);
      else
        write_piece(state, std::move(piece));
    }
    if (state->more && !state->ready)
      make_piece(state);
    else if (!state->more && !state->writing && !state->ready)
      end_stream();
  }

  void write_piece(std::shared_ptr<Streaming> state, std::shared_ptr<std::string> piece) {
    state->writing = true;
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));
    net::async_write(stream_, http::make_chunk(net::buffer(*piece)),
                     [self = shared_from_this(), state, piece](beast::error_code ec, std::size_t) {
                       if (!ec) self->written(state);
                     });
  }

  // A chunk (or the header) is written: the next one made goes out, or the answer ends.
  void written(std::shared_ptr<Streaming> state) {
    state->writing = false;
    if (state->ready) {
      write_piece(state, std::exchange(state->ready, nullptr));
      if (state->more && !state->making) make_piece(state);
    } else if (!state->more && !state->making) {
      end_stream();
    }
  }

  void end_stream() {
    const bool keep = info_.keep_alive;
    net::async_write(stream_, http::make_chunk_last(),
                     [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
                       if (ec) return;
                       if (!keep) return self->linger();
                       self->read_header();
                     });
  }

  void upgrade() {
    const auto& req = parser_->get();
    if (path_ != kWatchPath) return refuse(404, "no such endpoint: " + path_);
    std::string_view token;
    if (auto it = query_.find("token"); it != query_.end())
      token = it->second;
    else if (auto header = bearer(sv(req[http::field::authorization])))
      token = *header;
    if (!tokens_equal(token, impl_.options.token)) return refuse(401, "unauthorized");
    auto it = query_.find("root");
    if (it == query_.end() || it->second.empty()) return refuse(400, "missing field `root`");
    auto root = impl_.granted(it->second);
    if (!root) return refuse(403, "root not granted: " + it->second);
    if (!parser_->is_done()) return refuse(400, "a WebSocket handshake carries no body");
    if (!take_slot()) return refuse(503, "too many connections");
    handed_over_ = true;
    auto session = std::make_shared<WatchSession>(std::move(stream_), std::move(slot_), impl_, it->second, *root);
    session->run(parser_->release(), info_.origin);
  }

  // Counts the connection as authorised from now on; false when the limit is reached.
  bool take_slot() {
    if (slot_) return true;
    if (impl_.authorised.fetch_add(1) >= impl_.options.max_connections) {
      impl_.authorised.fetch_sub(1);
      return false;
    }
    slot_ = std::make_shared<ConnectionSlot>(impl_.authorised);
    impl_.waiting.leave(seat_);
    return true;
  }

  // Answers and closes the connection: whatever else the client sends is not read as a request.
  void refuse(unsigned status, std::string message) {
    info_.keep_alive = false;
    send(text_response(status, std::move(message), info_));
  }

  void send(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    const bool keep = shared->keep_alive();
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));
    http::async_write(stream_, *shared, [self = shared_from_this(), shared, keep](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!keep) return self->linger();
      self->read_header();
    });
  }

  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLinger);
    drain_.resize(16 * 1024);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  beast::tcp_stream stream_;
  const beast::tcp_stream::executor_type executor_;  // the connection's strand
  Server::Impl& impl_;
  bool handed_over_ = false;                 // the stream went to a WebSocket session
  std::shared_ptr<WaitingRoom::Seat> seat_;  // while not yet authorised
  std::shared_ptr<ConnectionSlot> slot_;     // once authorised
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  RequestInfo info_;
  std::string path_;
  Query query_;
  std::vector<char> drain_;
};

}  // namespace

void WatchHub::emit(std::string_view name, const json& payload) {
  if (name != kWorkspaceChangedEvent || !payload.contains("root") || !payload["root"].is_string()) return;
  std::vector<std::shared_ptr<WatchSession>> targets;
  {
    std::lock_guard lock(map_);
    auto it = sessions_.find(payload["root"].get<std::string>());
    if (it == sessions_.end()) return;
    for (auto& [_, weak] : it->second)
      if (auto s = weak.lock()) targets.push_back(std::move(s));
  }
  const bool partial = payload.contains("partial") && payload["partial"] == true;
  for (auto& s : targets) s->notify(partial);
}

std::optional<std::string> WatchHub::subscribe(const std::string& root, const std::shared_ptr<WatchSession>& session) {
  std::lock_guard control(control_);
  bool first;
  {
    std::lock_guard lock(map_);
    auto& set = sessions_[root];
    set[session.get()] = session;
    first = set.size() == 1;
  }
  if (!first) return std::nullopt;
  Answer answer = call("workspace_watch", json{{"root", root}});
  if (answer.ok) return std::nullopt;
  std::lock_guard lock(map_);
  sessions_.erase(root);
  return answer.value.is_string() ? answer.value.get<std::string>() : dump(answer.value);
}

void WatchHub::unsubscribe(const std::string& root, const WatchSession* session) {
  std::lock_guard control(control_);
  {
    std::lock_guard lock(map_);
    auto it = sessions_.find(root);
    if (it == sessions_.end()) return;
    it->second.erase(session);
    if (!it->second.empty()) return;
    sessions_.erase(it);
  }
  (void)call("workspace_unwatch", json{{"root", root}});
}

void Server::Impl::do_accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      std::make_shared<HttpSession>(std::move(socket), *this)->run();
      return do_accept();
    }
    // Out of descriptors, say: try again in a moment rather than at once.
    retry.expires_after(std::chrono::milliseconds(50));
    retry.async_wait([this](beast::error_code waited) {
      if (!waited) do_accept();
    });
  });
}

void Server::Impl::serve() {
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& e) {
      // A handler let a failure escape: that connection ends, the bridge goes on.
      std::fprintf(stderr, "orvane-bridge: a connection failed: %s\n", e.what());
    }
  }
}

Server::Server(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
  auto& o = impl_->options;
  if (o.token.empty()) throw std::runtime_error("the bridge needs a token");
  if (o.roots.empty()) throw std::runtime_error("no folder to serve: name at least one");
  for (const auto& given : o.roots) {
    auto real = canonical(given);
    struct stat st;
    if (!real || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw std::runtime_error("not a folder: " + given);
    bool seen = false;
    for (const auto& r : impl_->roots) seen = seen || r.path == *real;
    if (!seen) {
      impl_->roots.push_back({last_segment(*real), *real});
      impl_->granted_paths.push_back(*real);
    }
  }

  manage_feature_states(impl_->states);
  impl_->dispatcher = std::make_unique<Dispatcher>(impl_->states, impl_->hub);
  register_workspace_commands(*impl_->dispatcher, workspace::Links::StayInside);
  register_git_commands(*impl_->dispatcher);
  unfurl::WebFetchSettings web = o.web;
  web.test_allow_loopback = web.test_allow_loopback || o.unfurl_allow_loopback;
  web.cancel = impl_->web_stopping;
  register_web_fetch_commands(*impl_->dispatcher, std::move(web));
  agent::register_usage_commands(*impl_->dispatcher, o.usage);
  impl_->hub.set_dispatcher(impl_->dispatcher.get());

  tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), o.port);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(net::socket_base::reuse_address(true));
  beast::error_code ec;
  impl_->acceptor.bind(endpoint, ec);
  if (ec) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + ec.message());
  impl_->acceptor.listen(net::socket_base::max_listen_connections);
}

Server::~Server() { stop(); }

std::uint16_t Server::port() const { return impl_->acceptor.local_endpoint().port(); }

const std::vector<Root>& Server::roots() const { return impl_->roots; }

void Server::start() {
  std::lock_guard lock(impl_->stop_mutex);
  if (impl_->started || impl_->stopped) return;
  impl_->started = true;
  impl_->do_accept();
  for (unsigned i = 0; i < impl_->io_threads(); ++i)
    impl_->threads.emplace_back([impl = impl_.get()] { impl->serve(); });
}

void Server::stop() {
  {
    std::lock_guard lock(impl_->stop_mutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
  }
  net::post(impl_->acceptor.get_executor(), [impl = impl_.get()] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
  impl_->stopping = true;
  impl_->web_stopping->store(true);
  impl_->turns.clear();
  impl_->fetches.join();
  impl_->dispatcher->shutdown();
  impl_->work.join();
  // The watchers go before the hub they report to.
  std::map<std::string, std::shared_ptr<FolderWatcher>> watchers;
  {
    auto& state = impl_->states.get<WatcherState>();
    std::lock_guard lock(state.mutex);
    watchers.swap(state.watchers);
  }
  watchers.clear();
  impl_->ioc.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace orvane::bridge
