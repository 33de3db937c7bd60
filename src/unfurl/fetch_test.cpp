// Fetching and reading pages for link previews, against a fake web server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>

#include "testing/fake_web.hpp"
#include "unfurl/fetch.hpp"
#include "unfurl/unfurl.hpp"

namespace orvane::unfurl {
namespace {

using nlohmann::json;
using testing_support::FakeWeb;
using namespace std::chrono_literals;

constexpr const char* kArticle = R"(<html><head><title>Article</title>
  <meta property="og:description" content="What it says"><meta property="og:image" content="pic.png">
  <link rel="icon" href="/favicon.ico"></head><body>text</body></html>)";

FetchPolicy loopback_allowed() {
  FetchPolicy policy;
  policy.allow_loopback = true;
  return policy;
}

unsigned status_of(const std::variant<FetchedPage, FetchFailure>& result) {
  return std::holds_alternative<FetchFailure>(result) ? std::get<FetchFailure>(result).status : 200;
}

TEST(FetchPage, RefusesThisComputerUnlessTheTestSettingAllowsIt) {
  FakeWeb web;
  web.serve_html("/a", kArticle);
  auto refused = fetch_page(web.url("/a"), FetchPolicy{});
  ASSERT_TRUE(std::holds_alternative<FetchFailure>(refused));
  EXPECT_EQ(std::get<FetchFailure>(refused).status, 403u);
  EXPECT_NE(std::get<FetchFailure>(refused).message.find("127.0.0.1"), std::string::npos);
  EXPECT_TRUE(web.requests().empty());  // refused before anything was sent

  auto fetched = fetch_page(web.url("/a"), loopback_allowed());
  ASSERT_TRUE(std::holds_alternative<FetchedPage>(fetched)) << std::get<FetchFailure>(fetched).message;
  EXPECT_EQ(std::get<FetchedPage>(fetched).body, kArticle);
  EXPECT_EQ(std::get<FetchedPage>(fetched).content_type, "text/html; charset=utf-8");
}

TEST(FetchPage, FollowsRedirectsHopByHopWithoutCookiesOrCredentials) {
  FakeWeb web;
  web.serve("/start", {302, {{"Location", "/deep/page.html"}, {"Set-Cookie", "session=secret; Path=/"}}, "", {}});
  web.serve_html("/deep/page.html", kArticle);
  auto result = unfurl(web.url("/start"), loopback_allowed());
  ASSERT_TRUE(std::holds_alternative<json>(result)) << std::get<FetchFailure>(result).message;
  const std::string base = web.url("");
  EXPECT_EQ(std::get<json>(result), (json{{"url", web.url("/start")},
                                          {"title", "Article"},
                                          {"description", "What it says"},
                                          {"image", base + "/deep/pic.png"},
                                          {"favicon", base + "/favicon.ico"}}));
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/deep/page.html");
  for (const auto& r : requests) {
    EXPECT_FALSE(r.headers.contains("cookie"));
    EXPECT_FALSE(r.headers.contains("authorization"));
  }
}

TEST(FetchPage, ARedirectIsCheckedAgainEvenWhenTheFirstHostWasAllowed) {
  FakeWeb web;
  const std::string port = std::to_string(web.port());
  struct Row {
    std::string location;
    unsigned status;
  };
  for (const Row& r : {
           Row{"http://0.0.0.0:" + port + "/a", 403},  // reaches this computer, yet is no loopback address
           Row{"http://10.0.0.1/", 403},
           Row{"http://192.168.1.1:" + port + "/", 403},
           Row{"http://169.254.169.254/latest/meta-data/", 403},
           Row{"http://[::ffff:10.0.0.1]/", 403},
           Row{"http://[fe80::1]/", 403},
           Row{"file:///etc/passwd", 400},
           Row{"ftp://127.0.0.1:" + port + "/", 400},
           Row{"http://user:pass@127.0.0.1:" + port + "/a", 400},
       }) {
    web.serve_html("/a", kArticle);
    web.redirect("/go", r.location);
    const auto before = web.requests().size();
    auto result = fetch_page(web.url("/go"), loopback_allowed());
    EXPECT_EQ(status_of(result), r.status) << r.location;
    EXPECT_EQ(web.requests().size(), before + 1) << r.location << ": only the first hop was sent";
  }
}

TEST(FetchPage, ConnectsToTheCheckedAddressAndChecksEveryOne) {
  FakeWeb web;
  web.serve_html("/a", kArticle);
  const std::string url = "http://rebind.invalid:" + std::to_string(web.port()) + "/a";

  // A name no resolver knows: the page can only come from the checked address the fetch was pinned to.
  FetchPolicy pinned = loopback_allowed();
  pinned.resolve = [](const std::string& host) { return std::vector<std::string>{"127.0.0.1"}; };
  auto fetched = fetch_page(url, pinned);
  ASSERT_TRUE(std::holds_alternative<FetchedPage>(fetched)) << std::get<FetchFailure>(fetched).message;
  EXPECT_EQ(web.requests().back().headers.at("host"), "rebind.invalid:" + std::to_string(web.port()));

  FetchPolicy mixed = loopback_allowed();
  mixed.resolve = [](const std::string&) { return std::vector<std::string>{"127.0.0.1", "10.1.2.3"}; };
  EXPECT_EQ(status_of(fetch_page(url, mixed)), 403u);
  FetchPolicy mapped = FetchPolicy{};
  mapped.resolve = [](const std::string&) { return std::vector<std::string>{"93.184.216.34", "::ffff:127.0.0.1"}; };
  EXPECT_EQ(status_of(fetch_page(url, mapped)), 403u);
  FetchPolicy none = loopback_allowed();
  none.resolve = [](const std::string&) { return std::vector<std::string>{}; };
  EXPECT_EQ(status_of(fetch_page(url, none)), 502u);
  EXPECT_EQ(web.requests().size(), 1u);
}

TEST(FetchPage, AnswersFailuresWithTheirStatus) {
  FakeWeb web;
  web.serve("/broken", {500, {}, "oops", {}});
  web.redirect("/loop", "/loop");
  web.serve("/slow", {200, {{"Content-Type", "text/html"}}, kArticle, 1s});
  const FetchPolicy policy = loopback_allowed();
  EXPECT_EQ(status_of(fetch_page("not an address", policy)), 400u);
  EXPECT_EQ(status_of(fetch_page("ftp://127.0.0.1/x", policy)), 400u);
  EXPECT_EQ(status_of(fetch_page(web.url("/missing"), policy)), 502u);
  EXPECT_EQ(status_of(fetch_page(web.url("/broken"), policy)), 502u);
  EXPECT_EQ(status_of(fetch_page(web.url("/loop"), policy)), 502u);
  EXPECT_EQ(web.requests().size(), 2u + 11u);  // /loop: the first hop and ten redirects

  FetchPolicy quick = policy;
  quick.timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  auto slow = fetch_page(web.url("/slow"), quick);
  EXPECT_EQ(status_of(slow), 504u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);

  // A deadline set by the caller (a request that waited for its turn) ends the fetch first.
  FetchPolicy late = policy;
  late.deadline = std::chrono::steady_clock::now() + 200ms;
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(status_of(fetch_page(web.url("/slow"), late)), 504u);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 800ms);
  const std::size_t asked = web.requests().size();
  late.deadline = std::chrono::steady_clock::now();
  EXPECT_EQ(status_of(fetch_page(web.url("/slow"), late)), 504u);
  EXPECT_EQ(web.requests().size(), asked);  // its time was up: nothing sent
}

