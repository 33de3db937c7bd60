// The usage meters through the dispatcher: a temporary home with the fake agent CLI, the real
// curl against a fake usage server on 127.0.0.1, the claude CLI's items on a private keyring and
// an injected clock.
#include "agent/usage.hpp"

#include <libsecret/secret.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "credentials/test_keyring.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/fake_agent.hpp"
#include "testing/fake_web.hpp"
#include "testing/files.hpp"

namespace orvane {
namespace {

using credentials::testing::SuiteKeyring;
using nlohmann::json;
using testing_support::CommandDispatcher;
using testing_support::FakeAgentHome;
using testing_support::FakeWeb;

// The start of each test's clock, in milliseconds. Tests move `now` from here by assignment, so a
// cache age or token expiry can be hit to the millisecond without any waiting.
constexpr std::uint64_t kNow = 1'800'000'000'000;

// Items of another tool's schema, as the claude CLI files them.
const SecretSchema kOtherSchema = {
    "com.example.ClaudeCli",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};
// SECRET_SCHEMA_DONT_MATCH_NAME makes libsecret compare attributes only. Without it, a clear
// through this schema would pass over the items stored under kOtherSchema.
const SecretSchema kAnySchema = {
    "any",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};

// The JSON text that parse_claude_credential reads. An empty optional leaves its key out
// altogether instead of writing null, so tests can cover credentials with no expiry or no plan.
std::string credential_json(const std::string& token, std::optional<std::uint64_t> expires,
                            std::optional<std::string> subscription) {
  json oauth = {{"accessToken", token}};
  if (expires) oauth["expiresAt"] = *expires;
  if (subscription) oauth["subscriptionType"] = *subscription;
  return json{{"claudeAiOauth", oauth}}.dump();
}

// The suite shares one keyring and one home, which SetUp empties of the previous test's items and
// files. The web server, clock, lookup record and dispatcher are members, so each test gets fresh
// ones, and with the new dispatcher come empty usage caches.
class UsageMeters : public ::testing::Test {
 protected:
  // USER is set for the whole suite because the meter takes the account of its first lookup from
  // it; that is why the expected lookups begin with "tester".
  static void SetUpTestSuite() {
    keyring.start();
    home_ = new FakeAgentHome;
    home_->use(home_->login_shell({}));
    ::setenv("USER", "tester", 1);
  }
  static void TearDownTestSuite() {
    keyring.stop();
    delete home_;
  }

  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body does not run, so a machine that cannot run
    // the keyring reports skips instead of failures.
    if (const auto why = keyring.missing()) GTEST_SKIP() << *why;
    GHashTable* all = g_hash_table_new(g_str_hash, g_str_equal);
    // Only the service is given, so items with an account and items without one both match and are
    // cleared.
    g_hash_table_insert(all, const_cast<char*>("service"), const_cast<char*>(agent::kClaudeCredentialService));
    secret_password_clearv_sync(&kAnySchema, all, nullptr, nullptr);
    g_hash_table_unref(all);
    ::unlink(credentials_file().c_str());
    ::unlink((home() + "/.claude.json").c_str());
    ::unlink(log().c_str());
    ::unsetenv("ORVANE_FAKE_APP_SERVER");
    ::setenv("ORVANE_FAKE_APP_SERVER_LOG", log().c_str(), 1);
    now = kNow;
    // The default reply, with a full five-hour window and a seven-day window that has no reset
    // time. A test that needs another body calls serve_usage again.
    serve_usage(
        R"({"five_hour":{"utilization":12.4,"resets_at":"2027-01-15T10:00:00Z"},"seven_day":{"utilization":71}})");
  }

  static std::string home() { return home_->home(); }
  static std::string credentials_file() { return home() + "/claude-credentials.json"; }
  static std::string log() { return home() + "/app-server.log"; }

