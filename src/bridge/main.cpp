// orvane-bridge: serves workspace folders, and the git repositories they are, to the front end
// running in a browser, on loopback.
//
//   orvane-bridge [--port N] [--allow-origin ORIGIN]... [--token-file PATH] FOLDER...
//
// The folders may also be given as BRIDGE_ROOTS (separated by ':'). The bearer token is
// ORVANE_BRIDGE_TOKEN when that is set; otherwise a new one is made at each start and written to
// the token file, which only the user may read. The token itself is never printed.
//
// ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1 (or ORVANE_TEST_WEB_ALLOW_LOOPBACK=1) lets link previews,
// page text and the AI relay fetch from 127.0.0.1 and ::1, for tests that serve pages there;
// without it only public addresses are fetched. The other test-only settings of the web fetch
// (ORVANE_TEST_WEB_HOSTS, ORVANE_TEST_WEB_CA_FILE) and the relay's ORVANE_AI_RELAY_SUFFIX are
// read as the desktop application reads them (unfurl/web_fetch.hpp).
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/server.hpp"
#include "bridge/token.hpp"

namespace {

constexpr const char* kUsage =
    "usage: orvane-bridge [--port N] [--allow-origin ORIGIN]... [--token-file PATH] FOLDER...\n"
    "  Serves the folders to ORVANE in a browser on http://127.0.0.1:N (default 7777).\n"
    "  FOLDER...            the folders the page may open (also BRIDGE_ROOTS=/a:/b)\n"
    "  --allow-origin O     a page origin allowed to call, e.g. http://127.0.0.1:3000 (repeatable)\n"
    "  --token-file PATH    where the new token is written (mode 0600)\n"
    "  ORVANE_BRIDGE_TOKEN  a token to use instead of a new one (at least 16 characters)\n"
    "  ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1  link previews and page text may fetch from loopback (for tests)\n"
    "  ORVANE_AI_RELAY_SUFFIX  the hosts the AI relay may reach (default .api.nvidia.com)\n"
    "  ORVANE_GITHUB_HOST   the GitHub host of pull requests through gh (default github.com)\n";

// As many open descriptors as the system lets this user have: every connection takes one.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "orvane-bridge: " << message << "\n" << kUsage;
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  raise_descriptor_limit();
  orvane::bridge::Options options;
  std::string token_file = orvane::bridge::default_token_path();

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--port") {
      std::string text = value();
      char* end = nullptr;
      long port = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end || port < 0 || port > 65535) usage_error("invalid port: " + text);
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--allow-origin") {
      std::string origin = value();
      while (!origin.empty() && origin.back() == '/') origin.pop_back();
      options.origins.push_back(origin);
    } else if (arg == "--token-file") {
      token_file = value();
    } else if (arg.starts_with("--")) {
      usage_error("unknown option " + arg);
    } else {
      options.roots.push_back(arg);
    }
  }
  if (const char* env = ::getenv("BRIDGE_ROOTS"); env && *env) {
    std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!item.empty()) options.roots.push_back(item);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  if (options.roots.empty()) usage_error("name at least one folder to serve");
  options.web = orvane::unfurl::web_fetch_settings_from_env();
  options.unfurl_allow_loopback = options.web.test_allow_loopback;

  try {
    bool from_setting = false;
    if (const char* env = ::getenv("ORVANE_BRIDGE_TOKEN"); env && *env) {
      options.token = env;
      if (options.token.size() < 16) usage_error("ORVANE_BRIDGE_TOKEN must have at least 16 characters");
      from_setting = true;
    } else {
      options.token = orvane::bridge::generate_token();
      orvane::bridge::write_token_file(token_file, options.token);
    }

    // The signals are taken by this thread alone, before any other thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    orvane::bridge::Server server(options);
    server.start();
    std::cout << "orvane-bridge: listening on http://127.0.0.1:" << server.port() << "\n";
    for (const auto& root : server.roots()) std::cout << "orvane-bridge: serving " << root.path << "\n";
    if (from_setting)
      std::cout << "orvane-bridge: token from ORVANE_BRIDGE_TOKEN\n";
    else
      std::cout << "orvane-bridge: token in " << token_file << " (only you can read it)\n";
    if (options.unfurl_allow_loopback)
      std::cout
          << "orvane-bridge: link previews may fetch from loopback (ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK, for tests)\n";
    if (!options.web.test_hosts.empty() || !options.web.test_ca_file.empty())
      std::cout << "orvane-bridge: web fetches use a test host map or CA file (ORVANE_TEST_WEB_*, for tests)\n";
    std::cout.flush();

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "orvane-bridge: stopping\n";
    std::cout.flush();
    server.stop();
  } catch (const std::exception& e) {
    std::cerr << "orvane-bridge: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
