// The application's one way out to the web, for the front end: a page fetched as text (search
// result pages, page reading, link previews) and one HTTPS POST relayed to the NVIDIA AI API for
// the model clients. Both go through fetch.hpp's exchange, so that neither reaches this computer
// or its network: the address is checked by name (`checked_url`), its host resolved and every
// address checked, the connection pinned to them and each socket checked as it opens, on every
// hop. Failures are plain English messages, thrown as std::runtime_error; HTTP error statuses are
// answers, not failures.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "unfurl/fetch.hpp"

namespace orvane::unfurl {

// The host suffix of the AI relay by default: NVIDIA's API domain, with its dot.
inline constexpr std::string_view kNvidiaApiSuffix = ".api.nvidia.com";

struct WebFetchSettings {
  // The hosts the relay may reach: those ending with this (a dot, then a domain).
  // ORVANE_AI_RELAY_SUFFIX sets it.
  std::string relay_suffix = std::string(kNvidiaApiSuffix);

  // For tests only, all off by default: loopback addresses allowed
  // (ORVANE_TEST_WEB_ALLOW_LOOPBACK=1, or the bridge's ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1), host
  // names looked up in this map (lower-case name -> numeric address) instead of the system's
  // resolver (ORVANE_TEST_WEB_HOSTS="a.test=127.0.0.1,b.test=10.0.0.5"; names not in it are
  // resolved as usual), and the certificate authorities that https servers are checked against
  // (ORVANE_TEST_WEB_CA_FILE, a PEM file). The map's addresses are checked like any other.
  bool test_allow_loopback = false;
  std::map<std::string, std::string> test_hosts;
  std::string test_ca_file;

  std::chrono::milliseconds page_timeout = std::chrono::seconds(20);    // each request of a page fetch
  std::chrono::milliseconds relay_timeout = std::chrono::seconds(300);  // the relayed POST
  // When set and true, the calls in progress end soon ("cancelled").
  std::shared_ptr<const std::atomic<bool>> cancel;
};

// The settings named above, from this process's environment. A relay suffix that is not a dot
// followed by a domain is ignored (the default stays); so is a host-map entry without "=".
WebFetchSettings web_fetch_settings_from_env();

// The fetch policy the settings give (loopback, host map, CA file, cancel).
FetchPolicy fetch_policy(const WebFetchSettings& settings);

// `url` parsed and checked by name: "invalid url: <parser's description>", "unsupported scheme:
// <scheme>", "url has no host", or "refusing to fetch a private/local address" for a host that
// is localhost, below .localhost, .local, .internal, .intranet, .lan, .home, .corp or
// .localdomain (any case, a final dot or not), or a numeric address (in any form the parser reads,
// 0x7f.1 or 2130706433) that public_address.hpp does not call public. A name's addresses are
// checked as it is fetched. `allow_loopback`: the test-only setting.
std::variant<WebTarget, std::string> checked_url(std::string_view url, bool allow_loopback = false);

extern const std::string kRefusedAddress;  // "refusing to fetch a private/local address"

struct HttpTextResponse {
  std::uint16_t status = 0;
  std::string contentType;
  std::string body;  // the first 1,500,000 bytes read, as UTF-8 (ill-formed sequences as U+FFFD)
  std::string finalUrl;
};
// {status, contentType, body, finalUrl}.
nlohmann::json to_json(const HttpTextResponse& response);

inline constexpr std::size_t kPageBodyCap = 1'500'000;
inline constexpr std::size_t kRelayBodyCap = 8'000'000;

// GETs `url` as a page: a Safari user agent, Accept and "Accept-Language: ko,en;q=0.8", up to six
// requests (every 3xx followed by hand, its target checked like the first address: "redirect
// (<status>) without Location", "bad redirect target: …", "too many redirects"). A status below
// 300 or from 400 up is the answer, from the address that gave it. Throws std::runtime_error with
// the message; transport failures carry the HTTP client's description. Blocking, any thread.
HttpTextResponse fetch_text_blocking(std::string_view url, const WebFetchSettings& settings);

struct RelayAnswer {
  std::uint16_t status = 0;
  std::string body;  // the first 8,000,000 bytes read, as UTF-8 with replacement
};
nlohmann::json to_json(const RelayAnswer& answer);

// POSTs `body` to `url` with exactly `headers` (and the user agent "orvane"), no redirect
// followed and any status answered: https only ("the AI relay requires https"), to a host that,
// lower-cased, ends with the relay suffix ("host not allowed for the AI relay: <host>"), checked
// and pinned like a page. A header name that is not an HTTP token, or a value holding a line
// break, is refused ("invalid header: <name>"). Throws std::runtime_error. Blocking, any thread.
RelayAnswer post_json_blocking(std::string_view url, const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body, const WebFetchSettings& settings);

}  // namespace orvane::unfurl
