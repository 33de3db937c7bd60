/*
 * Exercises the REST helpers at two levels. The text functions (split_reply, request_error,
 * valid_id) run on literal inputs in tables or single checks, while Client runs against a FakeWeb
 * server inside the test process, so that headers, status handling and body caps are seen as they
 * travel over HTTP. An Outcome is first asserted to hold the expected alternative and then passed
 * to read_json or request_error, the path a caller takes. The last test reads settings_from_env
 * and changes the process environment, which it has to clear again.
 */
#include "discord_remote/rest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "discord_remote/listeners.hpp"
#include "testing/fake_web.hpp"

namespace {

using namespace orvane::discord_remote;
using orvane::testing_support::FakeWeb;

// Expected after "Bot " in the Authorization header, and searched for in the text of a transport
// failure.
const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.GhIjKl.abcdefghijklmnopqrstuvwxyz0123";

TEST(DiscordSplitReply, CutsAtTheByteLimitNeverInsideACharacter) {
  const std::string korean = "한";  // 3 bytes
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::size_t> sizes;
  };
  // Sizes are bytes, not characters. With 1,899 letters and a 3-byte character the total is 1,902,
  // so the whole character moves to the second chunk. 700 such characters make 2,100 bytes: 633 of
  // them fill 1,899, a 634th would end at 1,902, and the remaining 67 give 201.
  const std::vector<Case> cases = {
      {"1,900 bytes", std::string(1900, 'a'), {1900}},
      {"1,901 bytes", std::string(1901, 'a'), {1900, 1}},
      {"1,899 bytes and a 3-byte character", std::string(1899, 'a') + korean, {1899, 3}},
      {"10,000 bytes", std::string(10000, 'a'), {1900, 1900, 1900, 1900, 1900, 500}},
      {"700 three-byte characters", [&] {
         std::string s;
         for (int i = 0; i < 700; ++i) s += korean;
         return s;
       }(), {1899, 201}},
      {"blanks around", " \n\u00a0" + std::string(10, 'b') + "\u3000\t", {10}},
  };
  for (const auto& c : cases) {
    const auto chunks = split_reply(c.text);
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& chunk : chunks) sizes.push_back(chunk.size()), joined += chunk;
    EXPECT_EQ(sizes, c.sizes) << c.name;
    // Compared with the trimmed text because split_reply drops the outer white space before it
    // cuts, including the no-break and ideographic spaces of the last case.
    EXPECT_EQ(joined, trim(c.text)) << c.name << ": nothing lost, nothing added";
  }
  // The sentence is spelled out rather than taken from kEmptyReply, so a change to the constant
  // fails here.
  EXPECT_EQ(split_reply(" \n\t\u2003"), std::vector<std::string>{"에이전트가 빈 응답을 반환했습니다."});
  EXPECT_EQ(split_reply(""), std::vector<std::string>{"에이전트가 빈 응답을 반환했습니다."});
}

TEST(DiscordRequestError, NamesTheStatusAndDiscordsCodeAndMessage) {
  struct Case {
    Failure failure;
    std::string text;
  };
  // A body that is no error record leaves the bare status: HTML, an array, and also an object
  // whose code is -1, where the usable message is dropped too. An empty object does count as a
  // record, hence "unknown Discord error".
  const std::vector<Case> cases = {
      {{403, "", R"({"code": 50001, "message": "Missing Access"})"},
       "Discord reply failed: HTTP 403 \u00b7 code 50001 \u00b7 Missing Access"},
      {{403, "", "<html><body>Forbidden</body></html>"}, "Discord reply failed: HTTP 403"},
      {{403, "", "{}"}, "Discord reply failed: HTTP 403 \u00b7 unknown Discord error"},
      {{429, "", R"({"message": "You are being rate limited.", "retry_after": 1.5})"},
       "Discord reply failed: HTTP 429 \u00b7 You are being rate limited."},
      {{404, "", R"({"code": 10003})"}, "Discord reply failed: HTTP 404 \u00b7 code 10003 \u00b7 unknown Discord error"},
      {{400, "", R"({"code": -1, "message": "x"})"}, "Discord reply failed: HTTP 400"},
      {{400, "", "[1, 2]"}, "Discord reply failed: HTTP 400"},
      {{0, "Could not connect to server", ""}, "Discord reply failed: Could not connect to server"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_error("Discord reply failed", c.failure), c.text) << c.failure.body;

  // Only the first 64,000 bytes are read: a longer error body does not parse.
  const std::string message(70000, 'm');
  // The cut at 64,000 bytes falls inside the 70,000-letter string, so its closing quote and brace
  // are lost and just the status remains.
  EXPECT_EQ(request_error("ctx", {500, "", R"({"message": ")" + message + "\"}"}), "ctx: HTTP 500");
}