  void store_item(const std::optional<std::string>& account, const std::string& secret) {
    // g_hash_table_new sets no destroy functions, so the table only borrows its strings. They must
    // outlive the store call, and the const_casts are needed only to fit the untyped pointers.
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(agent::kClaudeCredentialService));
    // Without an account the attribute is absent, not empty, so a lookup for a named account
    // cannot match the item and only the search by service finds it.
    if (account) g_hash_table_insert(attrs, const_cast<char*>("account"), const_cast<char*>(account->c_str()));
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_storev_sync(&kOtherSchema, attrs, SECRET_COLLECTION_DEFAULT, "claude", secret.c_str(),
                                            nullptr, &error));
    g_hash_table_unref(attrs);
  }

  void serve_usage(const std::string& body) {
    web.serve("/api/oauth/usage", {200, {{"Content-Type", "application/json"}}, body});
  }

  // The chunks the fake app-server read, in order.
  static std::vector<std::string> chunks() {
    std::vector<std::string> out;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line)["chunk"]);
    return out;
  }

  agent::UsageSettings settings(std::chrono::milliseconds codex_deadline = std::chrono::seconds(10)) {
    agent::UsageSettings s;
    // Reads the clock at each call, so a later assignment to `now` reaches commands that are
    // already registered. It is atomic because commands run on the lane's threads.
    s.now_ms = [this] { return now.load(); };
    s.claude_usage_base = web.url("");
    s.claude_credentials_file = credentials_file();
    s.codex_deadline = codex_deadline;
    s.on_credential_lookup = [this](const std::optional<std::string>& account) {
      // The lock is needed since the callback comes from a lane thread. A lookup without an
      // account is recorded as "(none)", which keeps the order of both kinds visible in one list.
      std::lock_guard lock(mutex);
      lookups.push_back(account.value_or("(none)"));
    };
    return s;
  }

  inline static SuiteKeyring keyring;
  inline static FakeAgentHome* home_ = nullptr;
  FakeWeb web;
  std::atomic<std::uint64_t> now{kNow};
  std::mutex mutex;
  std::vector<std::string> lookups;
  // Declared last on purpose: its callbacks use web, now, mutex and lookups, so those must be
  // built before it and destroyed after it.
  CommandDispatcher d{[this](Dispatcher& dispatcher) { agent::register_usage_commands(dispatcher, settings()); }};
};

TEST_F(UsageMeters, ClaudeAsksWithTheAccountItemsTokenAndCachesOkFor300Seconds) {
  // An expiry one millisecond ahead still counts as valid. The file's credential below must then
  // stay unused, which the authorization header and the single lookup show.
  store_item("tester", credential_json("tok-account", kNow + 1, "team"));
  testing_support::write_file(credentials_file(), credential_json("tok-file", std::nullopt, std::nullopt));
  testing_support::write_file(home() + "/.claude.json",
                              R"({"oauthAccount":{"emailAddress":"a@b.c","displayName":"","organizationName":"Org"}})");
  json first = d.ok("claude_usage", json::object());
  // The empty displayName becomes null, the plan comes from the credential, and a window without
  // resets_at keeps its utilization with a null reset time.
  EXPECT_EQ(
      first,
      (json{{"account", {{"email", "a@b.c"}, {"displayName", nullptr}, {"organization", "Org"}, {"plan", "team"}}},
            {"usage",
             {{"fiveHour", {{"utilization", 12.4}, {"resetsAt", "2027-01-15T10:00:00Z"}}},
              {"sevenDay", {{"utilization", 71.0}, {"resetsAt", nullptr}}}}},
            {"status", "ok"},
            {"fetchedAt", kNow}}));
  EXPECT_EQ(lookups, std::vector<std::string>{"tester"});  // a valid account item: one lookup
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].headers["authorization"], "Bearer tok-account");
  EXPECT_EQ(requests[0].headers["anthropic-beta"], "oauth-2025-04-20");
  EXPECT_EQ(requests[0].headers["user-agent"], "claude-code/2.1");

  // At an age of 299,999 ms the cached result comes back whole, old fetchedAt included. At 300,000
  // ms it is no longer fresh and a second request goes out.
  now = kNow + 299'999;
  EXPECT_EQ(d.ok("claude_usage", json::object()), first);
  EXPECT_EQ(web.requests().size(), 1u);
  now = kNow + 300'000;
  EXPECT_EQ(d.ok("claude_usage", json::object())["fetchedAt"], kNow + 300'000);
  EXPECT_EQ(web.requests().size(), 2u);
}

TEST_F(UsageMeters, ClaudeFallsBackToTheFileWhenTheAccountItemExpired) {
  // A token whose expiry equals the current time is already expired, so the meter makes its second
  // lookup, without an account, and takes the file's token.
  store_item("tester", credential_json("tok-old", kNow, "pro"));
  testing_support::write_file(credentials_file(), credential_json("tok-file", kNow + 1000, std::nullopt));
  testing_support::write_file(home() + "/.claude.json",
                              R"({"oauthAccount":{"emailAddress":"a@b.c","organizationType":"claude_max"}})");
  json r = d.ok("claude_usage", json::object());
  EXPECT_EQ(lookups, (std::vector<std::string>{"tester", "(none)"}));
  EXPECT_EQ(r["status"], "ok");
  // The plan is then derived from organizationType with its prefix dropped: "claude_max" gives
  // "max".
  EXPECT_EQ(r["account"]["plan"], "max");  // the file's credential has no subscription type
  ASSERT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(web.requests()[0].headers["authorization"], "Bearer tok-file");
}

