/*
 * Fetches web pages over libcurl while controlling which addresses a connection may reach.
 * fetch_page loops over redirects: parse_target splits the address, exchange resolves and checks
 * the host and sends one request, and resolve_reference turns a Location into the next address,
 * which goes through the same steps again. Within exchange, a Hop on the stack carries the checked
 * addresses and the growing body to curl's callbacks and brings back why they stopped a transfer.
 * One deadline covers the hops together, and failures travel as variant values.
 */
#include "unfurl/fetch.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "unfurl/public_address.hpp"

namespace orvane::unfurl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; ORVANE link preview)";
constexpr const char* kAccept = "text/html,application/xhtml+xml;q=0.9,*/*;q=0.5";

// curl's global setup must run once before other use of the library, and fetches may start on
// several threads. call_once makes later callers wait until the first has finished.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One part of a parsed address, or none.
std::optional<std::string> url_part(CURLU* h, CURLUPart part, unsigned flags = 0) {
  // curl allocates the text, so it is copied and then released with curl_free. A part that is
  // absent and one that cannot be read both give none, which lets parse_target test for a user
  // name by mere presence.
  char* value = nullptr;
  if (curl_url_get(h, part, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

// Gives an empty string for a family other than IPv4 or IPv6. The text must have the same form as
// canonical_numeric's, because open_checked_socket compares the two as strings.
std::string numeric_text(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

// A numeric address in the form inet_ntop writes it, or none.
std::optional<std::string> canonical_numeric(const std::string& text) {
  // One address can be spelled several ways: 0:0:0:0:0:0:0:1 and ::1 both come out as ::1. Text
  // that inet_pton rejects, such as a host name, gives none, and exchange then refuses it.
  char out[INET6_ADDRSTRLEN] = {};
  in_addr a4{};
  in6_addr a6{};
  if (::inet_pton(AF_INET, text.c_str(), &a4) == 1) return ::inet_ntop(AF_INET, &a4, out, sizeof out);
  if (::inet_pton(AF_INET6, text.c_str(), &a6) == 1) return ::inet_ntop(AF_INET6, &a6, out, sizeof out);
  return std::nullopt;
}

std::vector<std::string> system_resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Asking for stream sockets alone keeps getaddrinfo from repeating each address for every socket
  // type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  // A failed lookup looks the same as a name without addresses: an empty list, which exchange
  // reports as NoAddress.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a; a = a->ai_next)
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6) out.push_back(numeric_text(a->ai_addr));
  ::freeaddrinfo(found);
  return out;
}

// The system's resolver, given up on when `left` runs out (it cannot be interrupted: its thread
// finishes on its own); none then.
std::optional<std::vector<std::string>> resolve_within(const std::string& host, Clock::duration left) {
  // Held by shared_ptr from both sides because the waiting caller may return first; the detached
  // thread can then still lock the mutex and store its result. For the same reason the thread
  // takes its own copy of `host`.
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::vector<std::string>> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, host] {
    auto result = system_resolve(host);
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate covers a result stored before the wait began as well as spurious wake-ups. If
  // `left` is already zero or negative, the wait ends at once with whatever is there.
  shared->done.wait_for(lock, left, [&] { return shared->result.has_value(); });
  // Copied while the lock is held. None means the time ran out; an empty list means the resolver
  // answered with no usable address.
  return shared->result;
}

// What one request's callbacks share.
struct Hop {
  // Borrowed from exchange's caller. This is sound because curl_easy_perform runs the callbacks
  // before exchange returns.
  const FetchPolicy* policy = nullptr;
  std::size_t max_bytes = 0;
  std::vector<std::string> checked;  // the addresses the connection may go to
  bool refused = false;              // a socket to any other address was refused
  bool truncated = false;            // the body reached the limit
  std::string body;
};

// curl calls this in place of socket() for a new connection, so the address seen here is the one
// about to be used. It must be on the checked list and also pass the address rules afresh.
// Returning CURL_SOCKET_BAD makes that attempt fail, and `refused` lets exchange tell this from an
// ordinary connection error.
curl_socket_t open_checked_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* hop = static_cast<Hop*>(user);
  const auto* sa = &address->addr;
  const std::string numeric = numeric_text(sa);
  const bool listed = std::find(hop->checked.begin(), hop->checked.end(), numeric) != hop->checked.end();
  if (purpose != CURLSOCKTYPE_IPCXN || !listed || !address_allowed(address_kind(sa), hop->policy->allow_loopback)) {
    hop->refused = true;
    return CURL_SOCKET_BAD;
  }
  // Close-on-exec keeps the socket from being inherited by programs this process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  // Room left under the limit, with min keeping the unsigned subtraction from wrapping. With a
  // limit of 10 and 8 bytes held, room is 2: a chunk of 5 adds 2 bytes and stops the transfer,
  // while a chunk of exactly 2 fits and does not count as truncated.
  const std::size_t room = hop->max_bytes - std::min(hop->max_bytes, hop->body.size());
  if (n > room) {
    hop->body.append(data, room);
    hop->truncated = true;
    // Returning fewer bytes than were offered makes curl fail the transfer; exchange uses
    // `truncated` to accept the body all the same.
    return 0;  // the rest is not read
  }
  hop->body.append(data, n);
  return n;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which exchange reports as
// Cancelled. Without a cancel flag the transfer runs on.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* hop = static_cast<Hop*>(user);
  return hop->policy->cancel && hop->policy->cancel->load() ? 1 : 0;
}

// Header names compare without regard to case, so a caller's "accept" counts as "Accept". The
// sizes are compared first because std::equal reads as many characters of `name` as the header
// has.
bool header_named(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() && std::equal(h.first.begin(), h.first.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

std::string seconds_text(std::chrono::milliseconds ms) {
  // Cut to whole tenths, not rounded: 2500 ms gives "2.5 s", 1999 ms gives "1.9 s" and 20000 ms
  // gives "20 s".
  const auto tenths = ms.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

std::variant<WebTarget, FetchFailure> parse_target(std::string_view url) {
  init_curl();
  std::unique_ptr<CURLU, UrlFree> h(curl_url());
  const std::string text(url);
  // No default scheme is supplied, so a bare "example.com" fails here rather than being taken as
  // http.
  if (!h || curl_url_set(h.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return FetchFailure{400, "not a web address: " + text};
  // curl's parser also accepts other schemes it supports, such as ftp, so the two wanted ones are
  // checked by name.
  auto scheme = url_part(h.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https"))
    return FetchFailure{400, "only http and https addresses are fetched: " + text};
  if (url_part(h.get(), CURLUPART_USER) || url_part(h.get(), CURLUPART_PASSWORD))
    return FetchFailure{400, "an address with a user name or password is not fetched"};
  // The ASCII form is what gets resolved and pinned. A curl built without international name
  // support cannot make it for a non-ASCII host, and the host as written is used then.
  auto host = url_part(h.get(), CURLUPART_HOST, CURLU_PUNYCODE);
  if (!host) host = url_part(h.get(), CURLUPART_HOST);
  // The default is filled in when the address names no port: 443 for https, 80 for http. The pin
  // in exchange needs an explicit number.
  auto port = url_part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto full = url_part(h.get(), CURLUPART_URL);
  if (!host || host->empty() || !port || !full) return FetchFailure{400, "not a web address: " + text};
  WebTarget target;
  target.url = *full;
  target.scheme = *scheme;
  target.port = std::strtol(port->c_str(), nullptr, 10);
  // The parser keeps the brackets of an IPv6 host, but inet_pton does not take them: "[::1]"
  // becomes "::1". exchange adds brackets again where curl's pin syntax needs them.
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
    target.host = host->substr(1, host->size() - 2);
    target.numeric = true;
  } else {
    target.host = *host;
    in_addr ignored{};
    target.numeric = ::inet_pton(AF_INET, host->c_str(), &ignored) == 1;
  }
  return target;
}

std::optional<std::string> resolve_reference(std::string_view base, std::string_view reference, std::string* error) {
  init_curl();
  std::unique_ptr<CURLU, UrlFree> h(curl_url());
  if (!h) return std::nullopt;
  // Setting a second URL on the same handle makes curl resolve it against the first, so the base
  // must go in before the reference. Unsupported schemes are let through here; on a redirect, the
  // parse_target call at the next hop refuses them.
  CURLUcode code = curl_url_set(h.get(), CURLUPART_URL, std::string(base).c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code == CURLUE_OK)
    code = curl_url_set(h.get(), CURLUPART_URL, std::string(reference).c_str(), CURLU_NON_SUPPORT_SCHEME);
  std::optional<std::string> url;
  if (code == CURLUE_OK) url = url_part(h.get(), CURLUPART_URL);
  if (!url && error) *error = code == CURLUE_OK ? "no address" : curl_url_strerror(code);
  return url;
}

std::variant<Answered, Unanswered> exchange(const WebTarget& target, const Exchange& request,
                                            const FetchPolicy& policy) {
  init_curl();
  using Why = Unanswered::Why;
  const auto timed_out = [] { return Unanswered{Why::TimedOut, "Resolving timed out"}; };
  // Checked ahead of the lookup, since the progress callback can cancel only once the transfer is
  // running.
  if (policy.cancel && policy.cancel->load()) return Unanswered{Why::Cancelled, "cancelled"};

  // Every address of the host is checked before anything is sent.
  Hop hop;
  hop.policy = &policy;
  hop.max_bytes = request.max_bytes;
  std::vector<std::string> found;
  // The lower-case name serves as the key into `policy.hosts` and as the name in the pin entry.
  std::string lower = target.host;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The sources are tried in order: the host itself when numeric, the fixed map, the policy's
  // resolver, then the system's. Whichever answers, its addresses go through the same check below.
  // Only the system lookup is bounded by the deadline here.
  if (target.numeric) {
    found.push_back(target.host);
  } else if (auto mapped = policy.hosts.find(lower); mapped != policy.hosts.end()) {
    found.push_back(mapped->second);
  } else if (policy.resolve) {
    found = policy.resolve(target.host);
  } else {
    auto resolved = resolve_within(target.host, request.deadline - Clock::now());
    if (!resolved) return timed_out();
    found = std::move(*resolved);
  }
  // A single address that is unreadable or not allowed refuses the whole host, even when the
  // others are public; otherwise curl could pick the bad one. Canonical text goes on the list,
  // without duplicates, to match what open_checked_socket produces.
  for (const auto& address : found) {
    auto canonical = canonical_numeric(address);
    auto kind = canonical ? address_kind(*canonical) : std::nullopt;
    if (!kind || !address_allowed(*kind, policy.allow_loopback)) return Unanswered{Why::NotPublic, address};
    if (std::find(hop.checked.begin(), hop.checked.end(), *canonical) == hop.checked.end())
      hop.checked.push_back(*canonical);
  }
  if (hop.checked.empty()) return Unanswered{Why::NoAddress, "Could not resolve host: " + target.host};

  // Measured again because resolving may have used up much of the time.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - Clock::now());
  // Zero must not reach CURLOPT_TIMEOUT_MS, where it means no limit. The cast drops fractions, so
  // less than one millisecond left also counts as timed out.
  if (left.count() <= 0) return timed_out();

  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return Unanswered{Why::Transport, "cannot start a request"};
  CURL* h = easy.get();
  // The connection goes to the checked addresses and to no fresh lookup of the name.
  std::unique_ptr<curl_slist, ListFree> pins;
  if (!target.numeric) {
    std::string entry = lower + ":" + std::to_string(target.port) + ":";
    for (std::size_t i = 0; i < hop.checked.size(); ++i) {
      const std::string& a = hop.checked[i];
      entry += (i ? "," : "") + (a.find(':') != std::string::npos ? "[" + a + "]" : a);
    }
    pins.reset(curl_slist_append(nullptr, entry.c_str()));
  }
  // The caller's headers as given ("Name;" sends one with an empty value), and none of the
  // client's own defaults in their place.
  std::unique_ptr<curl_slist, ListFree> headers;
  // curl_slist_append returns the head of the list, or null on failure with the old list intact.
  // After the first line the head is already owned by `headers`, so resetting again would free a
  // list still in use.
  auto add = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown && !headers) headers.reset(grown);
  };
  for (const auto& [name, value] : request.headers) add(value.empty() ? name + ";" : name + ": " + value);
  // A name followed by a bare colon tells curl to leave out its own default header. One the caller
  // supplied is not touched.
  for (const char* own : {"Accept", "Expect", "Content-Type"})
    if (!header_named(request.headers, own)) add(std::string(own) + ":");

  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, target.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // curl must not follow redirects itself: the next host would then skip the resolving and
  // checking done above. fetch_page follows them one exchange at a time.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  if (pins) curl_easy_setopt(h, CURLOPT_RESOLVE, pins.get());
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &hop);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy from the environment
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // Keeps curl from using signals for timeouts, which would be unsafe in a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // Connecting gets at most 10 seconds, or the remaining time if that is shorter: with 3000 ms
  // left, both limits are 3000 ms.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<long>(left.count(), 10000)));
  curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // With decoding on, on_body receives decompressed data, so max_bytes bounds the decompressed
  // size rather than the bytes transferred.
  if (request.decode) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (!policy.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, policy.ca_file.c_str());
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so `request.body` must stay unchanged until the
    // transfer ends. The explicit size lets the body contain null bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
  // curl calls the progress function only when this is switched off; without it, cancelling would
  // not interrupt a transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);

  const CURLcode done = curl_easy_perform(h);
  long status = 0;
  // Stays 0 when no response status arrived, which is how a failure before the answer is told from
  // one during the body.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (done != CURLE_OK) {
    // Cancelling and refused sockets are sorted out first, so neither is reported as a plain
    // transport failure.
    if (done == CURLE_ABORTED_BY_CALLBACK) return Unanswered{Why::Cancelled, "cancelled"};
    if (hop.refused) return Unanswered{Why::NotPublic, ""};
    // A body cut at the limit, or by a read that failed part-way, ends where it stopped.
    const bool body_begun = status > 0 && (hop.truncated || done == CURLE_PARTIAL_FILE || done == CURLE_RECV_ERROR ||
                                           done == CURLE_OPERATION_TIMEDOUT || done == CURLE_HTTP2_STREAM ||
                                           done == CURLE_BAD_CONTENT_ENCODING);
    if (!body_begun) {
      // The error buffer holds the more specific text when curl wrote one; otherwise the general
      // description of the code is used.
      const std::string text = error[0] ? error : curl_easy_strerror(done);
      return Unanswered{done == CURLE_OPERATION_TIMEDOUT ? Why::TimedOut : Why::Transport, text};
    }
  }
  Answered answered;
  answered.status = status;
  char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  // Both this text and the Location value belong to the curl handle, so they are copied before it
  // is cleaned up on return.
  answered.content_type = type ? type : "";
  curl_header* location = nullptr;
  if (curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK && location && location->value)
    answered.location = location->value;
  answered.body = std::move(hop.body);
  return answered;
}

std::string fetch_host(std::string_view url) {
  init_curl();
  auto parsed = parse_target(url);
  const auto* target = std::get_if<WebTarget>(&parsed);
  if (!target) return {};
  std::string host = target->host;
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host + ":" + std::to_string(target->port);
}

std::variant<FetchedPage, FetchFailure> fetch_page(std::string_view url, const FetchPolicy& policy) {
  init_curl();
  // The earlier of the two limits applies, and it is fixed before the loop so that a redirect does
  // not restart the clock.
  auto deadline = Clock::now() + policy.timeout;
  if (policy.deadline && *policy.deadline < deadline) deadline = *policy.deadline;
  const FetchFailure timed_out{504, "the page did not answer within " + seconds_text(policy.timeout)};
  std::string next(url);

  // With max_redirects at 10, up to eleven requests are sent; a redirect in the eleventh answer
  // fails.
  for (int redirects = 0;; ++redirects) {
    if (policy.cancel && policy.cancel->load()) return FetchFailure{503, "cancelled"};
    auto parsed = parse_target(next);
    if (auto* failed = std::get_if<FetchFailure>(&parsed)) {
      // Marks the failure as coming from a redirect's target rather than from the address the
      // caller gave.
      if (redirects > 0) failed->message = "redirected to " + failed->message;
      return *failed;
    }
    const WebTarget& target = std::get<WebTarget>(parsed);

    Exchange request;
    request.headers = {{"Accept", kAccept}};
    request.user_agent = kUserAgent;
    request.max_bytes = policy.max_bytes;
    request.deadline = deadline;
    auto done = exchange(target, request, policy);
    if (auto* failed = std::get_if<Unanswered>(&done)) {
      switch (failed->why) {
        case Unanswered::Why::NotPublic:
          // An empty detail comes from a socket refused while connecting; a refusal at the address
          // check names the address.
          if (failed->detail.empty())
            return FetchFailure{403, "refused: the connection to " + target.host + " went to an address not checked"};
          return FetchFailure{403, "refused: " + target.host + " is at " + failed->detail +
                                       ", a loopback, private or otherwise not public address"};
        case Unanswered::Why::NoAddress:
          return FetchFailure{502, "cannot resolve " + target.host};
        case Unanswered::Why::TimedOut:
          return timed_out;
        case Unanswered::Why::Cancelled:
          return FetchFailure{503, "cancelled"};
        case Unanswered::Why::Transport:
          return FetchFailure{502, "cannot fetch " + target.host + ": " + failed->detail};
      }
    }
    auto& answered = std::get<Answered>(done);
    const long status = answered.status;
    // Any 3xx status is treated as a redirect, so one without a usable Location, such as a 304,
    // ends as a failure.
    if (status >= 300 && status < 400) {
      if (!answered.location || answered.location->empty())
        return FetchFailure{502, "the page answered " + std::to_string(status) + " without a Location"};
      if (redirects >= policy.max_redirects) return FetchFailure{502, "too many redirects"};
      // Resolved against this hop's address, not the first one, so "/b" after a move to another
      // host stays on that host.
      auto resolved = resolve_reference(target.url, *answered.location);
      if (!resolved) return FetchFailure{502, "the page answered " + std::to_string(status) + " without a Location"};
      next = *resolved;
      continue;
    }
    if (status < 200 || status > 299) return FetchFailure{502, "the page answered " + std::to_string(status)};

    FetchedPage page;
    // The address of the last hop, which can differ from the `url` passed in after redirects.
    page.url = target.url;
    page.content_type = std::move(answered.content_type);
    page.body = std::move(answered.body);
    return page;
  }
}

}  // namespace orvane::unfurl