TEST(DiscordClient, SendsTheBotHeadersAndReadsAnswers) {
  FakeWeb discord;
  discord.serve("/api/v10/channels/111/messages",
                {200, {{"Content-Type", "application/json"}}, R"([{"id": "5"}])", {}});
  // The base ends in a slash here, yet the target expected below has a single slash before
  // "channels".
  const Client client(discord.url("/api/v10/"));
  auto got = client.list_messages(kToken, "111", "?limit=1");
  ASSERT_TRUE(std::holds_alternative<Response>(got));
  auto read = read_json(std::get<Response>(got));
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(read));
  EXPECT_EQ(std::get<nlohmann::json>(read), nlohmann::json::parse(R"([{"id": "5"}])"));

  auto posted = client.create_message(kToken, "111", R"({"content":"hi"})");
  ASSERT_TRUE(std::holds_alternative<Response>(posted));

  const auto requests = discord.requests();
  // Fatal on a mismatch, since the checks below index both entries.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/v10/channels/111/messages?limit=1");
  EXPECT_EQ(requests[0].headers.at("authorization"), "Bot " + kToken);
  EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "ORVANE Discord Channel/1.0");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].headers.at("authorization"), "Bot " + kToken);
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"content":"hi"})");
}

TEST(DiscordClient, StatusesOf400AndMoreFailAndBodiesAreCapped) {
  FakeWeb discord;
  // 399 is the highest status that still counts as an answer; its body is not JSON, so the error
  // has to come from read_json instead.
  discord.serve("/api/v10/channels/1/messages", {399, {}, "not json", {}});
  discord.serve("/api/v10/channels/2/messages", {400, {}, R"({"code": 50035, "message": "Invalid Form Body"})", {}});
  // The two quotes count towards the cap: 1,200,002 bytes lose their closing quote, while the next
  // body, 999,998 letters and two quotes, is exactly 1,000,000 and stays whole.
  discord.serve("/api/v10/channels/3/messages", {200, {}, "\"" + std::string(1'200'000, 'a') + "\"", {}});
  discord.serve("/api/v10/channels/4/messages", {200, {}, "\"" + std::string(999'998, 'a') + "\"", {}});
  const Client client(discord.url("/api/v10"));

  auto below = client.list_messages(kToken, "1", "");
  ASSERT_TRUE(std::holds_alternative<Response>(below)) << "any status below 400 is a success";
  auto read = read_json(std::get<Response>(below));
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  // Tests for a prefix, leaving the JSON parser's own wording open.
  EXPECT_EQ(std::get<std::string>(read).rfind("Discord returned invalid JSON: ", 0), 0u) << std::get<std::string>(read);

  auto failed = client.list_messages(kToken, "2", "");
  ASSERT_TRUE(std::holds_alternative<Failure>(failed));
  EXPECT_EQ(request_error("Discord poll failed", std::get<Failure>(failed)),
            "Discord poll failed: HTTP 400 \u00b7 code 50035 \u00b7 Invalid Form Body");

  auto big = client.list_messages(kToken, "3", "");
  ASSERT_TRUE(std::holds_alternative<Response>(big));
  EXPECT_EQ(std::get<Response>(big).body.size(), kJsonBodyCap);
  EXPECT_TRUE(std::holds_alternative<std::string>(read_json(std::get<Response>(big))))
      << "a body beyond 1,000,000 bytes is cut and fails to parse";

  auto fits = client.list_messages(kToken, "4", "");
  ASSERT_TRUE(std::holds_alternative<Response>(fits));
  EXPECT_TRUE(std::holds_alternative<nlohmann::json>(read_json(std::get<Response>(fits))));
}

TEST(DiscordClient, TransportFailuresNeverCarryTheToken) {
  // Declared outside the block so that the address outlives the server it came from.
  std::string base;
  {
    FakeWeb gone;
    base = gone.url("/api/v10");
  }  // nothing listens there any more
  // Bounds the wait to two seconds should the connection hang instead of being refused.
  const Client client(base, std::chrono::milliseconds(2000));
  auto failed = client.create_message(kToken, "111", "{}");
  ASSERT_TRUE(std::holds_alternative<Failure>(failed));
  const std::string text = request_error("Discord reply failed", std::get<Failure>(failed));
  EXPECT_EQ(text.rfind("Discord reply failed: ", 0), 0u) << text;
  // Some description must follow the prefix, whatever words the transport uses.
  EXPECT_GT(text.size(), std::string("Discord reply failed: ").size());
  EXPECT_EQ(text.find(kToken), std::string::npos);
}

TEST(DiscordId, TrimsAndWantsOneTo32Digits) {
  EXPECT_TRUE(valid_id("1"));
  EXPECT_TRUE(valid_id(" 123\n"));
  EXPECT_TRUE(valid_id(std::string(32, '9')));
  EXPECT_FALSE(valid_id(std::string(33, '9')));
  EXPECT_FALSE(valid_id(""));
  EXPECT_FALSE(valid_id("  "));
  EXPECT_FALSE(valid_id("12a"));
  // Trimming works at the ends, so a space between digits still makes the id invalid.
  EXPECT_FALSE(valid_id("1 2"));
  EXPECT_FALSE(valid_id("١٢"));  // other scripts' digits are not ASCII digits
}

}  // namespace

namespace {

TEST(DiscordSettings, TheApiBaseAndTheTestWaitComeFromTheEnvironment) {
  // Cleared first, so that values set in the shell running the tests cannot alter the defaults
  // checked here.
  unsetenv("ORVANE_DISCORD_API_BASE");
  unsetenv("ORVANE_TEST_DISCORD_POLL_MS");
  const auto plain = orvane::discord_remote::settings_from_env();
  EXPECT_EQ(plain.api_base, "https://discord.com/api/v10");
  EXPECT_EQ(plain.request_timeout, std::chrono::seconds(20));
  EXPECT_EQ(plain.poll_wait, std::chrono::seconds(5));
  EXPECT_EQ(plain.poll_step, std::chrono::milliseconds(250));

  setenv("ORVANE_DISCORD_API_BASE", "http://127.0.0.1:9/api/v10/", 1);
  setenv("ORVANE_TEST_DISCORD_POLL_MS", "200", 1);
  const auto set = orvane::discord_remote::settings_from_env();
  // The trailing slash is gone from the stored base.
  EXPECT_EQ(set.api_base, "http://127.0.0.1:9/api/v10");
  EXPECT_EQ(set.poll_wait, std::chrono::milliseconds(200));
  // The step shrinks with the wait: 10 ms for 200 ms, against 250 ms for the default 5 seconds.
  EXPECT_EQ(set.poll_step, std::chrono::milliseconds(10));
  // A value that is not a number falls back to the default wait.
  setenv("ORVANE_TEST_DISCORD_POLL_MS", "soon", 1);
  EXPECT_EQ(orvane::discord_remote::settings_from_env().poll_wait, std::chrono::seconds(5));
  // Reached even when a check above fails, because EXPECT does not end the test; later tests in
  // this process then see neither variable.
  unsetenv("ORVANE_DISCORD_API_BASE");
  unsetenv("ORVANE_TEST_DISCORD_POLL_MS");
}

}  // namespace