// There is no credentials file here, so the second lookup searches by service alone and meets the
// same expired item. The expired credential still supplies the plan, "pro", ahead of the account
// file's "claude_max", and no request is sent.
TEST_F(UsageMeters, ClaudeWithOnlyAnItemExpiringNowIsTokenExpiredWithItsPlan) {
  store_item("tester", credential_json("tok", kNow, "pro"));
  testing_support::write_file(home() + "/.claude.json",
                              R"({"oauthAccount":{"emailAddress":"a@b.c","organizationType":"claude_max"}})");
  json r = d.ok("claude_usage", json::object());
  EXPECT_EQ(r["status"], "token-expired");
  EXPECT_EQ(r["usage"], nullptr);
  EXPECT_EQ(r["account"]["plan"], "pro");
  EXPECT_TRUE(web.requests().empty());
}

// An empty email makes the whole account null, even though a name and an organization are present.
TEST_F(UsageMeters, ClaudeWithoutCredentialsAndAnEmptyEmail) {
  testing_support::write_file(home() + "/.claude.json",
                              R"({"oauthAccount":{"emailAddress":"","displayName":"N","organizationName":"O"}})");
  json r = d.ok("claude_usage", json::object());
  EXPECT_EQ(r, (json{{"account", nullptr}, {"usage", nullptr}, {"status", "no-credentials"}, {"fetchedAt", kNow}}));
}

TEST_F(UsageMeters, ClaudeFindsTheItemByServiceAlone) {
  // The lookup for "tester" misses this item and the file was removed in SetUp, which leaves the
  // search by service as the last step.
  store_item(std::nullopt, credential_json("tok-service", std::nullopt, std::nullopt));
  EXPECT_EQ(d.ok("claude_usage", json::object())["status"], "ok");
  ASSERT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(web.requests()[0].headers["authorization"], "Bearer tok-service");
}

TEST_F(UsageMeters, ClaudeServiceRepliesAndTheirCacheLife) {
  testing_support::write_file(credentials_file(), credential_json("tok", std::nullopt, std::nullopt));
  // serve_usage answers with status 200, so the error has to be recognised from the body.
  serve_usage(R"({"type":"error","error":{"type":"authentication_error"}})");
  EXPECT_EQ(d.ok("claude_usage", json::object())["status"], "api-error");
  // Anything but "ok" is kept for 15 s: at 14,999 ms the old fetchedAt returns, at 15,000 ms the
  // service is asked again.
  now = kNow + 14'999;
  EXPECT_EQ(d.ok("claude_usage", json::object())["fetchedAt"], kNow);
  // Malformed parts are dropped one by one: a numeric resets_at becomes null, a window that is no
  // object becomes null, and the status stays "ok".
  serve_usage(R"({"five_hour":{"utilization":3,"resets_at":5}, "seven_day":"x"})");
  now = kNow + 15'000;
  json r = d.ok("claude_usage", json::object());
  EXPECT_EQ(r["status"], "ok");
  EXPECT_EQ(r["usage"], (json{{"fiveHour", {{"utilization", 3.0}, {"resetsAt", nullptr}}}, {"sevenDay", nullptr}}));
  EXPECT_EQ(web.requests().size(), 2u);
}

