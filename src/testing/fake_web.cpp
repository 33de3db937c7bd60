/*
 * Serves canned or computed HTTP answers to tests from real sockets. One thread runs the
 * io_context and only accepts; each connection gets a thread that reads one request with blocking
 * calls, answers it and closes. serve() and script() fill two tables that answer() looks up by
 * path, and the mutex guards those tables, the request log, the connection count and the thread
 * list. The destructor stops accepting first and then joins the connection threads.
 */
#include "testing/fake_web.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace orvane::testing_support {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// The acceptor is built from ioc, so ioc has to stay declared before it. An empty tls means plain
// HTTP; it is settled before the accepting thread starts, so it is read without the lock.
struct FakeWeb::Impl {
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  std::optional<net::ssl::context> tls;
  std::size_t accepted = 0;
  std::thread accepting;
  mutable std::mutex mutex;
  std::map<std::string, Page> pages;
  std::map<std::string, std::function<Page(const Request&)>> scripts;
  std::vector<Request> requests;
  std::vector<std::thread> connections;

  // Keeps one accept pending by calling itself again from the handler. Once the acceptor is closed
  // the handler gets an error and does not re-arm, which leaves the io_context without work and
  // lets run() return.
  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      std::lock_guard lock(mutex);
      ++accepted;
      connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
      // Fine to call under the lock: async_accept never runs its handler inside the call itself.
      accept();
    });
  }

  void serve(tcp::socket socket) {
    if (!tls) return answer(socket);
    beast::ssl_stream<tcp::socket> stream(std::move(socket), *tls);
    beast::error_code ec;
    stream.handshake(net::ssl::stream_base::server, ec);
    // A client that rejects the certificate ends here: counted in connections() but absent from
    // requests().
    if (ec) return;
    answer(stream);
    stream.shutdown(ec);
  }

  // Shared by plain and TLS streams. The request is logged before any delay or scripted wait, so a
  // test can see it while its answer is still pending.
  template <class Stream>
  void answer(Stream& socket) {
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(socket, buffer, req, ec);
    if (ec) return;
    Request seen{std::string(req.method_string()), std::string(req.target()), {}, req.body()};
    for (const auto& field : req) {
      std::string name(field.name_string());
      // Lower case lets tests look a header up by one spelling; if a name is repeated, the last
      // value stays.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      seen.headers[name] = std::string(field.value());
    }
    // "/a?x=1" is looked up as "/a"; without a '?' find gives npos and the whole target is kept.
    const std::string path = seen.target.substr(0, seen.target.find('?'));
    Page page{404, {{"Content-Type", "text/plain"}}, "not found", {}};
    std::function<Page(const Request&)> respond;
    {
      std::lock_guard lock(mutex);
      requests.push_back(seen);
      if (auto it = pages.find(path); it != pages.end()) page = it->second;
      // The function is copied out so that it can run after the lock is released; a slow one then
      // holds up only its own connection.
      if (auto it = scripts.find(path); it != scripts.end()) respond = it->second;
    }
    if (respond) page = respond(seen);
    if (page.delay.count() > 0) std::this_thread::sleep_for(page.delay);
    http::response<http::string_body> res{static_cast<http::status>(page.status), req.version()};
    // set() replaces a field of the same name, so of repeated names in a page the last one is
    // sent.
    for (const auto& [name, value] : page.headers) res.set(name, value);
    res.body() = page.body;
    res.keep_alive(false);
    // Derives Content-Length from the body, so it has to follow the body assignment.
    res.prepare_payload();
    http::write(socket, res, ec);
    // Marks the end of the answer on a plain socket; for TLS, serve() does the closing handshake
    // instead.
    if constexpr (std::is_same_v<Stream, tcp::socket>) socket.shutdown(tcp::socket::shutdown_send, ec);
  }
};

FakeWeb::FakeWeb() : impl_(std::make_shared<Impl>()) { start(); }

// The files are loaded before start(), so a bad certificate or key throws while no thread is
// running yet.
FakeWeb::FakeWeb(Tls tls) : impl_(std::make_shared<Impl>()) {
  auto& context = impl_->tls.emplace(net::ssl::context::tls_server);
  context.use_certificate_chain_file(tls.certificate_file);
  context.use_private_key_file(tls.key_file, net::ssl::context::pem);
  start();
}

void FakeWeb::start() {
  // Port 0 lets the system pick a free port, which port() reads back from the bound socket.
  tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Must come before run(), which returns at once when no work is pending.
  impl_->accept();
  impl_->accepting = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

FakeWeb::~FakeWeb() {
  // Closed on the io_context's thread because the acceptor must not be used from two threads at
  // once.
  net::post(impl_->ioc, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
  impl_->accepting.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(impl_->mutex);
    // With the accepting thread joined, no connection can be added any more. The threads are
    // joined without the lock because answer() needs it to finish.
    connections.swap(impl_->connections);
  }
  for (auto& t : connections) t.join();
}

std::uint16_t FakeWeb::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string FakeWeb::url(std::string_view path) const { return url("127.0.0.1", path); }

std::string FakeWeb::url(std::string_view host, std::string_view path) const {
  return std::string(impl_->tls ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port()) +
         std::string(path);
}

void FakeWeb::serve(const std::string& path, Page page) {
  std::lock_guard lock(impl_->mutex);
  // A path is kept in one table at a time, so the latest of serve() and script() decides.
  impl_->scripts.erase(path);
  impl_->pages[path] = std::move(page);
}

void FakeWeb::script(const std::string& path, std::function<Page(const Request&)> respond) {
  std::lock_guard lock(impl_->mutex);
  impl_->pages.erase(path);
  impl_->scripts[path] = std::move(respond);
}

void FakeWeb::serve_html(const std::string& path, std::string html) {
  serve(path, Page{200, {{"Content-Type", "text/html; charset=utf-8"}}, std::move(html), {}});
}

void FakeWeb::redirect(const std::string& path, std::string location) {
  serve(path, Page{302, {{"Location", std::move(location)}}, "", {}});
}

std::size_t FakeWeb::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

std::vector<FakeWeb::Request> FakeWeb::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace orvane::testing_support
