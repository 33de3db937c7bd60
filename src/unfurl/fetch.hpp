// Fetches a web page named by a link in a note, for its preview, without letting the link reach
// into this computer or its network. Only http and https; every redirect is followed here, one
// hop at a time, and each hop's host is resolved and every one of its addresses checked
// (public_address.hpp) before anything is sent. The connection is then pinned to the checked
// addresses, and each socket is checked again as it opens, so that a name which resolves
// differently the second time (DNS rebinding) cannot slip past. No cookies, credentials or
// proxies are used; an address carrying a user name or password is refused. The body is read up
// to a limit and what is beyond it is left unread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::unfurl {

struct FetchPolicy {
  // Lets pages be fetched from loopback addresses (127/8, ::1). For tests only: the bridge sets
  // it from ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1. Private, link-local and the other addresses
  // stay refused.
  bool allow_loopback = false;
  std::chrono::milliseconds timeout = std::chrono::seconds(20);  // for all hops together
  // When set, the fetch also ends by then: a request that waited for its turn keeps only the
  // time it had left.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::size_t max_bytes = 2u << 20;                              // of the final page's body
  int max_redirects = 10;
  // The numeric addresses of a host name; empty when it has none. Unset: the system's resolver.
  // Tests set it to see that the connection goes where the check said.
  std::function<std::vector<std::string>(const std::string& host)> resolve;
  // When set and true, a fetch in progress ends soon as cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

struct FetchedPage {
  std::string url;           // where the page was finally fetched from
  std::string content_type;  // as the server sent it, or empty
  std::string body;          // at most the policy's max_bytes
};

// Why a page was not fetched, with the HTTP status the bridge answers for it: 400 for an
// address that is not an http(s) address or carries credentials, 403 for one that resolves to an
// address that is not public, 502 when the host does not resolve or answer, answers with a status
// outside 200-299 or redirects too often, 504 when the time ran out, 503 when cancelled.
struct FetchFailure {
  unsigned status;
  std::string message;
};

// The host and port a fetch of `url` goes to first, as "host:port" (the host in lower case, in
// its ASCII form); empty for an address that is not an http(s) one.
std::string fetch_host(std::string_view url);

// Fetches `url` by the rules above. Blocking, any thread; never throws but for memory exhaustion.
std::variant<FetchedPage, FetchFailure> fetch_page(std::string_view url, const FetchPolicy& policy);

}  // namespace orvane::unfurl