TEST_F(UsageMeters, ClaudeTokensThatCouldAddCurlDirectives) {
  // A quote and a backslash arrive as they are; a line break would end the header line, so a
  // token holding one is not used at all.
  testing_support::write_file(credentials_file(), credential_json(R"(a"b\c)", std::nullopt, std::nullopt));
  EXPECT_EQ(d.ok("claude_usage", json::object())["status"], "ok");
  ASSERT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(web.requests()[0].headers["authorization"], R"(Bearer a"b\c)");

  testing_support::write_file(credentials_file(),
                              credential_json("x\"\nurl = \"http://127.0.0.1:1/\"", std::nullopt, std::nullopt));
  // Moves past the life of the first "ok" result; otherwise the cache would answer and the new
  // token would not be read.
  now = kNow + 300'000;
  EXPECT_EQ(d.ok("claude_usage", json::object())["status"], "no-credentials");
  EXPECT_EQ(web.requests().size(), 1u);
}

TEST_F(UsageMeters, CodexSendsTheExactMessagesAndReadsTheWindows) {
  json r = d.ok("codex_usage", json::object());
  EXPECT_EQ(r, (json{{"usage",
                      {{"primary", {{"utilization", 12.0}, {"windowMinutes", 300}, {"resetsAt", 4102444800u}}},
                       {"secondary", {{"utilization", 40.5}, {"windowMinutes", nullptr}, {"resetsAt", nullptr}}}}},
                     {"plan", "plus"},
                     {"status", "ok"},
                     {"fetchedAt", kNow}}));
  // The JSON library compares numbers by value, so 12 would equal 12.0 above. Only this check
  // shows that the utilization is a float.
  EXPECT_TRUE(r["usage"]["primary"]["utilization"].is_number_float());
  auto read = chunks();
  // Two chunks mean that the client waited for the initialise reply and then wrote its last two
  // messages together.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].size(), 108u);
  EXPECT_EQ(
      read[0],
      R"({"method":"initialize","id":0,"params":{"clientInfo":{"name":"orvane","title":"Orvane","version":"0.1.0"}}})"
      "\n");
  EXPECT_EQ(read[1].size(), 95u);
  EXPECT_EQ(read[1], R"({"method":"initialized","params":{}})"
                     "\n"
                     R"({"method":"account/rateLimits/read","id":1,"params":null})"
                     "\n");
}

TEST_F(UsageMeters, CodexCachesUnavailableFor15Seconds) {
  ::setenv("ORVANE_FAKE_APP_SERVER", R"({"exit_early":true})", 1);
  EXPECT_EQ(d.ok("codex_usage", json::object()),
            (json{{"usage", nullptr}, {"plan", nullptr}, {"status", "unavailable"}, {"fetchedAt", kNow}}));
  ::unsetenv("ORVANE_FAKE_APP_SERVER");
  // The fake works again by now, but the failure is still fresh at 14,999 ms and is what the
  // caller gets.
  now = kNow + 14'999;
  EXPECT_EQ(d.ok("codex_usage", json::object())["status"], "unavailable");
  now = kNow + 15'000;
  EXPECT_EQ(d.ok("codex_usage", json::object())["status"], "ok");
}

// Each initialise reply triggers the two follow-up messages, so two replies yield the pair twice.
// The first line with id 1 decides: its rateLimits is null but present, hence "ok" with null
// windows, and the "pro" of the second line is ignored.
TEST_F(UsageMeters, CodexDoubleInitialiseAndNullRateLimits) {
  ::setenv("ORVANE_FAKE_APP_SERVER",
           R"({"init_replies":2,"replies":[{"id":1,"result":{"rateLimits":null}},)"
           R"({"id":1,"result":{"rateLimits":{"planType":"pro"}}}]})",
           1);
  EXPECT_EQ(d.ok("codex_usage", json::object()), (json{{"usage", {{"primary", nullptr}, {"secondary", nullptr}}},
                                                       {"plan", nullptr},
                                                       {"status", "ok"},
                                                       {"fetchedAt", kNow}}));
  std::string all;
  // Joined before comparing, because the two pairs may reach the fake in one read or in several.
  for (const auto& c : chunks()) all += c;
  std::string pair = R"({"method":"initialized","params":{}})"
                     "\n"
                     R"({"method":"account/rateLimits/read","id":1,"params":null})"
                     "\n";
  EXPECT_EQ(all.size(), 108u + 2 * pair.size());
  EXPECT_EQ(all.substr(108), pair + pair);
}

// Unlike a null rateLimits, a missing one makes the reply unusable.
TEST_F(UsageMeters, CodexRepliesWithoutRateLimitsAreUnavailable) {
  ::setenv("ORVANE_FAKE_APP_SERVER", R"({"replies":[{"id":1,"result":{}}]})", 1);
  EXPECT_EQ(d.ok("codex_usage", json::object())["status"], "unavailable");
}

// One deadline for the whole exchange (short here): an initialise reply near its end still gets
// the rate-limit request, but a reply after it does not count.
TEST_F(UsageMeters, CodexHasOneDeadlineForTheWholeExchange) {
  // The initialise reply at 2.4 s leaves 0.6 s of the 3 s. An immediate answer fits; one delayed
  // by a further 1.2 s would come at 3.6 s, too late.
  const auto deadline = std::chrono::milliseconds(3000);
  ::setenv("ORVANE_FAKE_APP_SERVER", R"({"init_delay":2.4})", 1);
  {
    CommandDispatcher early{
        [&](Dispatcher& dispatcher) { agent::register_usage_commands(dispatcher, settings(deadline)); }};
    EXPECT_EQ(early.ok("codex_usage", json::object())["status"], "ok");
  }
  ::unlink(log().c_str());
  ::setenv("ORVANE_FAKE_APP_SERVER", R"({"init_delay":2.4,"reply_delay":1.2})", 1);
  // A second dispatcher brings its own cache, so the "ok" of the first cannot answer this call.
  CommandDispatcher late{
      [&](Dispatcher& dispatcher) { agent::register_usage_commands(dispatcher, settings(deadline)); }};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(late.ok("codex_usage", json::object())["status"], "unavailable");
  // Below 3.6 s the call must have ended before the late reply was due. A deadline restarted by
  // the initialise reply would last until 5.4 s and accept it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3600));
  EXPECT_EQ(chunks().size(), 2u);  // messages 2 and 3 still went after the late initialise reply
}

}  // namespace
}  // namespace orvane
