#include "unfurl/web_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "unfurl/public_address.hpp"
#include "workspace/paths.hpp"

namespace orvane::unfurl {

const std::string kRefusedAddress = "refusing to fetch a private/local address";

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPageUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 "
    "Safari/605.1.15";
constexpr const char* kPageAccept = "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.8";
constexpr const char* kPageLanguage = "ko,en;q=0.8";
constexpr const char* kRelayUserAgent = "orvane";
constexpr int kMaxRedirects = 5;

// Names that stand for this computer or a local network wherever they are looked up.
constexpr std::string_view kLocalSuffixes[] = {".localhost", ".local",     ".internal", ".intranet", ".lan",
                                               ".home",      ".localdomain", ".corp"};

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool local_name(std::string host) {
  host = ascii_lower(std::move(host));
  if (!host.empty() && host.back() == '.') host.pop_back();  // "localhost." is the same name
  if (host == "localhost") return true;
  return std::any_of(std::begin(kLocalSuffixes), std::end(kLocalSuffixes),
                     [&](std::string_view suffix) { return host.ends_with(suffix); });
}

struct UrlFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(h, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

// An HTTP header name is a token (RFC 9110); a value holds no line break or NUL.
bool header_acceptable(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) !=
                                      std::string_view::npos)
      return false;
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The message of a request that got no answer.
[[noreturn]] void fail_unanswered(const Unanswered& failed) {
  switch (failed.why) {
    case Unanswered::Why::NotPublic:
      fail(kRefusedAddress);
    case Unanswered::Why::Cancelled:
      fail("cancelled");
    default:
      fail(failed.detail);
  }
}

std::uint16_t status16(long status) { return static_cast<std::uint16_t>(std::clamp<long>(status, 0, 65535)); }

}  // namespace

WebFetchSettings web_fetch_settings_from_env() {
  WebFetchSettings settings;
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string suffix = ascii_lower(env("ORVANE_AI_RELAY_SUFFIX"));
      suffix.size() > 1 && suffix.front() == '.' && suffix.find_first_of("/:@ ") == std::string::npos &&
      suffix.back() != '.')
    settings.relay_suffix = suffix;
  settings.test_allow_loopback =
      env("ORVANE_TEST_WEB_ALLOW_LOOPBACK") == "1" || env("ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK") == "1";
  const std::string hosts = env("ORVANE_TEST_WEB_HOSTS");
  for (std::size_t start = 0; start < hosts.size();) {
    std::size_t comma = hosts.find(',', start);
    if (comma == std::string::npos) comma = hosts.size();
    const std::string entry = hosts.substr(start, comma - start);
    if (auto eq = entry.find('='); eq != std::string::npos && eq > 0 && eq + 1 < entry.size())
      settings.test_hosts[ascii_lower(entry.substr(0, eq))] = entry.substr(eq + 1);
    start = comma + 1;
  }
  settings.test_ca_file = env("ORVANE_TEST_WEB_CA_FILE");
  return settings;
}

FetchPolicy fetch_policy(const WebFetchSettings& settings) {
  FetchPolicy policy;
  policy.allow_loopback = settings.test_allow_loopback;
  policy.ca_file = settings.test_ca_file;
  policy.cancel = settings.cancel.get();
  policy.hosts = settings.test_hosts;
  return policy;
}

std::variant<WebTarget, std::string> checked_url(std::string_view url, bool allow_loopback) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURLU, UrlFree> h(curl_url());
  if (!h) return std::string("invalid url: out of memory");
  const CURLUcode parsed = curl_url_set(h.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (parsed != CURLUE_OK) return "invalid url: " + std::string(curl_url_strerror(parsed));
  const std::string scheme = ascii_lower(part(h.get(), CURLUPART_SCHEME).value_or(""));
  if (scheme != "http" && scheme != "https") return "unsupported scheme: " + scheme;
  auto host = part(h.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::string("url has no host");
  std::string bare = *host;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  if (local_name(bare)) return kRefusedAddress;
  if (auto kind = address_kind(bare); kind && !address_allowed(*kind, allow_loopback)) return kRefusedAddress;
  auto target = parse_target(part(h.get(), CURLUPART_URL).value_or(std::string(url)));
  if (auto* failed = std::get_if<FetchFailure>(&target)) return failed->message;
  return std::get<WebTarget>(target);
}

nlohmann::json to_json(const HttpTextResponse& r) {
  return {{"status", r.status}, {"contentType", r.contentType}, {"body", r.body}, {"finalUrl", r.finalUrl}};
}

nlohmann::json to_json(const RelayAnswer& a) { return {{"status", a.status}, {"body", a.body}}; }

HttpTextResponse fetch_text_blocking(std::string_view url, const WebFetchSettings& settings) {
  const FetchPolicy policy = fetch_policy(settings);
  auto checked = checked_url(url, policy.allow_loopback);
  if (auto* refused = std::get_if<std::string>(&checked)) fail(*refused);
  WebTarget target = std::get<WebTarget>(checked);

  Exchange request;
  request.headers = {{"Accept", kPageAccept}, {"Accept-Language", kPageLanguage}};
  request.user_agent = kPageUserAgent;
  request.max_bytes = kPageBodyCap;
  for (int asked = 0; asked <= kMaxRedirects; ++asked) {
    request.deadline = Clock::now() + settings.page_timeout;
    auto done = exchange(target, request, policy);
    if (auto* failed = std::get_if<Unanswered>(&done)) fail_unanswered(*failed);
    auto& answered = std::get<Answered>(done);
    if (answered.status < 300 || answered.status >= 400) {
      return {status16(answered.status), std::move(answered.content_type), workspace::utf8_lossy(answered.body),
              target.url};
    }
    if (!answered.location || answered.location->empty())
      fail("redirect (" + std::to_string(answered.status) + ") without Location");
    std::string error;
    auto next = resolve_reference(target.url, *answered.location, &error);
    if (!next) fail("bad redirect target: " + error);
    auto again = checked_url(*next, policy.allow_loopback);
    if (auto* refused = std::get_if<std::string>(&again)) fail(*refused);
    target = std::get<WebTarget>(again);
  }
  fail("too many redirects");
}

RelayAnswer post_json_blocking(std::string_view url, const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body, const WebFetchSettings& settings) {
  const FetchPolicy policy = fetch_policy(settings);
  auto checked = checked_url(url, policy.allow_loopback);
  if (auto* refused = std::get_if<std::string>(&checked)) fail(*refused);
  const WebTarget& target = std::get<WebTarget>(checked);
  if (target.scheme != "https") fail("the AI relay requires https");
  const std::string host = ascii_lower(target.host);
  if (settings.relay_suffix.size() < 2 || !host.ends_with(settings.relay_suffix))
    fail("host not allowed for the AI relay: " + host);
  for (const auto& [name, value] : headers)
    if (!header_acceptable(name, value)) fail("invalid header: " + name);

  Exchange request;
  request.method = "POST";
  request.headers = headers;
  request.body = body;
  request.user_agent = kRelayUserAgent;
  request.decode = false;
  request.max_bytes = kRelayBodyCap;
  request.deadline = Clock::now() + settings.relay_timeout;
  auto done = exchange(target, request, policy);
  if (auto* failed = std::get_if<Unanswered>(&done)) fail_unanswered(*failed);
  auto& answered = std::get<Answered>(done);
  return {status16(answered.status), workspace::utf8_lossy(answered.body)};
}

}  // namespace orvane::unfurl
