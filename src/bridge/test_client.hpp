// What the bridge's tests speak to it with: whole HTTP requests through Beast, and raw bytes
// through a plain socket for what no well-behaved client would send.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/percent.hpp"

namespace orvane::bridge::test_client {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct Reply {
  unsigned status = 0;
  std::string body;
  http::response<http::string_body> raw;
  nlohmann::json json_body() const { return nlohmann::json::parse(body); }
};

// A query value: every byte but the unreserved ones and '/' percent-encoded.
inline std::string encode(std::string_view text) { return orvane::percent_encode_path(text); }

inline Reply send(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = "",
                  std::optional<std::string> token = kToken, const std::string& origin = "",
                  const std::vector<std::pair<std::string, std::string>>& fields = {}) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (token) req.set(http::field::authorization, "Bearer " + *token);
  if (!origin.empty()) req.set(http::field::origin, origin);
  for (const auto& [name, value] : fields) req.set(name, value);
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  Reply reply;
  http::response_parser<http::string_body> parser;
  parser.body_limit(1u << 30);
  http::read(stream, buffer, parser);
  reply.raw = parser.release();
  reply.status = reply.raw.result_int();
  reply.body = reply.raw.body();
  return reply;
}

// A plain loopback connection to `port` (-1 when it cannot be made).
inline int connect_raw(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes all of `bytes`; false when the connection refuses them.
inline bool write_raw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct RawReply {
  std::string text;     // all that came back
  bool closed = false;  // the bridge closed the connection (rather than `patience` running out)
  unsigned status() const {
    return text.size() >= 12 && text.starts_with("HTTP/1.") ? static_cast<unsigned>(std::stoi(text.substr(9, 3))) : 0;
  }
};

// Reads from `fd` until the bridge closes it, `patience` runs out or, when `until` is given,
// that text has arrived.
inline RawReply read_raw(int fd, std::chrono::milliseconds patience, std::string_view until = {}) {
  RawReply reply;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buffer[16384];
  for (;;) {
    if (!until.empty() && reply.text.find(until) != std::string::npos) return reply;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return reply;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return reply;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      reply.closed = true;
      return reply;
    }
    reply.text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Sends `bytes` on a new connection, ends the sending side when `end_sending`, and answers what
// came back until the bridge closed the connection.
inline RawReply send_raw(std::uint16_t port, std::string_view bytes, bool end_sending = true,
                         std::chrono::milliseconds patience = 3s) {
  int fd = connect_raw(port);
  if (fd < 0) return {};
  write_raw(fd, bytes);
  if (end_sending) ::shutdown(fd, SHUT_WR);
  RawReply reply = read_raw(fd, patience);
  ::close(fd);
  return reply;
}

}  // namespace orvane::bridge::test_client
