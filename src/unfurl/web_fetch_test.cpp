// The page-text and AI-relay commands, called through the dispatcher against fake web servers on
// 127.0.0.1 (plain and TLS), with the test-only settings: loopback allowed and a host map.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "testing/command_dispatcher.hpp"
#include "testing/fake_web.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_certificate.hpp"
#include "unfurl/commands.hpp"
#include "unfurl/web_fetch.hpp"

namespace orvane::unfurl {
namespace {

using nlohmann::json;
using testing_support::CommandDispatcher;
using testing_support::FakeWeb;
using namespace std::chrono_literals;

constexpr const char* kSafari =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 "
    "Safari/605.1.15";

json host_cases() {
  std::ifstream in(ORVANE_HOST_CASES);
  return json::parse(in);
}

TEST(CheckedUrl, AnswersTheSharedHostTable) {
  const json table = host_cases();
  ASSERT_GE(table["cases"].size(), 40u);
  for (const auto& c : table["cases"]) {
    const std::string url = c["url"];
    auto checked = checked_url(url);
    if (c["public"]) {
      EXPECT_TRUE(std::holds_alternative<WebTarget>(checked)) << url << ": " << std::get<std::string>(checked);
    } else if (url.starts_with("http")) {
      ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << url;
      EXPECT_EQ(std::get<std::string>(checked), kRefusedAddress) << url;
    } else {
      EXPECT_TRUE(std::holds_alternative<std::string>(checked)) << url;
    }
  }
  EXPECT_EQ(std::get<std::string>(checked_url("ftp://example.com/")), "unsupported scheme: ftp");
  EXPECT_EQ(std::get<std::string>(checked_url("not a url")).rfind("invalid url: ", 0), 0u);
  // The test setting lets loopback through, and nothing else.
  EXPECT_TRUE(std::holds_alternative<WebTarget>(checked_url("http://127.0.0.1:8080/", true)));
  EXPECT_EQ(std::get<std::string>(checked_url("http://0.0.0.0/", true)), kRefusedAddress);
  EXPECT_EQ(std::get<std::string>(checked_url("http://localhost/", true)), kRefusedAddress);
}

TEST(CheckedUrl, RefusedRowsAreRefusedByTheCommandsWithoutALookup) {
  CommandDispatcher commands{[](Dispatcher& d) { register_web_fetch_commands(d, WebFetchSettings{}); }};
  for (const auto& c : host_cases()["cases"]) {
    const std::string url = c["url"];
    if (c["public"] || !url.starts_with("http")) continue;
    EXPECT_EQ(commands.error("http_fetch_text", {{"url", url}}), kRefusedAddress) << url;
    EXPECT_EQ(commands.error("http_post_json", {{"url", url}, {"headers", json::object()}, {"body", ""}}),
              kRefusedAddress)
        << url;
  }
}

// The pages' fake with its names: pages.test at 127.0.0.1, inner.test at a LAN address.
class PageFetch : public ::testing::Test {
 protected:
  static WebFetchSettings settings() {
    WebFetchSettings s;
    s.test_allow_loopback = true;
    s.test_hosts = {{"pages.test", "127.0.0.1"}, {"inner.test", "10.0.0.5"}};
    return s;
  }
  std::string at(std::string_view path) const { return web.url("pages.test", path); }
  json fetch(const std::string& url) { return commands.ok("http_fetch_text", {{"url", url}}); }
  std::string refusal(const std::string& url) { return commands.error("http_fetch_text", {{"url", url}}); }

  FakeWeb web;
  CommandDispatcher commands{[](Dispatcher& d) { register_web_fetch_commands(d, settings()); }};
};

TEST_F(PageFetch, FollowsFiveRedirectsByHandAndNoSixth) {
  // Absolute and relative targets, a 301, 302, 303, 307 and 308.
  web.serve("/r0", {301, {{"Location", at("/r1")}}, "", {}});
  web.serve("/r1", {302, {{"Location", "/r2"}}, "", {}});
  web.serve("/r2", {303, {{"Location", "r3"}}, "", {}});
  web.serve("/r3", {307, {{"Location", at("/r4?x=1")}}, "", {}});
  web.serve("/r4", {308, {{"Location", "/r5"}}, "", {}});
  web.serve("/r5", {200, {{"Content-Type", "text/plain"}}, "ok", {}});
  EXPECT_EQ(fetch(at("/r0")),
            (json{{"status", 200}, {"contentType", "text/plain"}, {"body", "ok"}, {"finalUrl", at("/r5")}}));
  const auto requests = web.requests();
  ASSERT_EQ(requests.size(), 6u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.headers.at("user-agent"), kSafari);
    EXPECT_EQ(r.headers.at("accept"), "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.8");
    EXPECT_EQ(r.headers.at("accept-language"), "ko,en;q=0.8");
    EXPECT_FALSE(r.headers.contains("cookie"));
  }

