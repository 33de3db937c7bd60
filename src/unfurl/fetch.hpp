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
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::unfurl {

struct FetchPolicy {
  // Lets pages be fetched from loopback addresses (127/8, ::1). For tests only: the bridge sets
  // it from ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1 (or the shared test settings, web_fetch.hpp).
  // Private, link-local and the other addresses stay refused.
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
  // For tests only: host names (in lower case) answered with this numeric address instead of any
  // lookup; it is checked like any other.
  std::map<std::string, std::string> hosts;
  // When set and true, a fetch in progress ends soon as cancelled.
  const std::atomic<bool>* cancel = nullptr;
  // For tests only: the certificate authorities (a PEM file) that https servers are checked
  // against instead of the system's. Empty: the system's.
  std::string ca_file;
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

// A web address as the fetch reads it.
struct WebTarget {
  std::string url;     // in the URL parser's normalised form
  std::string scheme;  // "http" or "https"
  std::string host;    // as the parser gives it (case kept), without brackets, in its ASCII form
  long port = 0;
  bool numeric = false;  // the host is an address itself (the parser turns 0x7f.1 into 127.0.0.1)
};

// `url` as a web address: 400 for an address that does not parse, is not http(s) or carries a
// user name or password.
std::variant<WebTarget, FetchFailure> parse_target(std::string_view url);

// `reference` (a redirect's Location, relative or not) resolved against `base`, in the parser's
// normalised form; none when it cannot be, with the parser's description in `error` when given.
std::optional<std::string> resolve_reference(std::string_view base, std::string_view reference,
                                             std::string* error = nullptr);

// One request to one address, with no redirect followed.
struct Exchange {
  std::string method = "GET";
  // Sent as given. Beside them go only Host, User-Agent, Content-Length for a body and, with
  // `decode`, Accept-Encoding: the client's own defaults (Accept, Expect, a form Content-Type)
  // are not sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::string user_agent;
  bool decode = true;  // asks for the compressions the client knows and undoes them
  std::size_t max_bytes = 0;  // of the body, as read; the rest is left unread
  std::chrono::steady_clock::time_point deadline;
};

struct Answered {
  long status = 0;
  std::string content_type;             // as sent, or empty
  std::optional<std::string> location;  // the Location header as sent, when there is one
  std::string body;                     // at most max_bytes; a read cut short ends it where it stopped
};

struct Unanswered {
  enum class Why {
    NotPublic,  // the host has an address that may not be fetched (or a socket went elsewhere)
    NoAddress,  // the host has none
    TimedOut,
    Cancelled,
    Transport,  // no connection, bad TLS, and the like
  };
  Why why;
  std::string detail;  // the refused address, or the client's description of the failure
};

// Sends one request to `target` by the rules above (every address of the host checked, the
// connection pinned to them and each socket checked as it opens). Blocking, any thread; never
// throws but for memory exhaustion.
std::variant<Answered, Unanswered> exchange(const WebTarget& target, const Exchange& request,
                                            const FetchPolicy& policy);

// The host and port a fetch of `url` goes to first, as "host:port" (the host in lower case, in
// its ASCII form); empty for an address that is not an http(s) one.
std::string fetch_host(std::string_view url);

// Fetches `url` by the rules above. Blocking, any thread; never throws but for memory exhaustion.
std::variant<FetchedPage, FetchFailure> fetch_page(std::string_view url, const FetchPolicy& policy);

}  // namespace orvane::unfurl
