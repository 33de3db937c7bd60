// The local bridge: the workspace commands over HTTP and a WebSocket of changes, on loopback,
// for the front end running in a browser. It hands every request to the same dispatcher and
// workspace commands as the desktop shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::bridge {

struct Options {
  std::uint16_t port = 7777;          // 0: any free port
  std::vector<std::string> roots;     // the folders granted; each must be an existing folder
  std::string token;                  // the bearer token every request must carry
  std::vector<std::string> origins;   // the browser origins allowed to call (exact "scheme://host[:port]")
  unsigned threads = 4;               // threads serving the sockets
  unsigned max_connections = 512;     // open connections at once; more are answered 503 and closed
  unsigned request_timeout_s = 30;    // to read one request, or one answer to be written
  unsigned idle_timeout_s = 75;       // a kept-alive connection with no request is closed after this
  std::size_t body_limit = 512u << 20;
};

struct Root {
  std::string name;  // its last path segment
  std::string path;  // canonical absolute path
};

class Server {
 public:
  // Checks the options (throws std::runtime_error: a root that is not a folder, an empty token)
  // and binds 127.0.0.1:port; nothing is served until run().
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;
  const std::vector<Root>& roots() const;

  // Serves on the option's threads until stop(); returns at once.
  void start();
  // Stops accepting, closes every connection and watcher, joins the threads. Idempotent.
  void stop();

  struct Impl;  // the sessions of the server reach it

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace orvane::bridge