  for (int i = 0; i < 6; ++i) web.redirect("/s" + std::to_string(i), "/s" + std::to_string(i + 1));
  web.serve("/s6", {200, {}, "never asked", {}});
  EXPECT_EQ(refusal(at("/s0")), "too many redirects");
  EXPECT_EQ(web.requests().size(), 6u + 6u);
}

TEST_F(PageFetch, AnswersErrorStatusesAndRefusesBrokenRedirects) {
  web.serve("/gone", {404, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>Gone</h1>", {}});
  web.serve("/same", {304, {}, "", {}});
  web.serve("/odd", {399, {{"Location", "http://a b/"}}, "", {}});
  EXPECT_EQ(fetch(at("/gone")), (json{{"status", 404},
                                      {"contentType", "text/html; charset=utf-8"},
                                      {"body", "<h1>Gone</h1>"},
                                      {"finalUrl", at("/gone")}}));
  EXPECT_EQ(refusal(at("/same")), "redirect (304) without Location");
  EXPECT_EQ(refusal(at("/odd")).rfind("bad redirect target: ", 0), 0u) << refusal(at("/odd"));

  // A port where nothing listens: the client's own description.
  FakeWeb* closed = new FakeWeb;
  const std::string nowhere = closed->url("pages.test", "/");
  delete closed;
  const std::string failed = refusal(nowhere);
  EXPECT_NE(failed.find("onnect"), std::string::npos) << failed;
  EXPECT_NE(failed, kRefusedAddress);
}

TEST_F(PageFetch, ReadsTheFirstMillionAndAHalfBytesAsUtf8) {
  web.serve("/big", {200, {{"Content-Type", "text/plain"}}, std::string(2'000'000, 'a'), {}});
  // A three-byte character cut after its first byte by the cap, and ill-formed bytes before it.
  std::string cut = "\xff" + std::string(1'499'998, 'b') + "\xed\x95\x9c" + std::string(100'000, 'c');
  web.serve("/cut", {200, {{"Content-Type", "text/plain"}}, cut, {}});
  const json big = fetch(at("/big"));
  EXPECT_EQ(big["status"], 200);
  EXPECT_EQ(big["body"].get<std::string>(), std::string(1'500'000, 'a'));
  EXPECT_EQ(fetch(at("/cut"))["body"].get<std::string>(),
            "\xef\xbf\xbd" + std::string(1'499'998, 'b') + "\xef\xbf\xbd");
}

TEST_F(PageFetch, RefusesNamesAndRedirectsThatLeadIntoTheLocalNetworkBeforeConnecting) {
  web.serve("/a", {200, {}, "secret", {}});
  web.redirect("/to-name", web.url("inner.test", "/a"));
  web.redirect("/to-address", "http://10.0.0.5:" + std::to_string(web.port()) + "/a");
  web.redirect("/to-local", "http://printer.local/");
  web.redirect("/to-ftp", "ftp://pages.test/");

  EXPECT_EQ(refusal(web.url("inner.test", "/a")), kRefusedAddress);
  EXPECT_EQ(web.connections(), 0u);
  for (const char* path : {"/to-name", "/to-address", "/to-local"}) EXPECT_EQ(refusal(at(path)), kRefusedAddress);
  EXPECT_EQ(refusal(at("/to-ftp")), "unsupported scheme: ftp");
  EXPECT_EQ(web.connections(), 4u);  // the first hop of each redirect, nothing more
}

TEST_F(PageFetch, RunOnALaneOfTheirOwnWithSixThreads) {
  web.serve("/slow", {200, {}, "slow", 1500ms});
  std::vector<std::future<Answer>> calls;
  for (int i = 0; i < 7; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return commands.call("http_fetch_text", {{"url", at("/slow")}}); }));
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(web.connections(), 6u);  // the seventh waits for a thread of the lane
  for (auto& c : calls) EXPECT_TRUE(c.get().ok);
  EXPECT_EQ(web.connections(), 7u);
}

// The relay's TLS fake, with a test certificate for its names.
class Relay : public ::testing::Test {
 protected:
  Relay()
      : certificate(testing_support::make_test_certificate(tmp.path(), {"api.relay.test", "api.example.test"})),
        web(FakeWeb::Tls{certificate.certificate_file, certificate.key_file}) {}

  WebFetchSettings settings() const {
    WebFetchSettings s;
    s.relay_suffix = ".relay.test";
    s.test_allow_loopback = true;
    s.test_hosts = {{"api.relay.test", "127.0.0.1"}, {"api.example.test", "127.0.0.1"}};
    s.test_ca_file = certificate.certificate_file;
    return s;
  }
  static json call(const std::string& url, json headers = json::object(), std::string body = "") {
    return {{"url", url}, {"headers", std::move(headers)}, {"body", std::move(body)}};
  }

  testing_support::TempDir tmp;
  testing_support::TestCertificate certificate;
  FakeWeb web;
};

TEST_F(Relay, PostsExactlyTheCallersRequestAndAnswersAnyStatus) {
  CommandDispatcher commands{[this](Dispatcher& d) { register_web_fetch_commands(d, settings()); }};
  web.serve("/v1/chat", {200, {{"Content-Type", "application/json"}}, R"({"choices":["안녕"]})", {}});
  web.serve("/v1/busy", {429, {{"Content-Type", "application/json"}}, R"({"error":"slow down"})", {}});
  web.serve("/v1/moved", {302, {{"Location", "/v1/chat"}}, "", {}});
  // Longer than the size at which the client would ask to "Expect: 100-continue".
  const std::string body = R"({"model":"m","messages":[{"role":"user","content":")" + std::string(5000, 'x') + "\"}]}";
  const json headers = {{"Authorization", "Bearer nvapi-test"}, {"Content-Type", "application/json"}, {"X-Empty", ""}};

  EXPECT_EQ(commands.ok("http_post_json", call(web.url("API.RELAY.TEST", "/v1/chat"), headers, body)),
            (json{{"status", 200}, {"body", R"({"choices":["안녕"]})"}}));
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].headers, (std::map<std::string, std::string>{
                                     {"host", "API.RELAY.TEST:" + std::to_string(web.port())},  // as the address writes it
                                     {"user-agent", "orvane"},
                                     {"content-length", std::to_string(body.size())},
                                     {"authorization", "Bearer nvapi-test"},
                                     {"content-type", "application/json"},
                                     {"x-empty", ""},
                                 }));

  EXPECT_EQ(commands.ok("http_post_json", call(web.url("api.relay.test", "/v1/busy"))),
            (json{{"status", 429}, {"body", R"({"error":"slow down"})"}}));
  EXPECT_EQ(commands.ok("http_post_json", call(web.url("api.relay.test", "/v1/moved")))["status"], 302);
  EXPECT_EQ(web.requests().size(), 3u);  // the redirect was not followed
}