TEST(FetchPage, ReadsOnlyTheFirstTwoMegabytes) {
  FakeWeb web;
  std::string html =
      "<title>Head</title>" + std::string(3u << 20, ' ') + R"(<meta property="og:title" content="Late">)";
  web.serve_html("/big", html);
  auto fetched = fetch_page(web.url("/big"), loopback_allowed());
  ASSERT_TRUE(std::holds_alternative<FetchedPage>(fetched));
  EXPECT_EQ(std::get<FetchedPage>(fetched).body.size(), 2u << 20);
  auto record = unfurl(web.url("/big"), loopback_allowed());
  ASSERT_TRUE(std::holds_alternative<json>(record));
  EXPECT_EQ(std::get<json>(record)["title"], "Head");
}

TEST(Unfurl, AnswersOnlyPagesThatSaySomething) {
  FakeWeb web;
  web.serve("/pic", {200, {{"Content-Type", "image/png"}}, "\x89PNG", {}});
  web.serve_html("/bare", "<html><body>nothing here</body></html>");
  web.serve_html("/described",
                 R"(<meta name="description" content="Only this"><meta property="og:site_name" content="Site">)");
  EXPECT_EQ(std::get<FetchFailure>(unfurl(web.url("/pic"), loopback_allowed())).status, 422u);
  EXPECT_EQ(std::get<FetchFailure>(unfurl(web.url("/bare"), loopback_allowed())).status, 422u);
  auto described = unfurl(web.url("/described"), loopback_allowed());
  ASSERT_TRUE(std::holds_alternative<json>(described));
  EXPECT_EQ(
      std::get<json>(described),
      (json{
          {"url", web.url("/described")}, {"title", "127.0.0.1"}, {"description", "Only this"}, {"siteName", "Site"}}));
}

TEST(Unfurl, ReadsPagesInTheirOwnCharacterSet) {
  FakeWeb web;
  web.serve("/kr", {200, {{"Content-Type", "text/html; charset=EUC-KR"}}, "<title>\xbe\xc8\xb3\xe7</title>", {}});
  web.serve("/jp",
            {200,
             {{"Content-Type", "text/html"}},
             "<meta charset=\"Shift_JIS\"><meta property=\"og:title\" content=\"\x83\x6a\x83\x85\x81\x5b\x83\x58\">",
             {}});
  EXPECT_EQ(std::get<json>(unfurl(web.url("/kr"), loopback_allowed()))["title"], "안녕");
  EXPECT_EQ(std::get<json>(unfurl(web.url("/jp"), loopback_allowed()))["title"], "ニュース");
}

TEST(Unfurl, NamesTheHostWithoutItsWwwLabel) {
  EXPECT_EQ(host_label("https://www.example.com/a"), "example.com");
  EXPECT_EQ(host_label("https://wwwx.example.com/"), "wwwx.example.com");
  EXPECT_EQ(host_label("http://127.0.0.1:8080/"), "127.0.0.1");
}

TEST(FetchPage, NamesTheHostAndPortAFetchGoesTo) {
  EXPECT_EQ(fetch_host("https://WWW.Example.com/a?b"), "www.example.com:443");
  EXPECT_EQ(fetch_host("http://example.com/"), "example.com:80");
  EXPECT_EQ(fetch_host("http://127.0.0.1:8080/x"), "127.0.0.1:8080");
  EXPECT_EQ(fetch_host("ftp://example.com/"), "");
  EXPECT_EQ(fetch_host("not an address"), "");
}

}  // namespace
}  // namespace orvane::unfurl
