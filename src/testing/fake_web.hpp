// A web server for tests on 127.0.0.1: answers each request by its path from a table of pages
// (404 for any other), one request per connection, and keeps what it was sent and how many
// connections it took. Plain HTTP, or HTTPS with a test certificate (test_certificate.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing_support {

class FakeWeb {
 public:
  struct Page {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Content-Type", "text/html"}
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer is sent
  };

  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  // The certificate and key (PEM files) of an HTTPS server.
  struct Tls {
    std::string certificate_file;
    std::string key_file;
  };

  // Listens on a free port and serves on threads of its own, plain HTTP or, given `tls`, HTTPS.
  // Throws std::runtime_error.
  FakeWeb();
  explicit FakeWeb(Tls tls);
  ~FakeWeb();  // stops and waits for the connections in progress
  FakeWeb(const FakeWeb&) = delete;
  FakeWeb& operator=(const FakeWeb&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" + path ("https://" with TLS).
  std::string url(std::string_view path) const;
  // The same with another host name (one a test maps to 127.0.0.1).
  std::string url(std::string_view host, std::string_view path) const;

  // What `path` (the request target without its query) is answered with. Any thread.
  void serve(const std::string& path, Page page);
  // What `path` is answered with, made for each request by `respond` (called on the connection's
  // thread, outside the server's lock, so it may wait). Replaces a page served there. Any thread.
  void script(const std::string& path, std::function<Page(const Request&)> respond);
  // A page of HTML, status 200.
  void serve_html(const std::string& path, std::string html);
  // A redirect (302) to `location`.
  void redirect(const std::string& path, std::string location);

  // The requests received so far, in order. Any thread.
  std::vector<Request> requests() const;
  // The connections accepted so far. Any thread.
  std::size_t connections() const;

 private:
  void start();
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace orvane::testing_support