TEST_F(Relay, RefusesOtherSchemesHostsAndAddresses) {
  CommandDispatcher commands{[this](Dispatcher& d) { register_web_fetch_commands(d, settings()); }};
  const std::string port = std::to_string(web.port());
  struct Row {
    std::string url;
    std::string message;
  };
  for (const Row& r : {
           Row{"http://api.relay.test:" + port + "/v1", "the AI relay requires https"},
           Row{"https://API.EXAMPLE.TEST:" + port + "/v1", "host not allowed for the AI relay: api.example.test"},
           Row{"https://relay.test/v1", "host not allowed for the AI relay: relay.test"},
           Row{"https://api.relay.test.evil.example/v1", "host not allowed for the AI relay: api.relay.test.evil.example"},
           Row{"https://127.0.0.1:" + port + "/v1", "host not allowed for the AI relay: 127.0.0.1"},
           Row{"https://printer.local/v1", kRefusedAddress},
       })
    EXPECT_EQ(commands.error("http_post_json", call(r.url)), r.message) << r.url;
  EXPECT_EQ(commands.error("http_post_json", call(web.url("api.relay.test", "/v1"), {{"Bad Name", "x"}})),
            "invalid header: Bad Name");
  EXPECT_EQ(commands.error("http_post_json", call(web.url("api.relay.test", "/v1"), {{"X-A", "1\r\nX-B: 2"}})),
            "invalid header: X-A");
  EXPECT_EQ(web.connections(), 0u);

  // The relay's host resolves and is checked like a page's.
  WebFetchSettings lan = settings();
  lan.test_hosts["api.relay.test"] = "192.168.1.20";
  CommandDispatcher to_lan{[&](Dispatcher& d) { register_web_fetch_commands(d, lan); }};
  EXPECT_EQ(to_lan.error("http_post_json", call(web.url("api.relay.test", "/v1"))), kRefusedAddress);
  EXPECT_EQ(web.connections(), 0u);

  // Without the test's certificate authority the fake's certificate is not trusted.
  WebFetchSettings system_cas = settings();
  system_cas.test_ca_file.clear();
  CommandDispatcher untrusting{[&](Dispatcher& d) { register_web_fetch_commands(d, system_cas); }};
  const std::string failed = untrusting.error("http_post_json", call(web.url("api.relay.test", "/v1")));
  EXPECT_NE(failed.find("certificate"), std::string::npos) << failed;
  EXPECT_TRUE(web.requests().empty());
}

