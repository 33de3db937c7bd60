// The local bridge: the workspace and git commands over HTTP and a WebSocket of changes, on
// loopback, for the front end running in a browser. It hands every request to the same
// dispatcher and commands as the desktop shell; the workspace commands follow a link only while
// it stays inside the root and never reaches a `.git` folder (git_metadata.hpp), and the git
// commands run on a granted root alone, kept inside it (git_scope.hpp). The listings and the scan
// are answered in chunks as they are made, on a pool of one thread per core, never as one whole
// text. Link previews (GET /api/unfurl?url=) fetch their pages on a pool of their own, a few per
// host at a time (fetch_queue.hpp), from public addresses only (unfurl/fetch.hpp); page text
// (GET /api/fetch-text) and the AI relay (POST /api/ai/post-json) go through the same commands as
// in the desktop application, a command's failure answered as {error}. A request's Host,
// Origin and token are checked on its header, before any of its body is read; no request, however
// malformed, ends the process: each failure is that request's answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/usage.hpp"
#include "unfurl/web_fetch.hpp"

namespace orvane::bridge {

struct Options {
  std::uint16_t port = 7777;         // 0: any free port
  std::vector<std::string> roots;    // the folders granted; each must be an existing folder
  std::string token;                 // the bearer token every request must carry
  std::vector<std::string> origins;  // the browser origins allowed to call (exact "scheme://host[:port]")
  unsigned threads = 0;              // threads serving the sockets; 0: one per core, at least 2
  // Connections that have sent an authorised request, at once; a request beyond is answered 503.
  unsigned max_connections = 512;
  // Connections yet to send an authorised request header; beyond, the oldest is closed to make room.
  unsigned max_waiting = 1024;
  unsigned header_timeout_s = 5;    // for a connection not yet authorised to send a whole request header
  unsigned request_timeout_s = 30;  // to read one request's body, or to write one answer
  unsigned idle_timeout_s = 75;     // an authorised kept-alive connection with no request is closed after this
  // The largest request bodies, by what they carry; a larger one is answered 413 before it is read.
  std::size_t upload_body_limit = 512u << 20;  // a file's content as Base64 (PUT /api/file)
  std::size_t note_body_limit = 64u << 20;     // a note with its sidecar (PUT and POST /api/note), or a batch of them
  std::size_t fields_body_limit = 1u << 20;    // every other request
  // Link previews (GET /api/unfurl) fetch pages only from public addresses. Set, they may also
  // fetch from loopback ones: a test-only setting, which the program takes from
  // ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1 so that tests can serve pages on 127.0.0.1.
  bool unfurl_allow_loopback = false;
  // Pages fetched at once, in all and from one host (its name and port); more requests wait their
  // turn, which slow pages of one host never take from the others.
  unsigned unfurl_threads = 16;
  unsigned unfurl_per_host = 2;
  unsigned unfurl_queue = 64;  // link previews waiting or in progress; a request beyond is answered 503 at once
  // A link preview's time, counted from the request's arrival (its wait for a turn included).
  std::chrono::milliseconds unfurl_timeout = std::chrono::seconds(20);
  // The page-text and AI-relay routes' settings (unfurl/web_fetch.hpp), whose test-only host map
  // and CA file the link previews use too; unfurl_allow_loopback allows loopback for both.
  unfurl::WebFetchSettings web;
  // The usage meters' settings (GET /api/claude/usage, /api/codex/usage; agent/usage.hpp).
  agent::UsageSettings usage = agent::usage_settings_from_env();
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
