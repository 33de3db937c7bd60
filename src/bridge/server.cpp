#include "bridge/server.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <variant>

#include "bridge/routes.hpp"
#include "bridge/token.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "workspace/commands.hpp"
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

std::optional<std::string> canonical(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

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

struct Server::Impl {
  explicit Impl(Options o) : options(std::move(o)), ioc(static_cast<int>(std::max(1u, options.threads))), acceptor(ioc) {}

  Options options;
  net::io_context ioc;
  tcp::acceptor acceptor;
  std::vector<Root> roots;
  StateRegistry states;
  WatchHub hub;
  std::unique_ptr<Dispatcher> dispatcher;
  std::vector<std::thread> threads;
  std::atomic<unsigned> connections{0};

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

  void do_accept();
};

namespace {

// One open connection, counted against the limit for as long as it lives.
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
      : ws_(std::move(stream)), slot_(std::move(slot)), impl_(impl), message_(dump(json{{"root", given}})),
        root_(std::move(root)) {}

  void run(http::request<http::string_body> req, std::string origin) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::response_type& res) {
      res.set(http::field::server, kServerName);
      if (!origin.empty()) res.set(http::field::access_control_allow_origin, origin);
    }));
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  // Queues one change message; called from the watcher's thread.
  void notify() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      if (self->closed_ || self->queue_.size() >= kWatchQueueLimit) return;
      self->queue_.push_back(self->message_);
      if (self->queue_.size() == 1) self->write_next();
    });
  }

 private:
  void on_accept(beast::error_code ec) {
    if (ec) return;
    if (auto error = impl_.hub.subscribe(root_, shared_from_this())) {
      closed_ = true;
      websocket::close_reason reason(websocket::close_code::internal_error);
      reason.reason = error->substr(0, 120);
      ws_.async_close(reason, [self = shared_from_this()](beast::error_code) {});
      return;
    }
    subscribed_ = true;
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
  const std::string root_;
  std::deque<std::string> queue_;
  bool closed_ = false;
  bool subscribed_ = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, std::shared_ptr<ConnectionSlot> slot, Server::Impl& impl)
      : stream_(std::move(socket)), slot_(std::move(slot)), impl_(impl) {}

  void run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_next(); });
  }

 private:
  void read_next() {
    parser_.emplace();
    parser_->body_limit(impl_.options.body_limit);
    stream_.expires_after(std::chrono::seconds(first_ ? impl_.options.request_timeout_s : impl_.options.idle_timeout_s));
    first_ = false;
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::end_of_stream) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      return;
    }
    if (ec == http::error::body_limit) {
      RequestInfo info;
      info.keep_alive = false;
      return send(text_response(413, "the request body is too large", info));
    }
    if (ec) return;
    auto req = parser_->release();
    stream_.expires_after(std::chrono::seconds(impl_.options.request_timeout_s));

    RequestInfo info;
    info.version = req.version();
    info.keep_alive = req.keep_alive();
    const std::string origin(sv(req[http::field::origin]));
    if (!origin.empty()) {
      if (!impl_.origin_allowed(origin)) return send(text_response(403, "origin not allowed", info));
      info.origin = origin;
    }
    auto [path, query] = split_target(sv(req.target()));

    if (websocket::is_upgrade(req)) return upgrade(std::move(req), path, query, info);

    if (req.method() == http::verb::options) {
      Response res = make_response(http::status::no_content, {}, {}, info);
      if (!info.origin.empty()) {
        res.set(http::field::access_control_allow_methods, "GET, PUT, POST, DELETE, OPTIONS");
        res.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
        res.set(http::field::access_control_max_age, "600");
      }
      return send(std::move(res));
    }

    auto token = bearer(sv(req[http::field::authorization]));
    if (!token || !tokens_equal(*token, impl_.options.token)) return send(text_response(401, "unauthorized", info));

    if (path == kRootsPath) {
      if (req.method() != http::verb::get) return send(text_response(405, "method not allowed", info));
      json roots = json::array();
      for (const auto& r : impl_.roots) roots.push_back({{"name", r.name}, {"path", r.path}});
      return send(make_response(http::status::ok, dump(json{{"roots", roots}}), "application/json", info));
    }

    auto routed = route(sv(req.method_string()), path, query, req.body());
    if (auto* refused = std::get_if<Refusal>(&routed)) return send(text_response(refused->status, refused->message, info));
    auto& call = std::get<CommandCall>(routed);
    const std::string given = call.args["root"].get<std::string>();
    auto root = impl_.granted(given);
    if (!root) return send(text_response(403, "root not granted: " + given, info));
    call.args["root"] = *root;

    impl_.dispatcher->dispatch(call.command, std::move(call.args), "bridge",
                               [self = shared_from_this(), info, wrap = call.wrap](Answer answer) {
                                 if (answer.ok && !wrap.empty()) answer.value = json{{wrap, std::move(answer.value)}};
                                 auto res = std::make_shared<Response>(answer_response(answer, info));
                                 net::post(self->stream_.get_executor(),
                                           [self, res]() mutable { self->send(std::move(*res)); });
                               });
  }

  void upgrade(http::request<http::string_body> req, const std::string& path, const Query& query,
               const RequestInfo& info) {
    if (path != kWatchPath) return send(text_response(404, "no such endpoint: " + path, info));
    std::string_view token;
    if (auto it = query.find("token"); it != query.end()) token = it->second;
    else if (auto header = bearer(sv(req[http::field::authorization]))) token = *header;
    if (!tokens_equal(token, impl_.options.token)) return send(text_response(401, "unauthorized", info));
    auto it = query.find("root");
    if (it == query.end() || it->second.empty()) return send(text_response(400, "missing field `root`", info));
    auto root = impl_.granted(it->second);
    if (!root) return send(text_response(403, "root not granted: " + it->second, info));
    auto session = std::make_shared<WatchSession>(std::move(stream_), std::move(slot_), impl_, it->second, *root);
    session->run(std::move(req), info.origin);
  }

  void send(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    const bool keep = shared->keep_alive();
    http::async_write(stream_, *shared, [self = shared_from_this(), shared, keep](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!keep) {
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        return;
      }
      self->read_next();
    });
  }

  beast::tcp_stream stream_;
  std::shared_ptr<ConnectionSlot> slot_;
  Server::Impl& impl_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool first_ = true;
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
  for (auto& s : targets) s->notify();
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
      if (connections.fetch_add(1) >= options.max_connections) {
        connections.fetch_sub(1);
        // Answered at once and closed: the page sees a clear status, not a hang.
        static const std::string busy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n"
            "Connection: close\r\n\r\ntoo many connections";
        beast::error_code ignored;
        net::write(socket, net::buffer(busy), ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
      } else {
        auto slot = std::make_shared<ConnectionSlot>(connections);
        std::make_shared<HttpSession>(std::move(socket), std::move(slot), *this)->run();
      }
    }
    do_accept();
  });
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
    if (!seen) impl_->roots.push_back({last_segment(*real), *real});
  }

  manage_feature_states(impl_->states);
  impl_->dispatcher = std::make_unique<Dispatcher>(impl_->states, impl_->hub);
  register_workspace_commands(*impl_->dispatcher);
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
  for (unsigned i = 0; i < std::max(1u, impl_->options.threads); ++i)
    impl_->threads.emplace_back([impl = impl_.get()] { impl->ioc.run(); });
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
  impl_->dispatcher->shutdown();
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