TEST(WebFetchSettings, ComeFromTheEnvironmentWithSafeDefaults) {
  EXPECT_EQ(kNvidiaApiSuffix.size(), 15u);
  for (const char* name : {"ORVANE_AI_RELAY_SUFFIX", "ORVANE_TEST_WEB_ALLOW_LOOPBACK", "ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK",
                           "ORVANE_TEST_WEB_HOSTS", "ORVANE_TEST_WEB_CA_FILE"})
    ::unsetenv(name);
  WebFetchSettings plain = web_fetch_settings_from_env();
  EXPECT_EQ(plain.relay_suffix, ".api.nvidia.com");
  EXPECT_FALSE(plain.test_allow_loopback);
  EXPECT_TRUE(plain.test_hosts.empty());
  EXPECT_TRUE(plain.test_ca_file.empty());

  ::setenv("ORVANE_AI_RELAY_SUFFIX", ".Relay.Test", 1);
  ::setenv("ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK", "1", 1);
  ::setenv("ORVANE_TEST_WEB_HOSTS", "A.test=127.0.0.1,broken,b.test=10.0.0.5", 1);
  ::setenv("ORVANE_TEST_WEB_CA_FILE", "/tmp/ca.pem", 1);
  WebFetchSettings set = web_fetch_settings_from_env();
  EXPECT_EQ(set.relay_suffix, ".relay.test");
  EXPECT_TRUE(set.test_allow_loopback);
  EXPECT_EQ(set.test_hosts, (std::map<std::string, std::string>{{"a.test", "127.0.0.1"}, {"b.test", "10.0.0.5"}}));
  EXPECT_EQ(set.test_ca_file, "/tmp/ca.pem");
  for (const char* suffix : {"nvidia.com", ".", "", ".a.test/"}) {
    ::setenv("ORVANE_AI_RELAY_SUFFIX", suffix, 1);
    EXPECT_EQ(web_fetch_settings_from_env().relay_suffix, ".api.nvidia.com") << suffix;
  }
  for (const char* name : {"ORVANE_AI_RELAY_SUFFIX", "ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK", "ORVANE_TEST_WEB_HOSTS",
                           "ORVANE_TEST_WEB_CA_FILE"})
    ::unsetenv(name);
}

TEST(WebFetchCommands, EndCallsInProgressWhenCancelled) {
  FakeWeb web;
  web.serve("/slow", {200, {}, "late", 3s});
  auto stop = std::make_shared<std::atomic<bool>>(false);
  WebFetchSettings s;
  s.test_allow_loopback = true;
  s.cancel = stop;
  CommandDispatcher commands{[&](Dispatcher& d) { register_web_fetch_commands(d, s); }};
  auto call = std::async(std::launch::async, [&] { return commands.call("http_fetch_text", {{"url", web.url("/slow")}}); });
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  stop->store(true);
  Answer answer = call.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace orvane::unfurl
