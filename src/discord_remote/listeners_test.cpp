/*
 * Drives the Discord relay end to end against a fake of Discord's HTTP side: commands go in
 * through a dispatcher, listener threads poll the fake, and the checks read back the requests, the
 * emitted events and the listener status. The DiscordRelay fixture owns the fake, the token and
 * the dispatcher, and its helpers wrap the commands. Polling runs on other threads, so tests wait
 * for visible effects such as poll counts or the last message id before they check. Scripted
 * answers are queued before the request that is to take them. The last test calls the library
 * directly to supply its own event sink.
 */
#include "discord_remote/listeners.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "discord_remote/commands.hpp"
#include "discord_remote/fake_discord.hpp"
#include "testing/command_dispatcher.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using orvane::Answer;
using orvane::Dispatcher;
using orvane::DiscordRemoteState;
using orvane::discord_remote::Settings;
using orvane::discord_remote::testing::eventually;
using orvane::discord_remote::testing::FakeDiscord;
using orvane::testing_support::CommandDispatcher;

const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.GhIjKl.abcdefghijklmnopqrstuvwxyz0123";
const std::string kAlice = "42";
const std::string kBob = "43";

// A null `global_name` stays in the object as an explicit null, while `bot` is left out unless
// true. Id "42" gives the username "user42", which is the name a relayed message carries when
// there is no display name.
json author(const std::string& id, json global_name = "Alice A.", bool bot = false) {
  json a{{"id", id}, {"username", "user" + id}, {"global_name", std::move(global_name)}};
  if (bot) a["bot"] = true;
  return a;
}

FakeDiscord::Page json_page(unsigned status, std::string body) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body), {}};
}

// A test starts with a stored token and no listener. The token has its own mutex because set_token
// may change it while the callback given to the commands reads it on another thread.
class DiscordRelay : public ::testing::Test {
 protected:
  // `settings` is copied into the registration, but its token callback holds `this` and reads the
  // member at the time of the call. That is why set_token takes effect without registering the
  // commands again. The short poll times let a test sit through several polls quickly.
  void SetUp() override {
    Settings settings;
    settings.api_base = fake.api_base();
    settings.poll_wait = 40ms;
    settings.poll_step = 2ms;
    settings.token = [this] {
      std::lock_guard lock(token_mutex);
      return token;
    };
    commands.reset(new CommandDispatcher(
        {[settings](Dispatcher& d) { orvane::register_discord_remote_commands(d, settings); }}));
  }

  // The order matters: the empty sync tells the listeners to stop, the wait lets their threads
  // finish, and only then is the dispatcher destroyed, because state() lives inside it.
  void TearDown() override {
    set_token(std::nullopt);
    sync(json::array());
    EXPECT_TRUE(orvane::discord_remote::wait_for_listener_threads(state(), 10s));
    commands.reset();
  }

  void set_token(std::optional<std::string> t) {
    std::lock_guard lock(token_mutex);
    token = std::move(t);
  }

  // The reference belongs to the dispatcher, so it must not be used after `commands` is reset.
  DiscordRemoteState& state() { return commands->states.get<DiscordRemoteState>(); }
  // The thread count has a mutex of its own, apart from the one that guards the listeners and the
  // generation counter. A replaced listener's thread is still counted until it ends.
  std::size_t threads() {
    std::lock_guard lock(state().threads_mutex);
    return state().threads;
  }
  // The counter goes up when a listener is started, so an unchanged value across a sync shows that
  // the running one was kept.
  std::uint64_t generations() {
    std::lock_guard lock(state().mutex);
    return state().generation_counter;
  }

  json sync(json channels) { return commands->ok("discord_remote_sync", {{"channels", std::move(channels)}}); }
  // Opens the channel in the fake before syncing, so that the first poll finds it. The sync
  // carries a list with this one channel; calling it again with other users restarts the listener.
  json listen(const std::string& channel, std::vector<std::string> users = {kAlice}) {
    fake.open(channel);
    return sync(json::array({{{"channelId", channel}, {"allowedUserIds", users}}}));
  }
  // Gives null when no listener has the channel. Indexing that null by a key yields null too, so a
  // `nullptr` field alone does not show that a listener exists.
  json status(const std::string& channel) {
    for (const auto& s : commands->ok("discord_remote_status_all", json::object()))
      if (s["channelId"] == channel) return s;
    return nullptr;
  }
  // Waits until `channel` has been polled `n` times (the earlier polls' outcomes are then in).
  void wait_polls(const std::string& channel, std::size_t n) {
    // ASSERT_TRUE leaves this helper only, so the calling test goes on after a timeout. The count
    // is a running total: to wait for new polls, add to the current size, as in `before + 2`.
    ASSERT_TRUE(eventually([&] { return fake.polls(channel).size() >= n; })) << channel;
  }
  // Keeps the payload as emitted text, in order of emission, so comparisons also cover the order
  // of the keys.
  std::vector<std::string> relayed() {
    std::vector<std::string> out;
    for (const auto& e : commands->events.events())
      if (e.name == "discord://channel-message") out.push_back(e.text);
    return out;
  }
  // Counts POST requests over all channels, including those the fake answered with an error.
  std::size_t posts() {
    std::size_t n = 0;
    for (const auto& r : fake.requests()) n += r.method == "POST";
    return n;
  }

  FakeDiscord fake;  // first: it outlives the listeners
  std::mutex token_mutex;
  std::optional<std::string> token = kToken;
  // Declared last and so destroyed first, while the token and mutex its callback uses still exist.
  std::unique_ptr<CommandDispatcher> commands;
};

TEST_F(DiscordRelay, RepliesInChunksAndSendsPlainNotices) {
  // 10000 bytes split at 1900 make five full chunks (9500) and one of 500, hence six posts. The
  // padded message id " 900 " must reach Discord as "900".
  listen("111");
  EXPECT_EQ(commands->ok("discord_remote_reply",
                         {{"channelId", "111"}, {"messageId", " 900 "}, {"content", std::string(10000, 'a')}}),
            nullptr);
  const auto bodies = fake.posted("111");
  ASSERT_EQ(bodies.size(), 6u);
  // An empty `parse` list keeps mentions inside the text from notifying anyone; `replied_user`
  // still notifies the author being answered.
  const json mentions{{"parse", json::array()}, {"replied_user", true}};
  EXPECT_EQ(bodies[0], (json{{"content", std::string(1900, 'a')},
                             {"allowed_mentions", mentions},
                             {"message_reference",
                              {{"type", 0}, {"message_id", "900"}, {"channel_id", "111"}, {"fail_if_not_exists", false}}}}));
  for (std::size_t i = 1; i < 6; ++i)
    EXPECT_EQ(bodies[i], (json{{"content", std::string(i == 5 ? 500 : 1900, 'a')}, {"allowed_mentions", mentions}}))
        << "only the first chunk is a reply";

  // A notice is trimmed and carries neither a message reference nor `replied_user`. A blank reply
  // is still posted, with a fixed text in place of the content, whereas a blank send is refused,
  // as the next test checks.
  EXPECT_EQ(commands->ok("discord_remote_send", {{"channelId", "111"}, {"content", "  notice \n"}}), nullptr);
  EXPECT_EQ(commands->ok("discord_remote_reply", {{"channelId", "111"}, {"messageId", "901"}, {"content", " \n "}}),
            nullptr);
  const auto later = fake.posted("111");
  // Six reply chunks, one notice and one blank reply make eight posts. `repliedCount` is 3 because
  // it counts successful commands, not chunks.
  ASSERT_EQ(later.size(), 8u);
  EXPECT_EQ(later[6], (json{{"content", "notice"}, {"allowed_mentions", {{"parse", json::array()}}}}));
  EXPECT_EQ(later[7]["content"], "에이전트가 빈 응답을 반환했습니다.");
  EXPECT_EQ(status("111")["repliedCount"], 3);
  EXPECT_EQ(status("111")["lastError"], nullptr);
}

TEST_F(DiscordRelay, PostingErrorsAreNamedAndLeftInTheStatus) {
  listen("111");
  const auto reply = [](std::string channel, std::string message, std::string content = "hi") {
    return json{{"channelId", std::move(channel)}, {"messageId", std::move(message)}, {"content", std::move(content)}};
  };
  const auto send = [](std::string channel, std::string content = "hi") {
    return json{{"channelId", std::move(channel)}, {"content", std::move(content)}};
  };
  // Refused before anything is posted; the status is not touched.
  struct Refused {
    std::string command;
    json args;
    std::string error;
  };
  // Ids may have at most 32 digits, so 33 are refused. " 111 " passes the format check, which
  // ignores the spaces around it, but then finds no listener, since the lookup takes the text as
  // given.
  const std::vector<Refused> refused = {
      {"discord_remote_reply", reply("", "1"), "Invalid Discord channel or message ID"},
      {"discord_remote_reply", reply("111", "12a"), "Invalid Discord channel or message ID"},
      {"discord_remote_reply", reply(std::string(33, '1'), "1"), "Invalid Discord channel or message ID"},
      {"discord_remote_reply", reply("111", " "), "Invalid Discord channel or message ID"},
      {"discord_remote_send", send("111", " \n "), "Invalid Discord channel ID or empty content"},
      {"discord_remote_send", send("11a"), "Invalid Discord channel ID or empty content"},
      {"discord_remote_reply", reply(" 111 ", "1"), "Discord channel listener is not active for this channel"},
      {"discord_remote_send", send("222"), "Discord channel listener is not active for this channel"},
  };
  // The zero post count shows that the refusals come before any request, and the null error that
  // they leave the active listener's status alone.
  for (const auto& c : refused) EXPECT_EQ(commands->error(c.command, c.args), c.error) << c.args.dump();
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(status("111")["lastError"], nullptr);

  // Refused by Discord or by its confirmation; the text is also the listener's last error.
  struct Failed {
    std::string command;
    FakeDiscord::Page answer;
    std::string error;
  };
  const std::string dot = " \u00b7 ";
  // The 403 answers cover three shapes of body: an object with code and message, text that is not
  // JSON (nothing follows the status), and an object with neither field (a fixed phrase follows).
  // The 200 answers fail on another channel's id or on a message id that is not all digits.
  const std::vector<Failed> failed = {
      {"discord_remote_reply", json_page(403, R"({"code": 50001, "message": "Missing Access"})"),
       "Discord reply failed: HTTP 403" + dot + "code 50001" + dot + "Missing Access"},
      {"discord_remote_reply", {403, {{"Content-Type", "text/html"}}, "<html>Forbidden</html>", {}},
       "Discord reply failed: HTTP 403"},
      {"discord_remote_reply", json_page(403, "{}"), "Discord reply failed: HTTP 403" + dot + "unknown Discord error"},
      {"discord_remote_send", json_page(403, R"({"code": 50001, "message": "Missing Access"})"),
       "Discord activity send failed: HTTP 403" + dot + "code 50001" + dot + "Missing Access"},
      {"discord_remote_reply", json_page(200, R"({"id": "77", "channel_id": "999"})"),
       "Discord reply confirmation did not match the requested channel"},
      {"discord_remote_send", json_page(200, R"({"id": "77", "channel_id": "999"})"),
       "Discord activity confirmation did not match the requested channel"},
      {"discord_remote_reply", json_page(200, R"({"id": "7a", "channel_id": "111"})"),
       "Discord reply confirmation did not match the requested channel"},
  };
  for (const auto& c : failed) {
    // The page is copied into the handler, because the fake calls it later, when the post arrives.
    // One scripted answer serves one post, so each case queues its own.
    fake.script_post("111", [page = c.answer](const FakeDiscord::Request&) { return page; });
    const json args = c.command == "discord_remote_reply" ? reply("111", "5") : send("111");
    EXPECT_EQ(commands->error(c.command, args), c.error);
    EXPECT_EQ(status("111")["lastError"], c.error);
  }
  fake.script_post("111", [](const FakeDiscord::Request&) { return json_page(200, "<html>"); });
  const std::string unreadable = commands->error("discord_remote_send", send("111"));
  // Only the start is compared, since the JSON library's own wording follows it; `rfind(prefix, 0)
  // == 0` means "starts with".
  EXPECT_EQ(unreadable.rfind("Discord activity confirmation failed: Discord returned invalid JSON: ", 0), 0u)
      << unreadable;
  EXPECT_EQ(status("111")["repliedCount"], 0);

  // The token is looked up for the command itself, so removing it stops the next post even though
  // the listener was started with one. The unchanged post count shows that no request went out.
  set_token(std::nullopt);
  const std::size_t before = posts();
  EXPECT_EQ(commands->error("discord_remote_reply", reply("111", "5")), "Discord bot token is not stored");
  EXPECT_EQ(posts(), before);
}

TEST_F(DiscordRelay, AFailedSecondChunkLeavesTheFirstPosted) {
  listen("111");
  // Two answers are scripted for three chunks. The 3900 bytes split into 1900 `x`, then 1000 `y`
  // with 900 `z`, then the last 100 `z`; the 500 meets the second chunk and the third is not sent.
  fake.script_post("111", [](const FakeDiscord::Request&) { return json_page(200, R"({"id":"1","channel_id":"111"})"); });
  fake.script_post("111", [](const FakeDiscord::Request&) { return json_page(500, R"({"message":"boom"})"); });
  const std::string text = std::string(1900, 'x') + std::string(1000, 'y') + std::string(1000, 'z');
  EXPECT_EQ(commands->error("discord_remote_reply", {{"channelId", "111"}, {"messageId", "5"}, {"content", text}}),
            "Discord reply failed: HTTP 500 \u00b7 boom");
  EXPECT_EQ(posts(), 2u) << "the first error ends the posting";
  EXPECT_EQ(status("111")["lastError"], "Discord reply failed: HTTP 500 \u00b7 boom");
  // A reply that stops halfway does not count as a reply, although its first chunk stays in the
  // channel.
  EXPECT_EQ(status("111")["repliedCount"], 0);
}

// Holds a post open while the listener is replaced, then lets it finish. A late 200 must not raise
// the new listener's count, and a late 500 must not set its error.
TEST_F(DiscordRelay, AListenerReplacedDuringAPostKeepsItsFreshStatus) {
  for (const unsigned answer : {200u, 500u}) {
    listen("111", {kAlice});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> arrived;
    // The handler signals that the post has arrived and then blocks. `released` is captured by
    // value, so it holds its own share of the future; `arrived` is captured by reference and has
    // to outlive the call, which the join below ensures.
    fake.script_post("111", [&, released, answer](const FakeDiscord::Request&) {
      arrived.set_value();
      released.wait();
      return json_page(answer, answer == 200 ? R"({"id":"1","channel_id":"111"})" : R"({"message":"late"})");
    });
    std::thread poster([&] {
      commands->call("discord_remote_send", {{"channelId", "111"}, {"content", "done"}});
    });
    // Without this wait the listener could be replaced before the command had found the old one,
    // and the late outcome would not be put to the test.
    arrived.get_future().wait();
    listen("111", {kBob});  // another start of the listener
    release.set_value();
    // After the join the command has finished with its outcome, so the status checks cannot run
    // too early.
    poster.join();
    EXPECT_EQ(status("111")["repliedCount"], 0) << answer;
    EXPECT_EQ(status("111")["lastError"], nullptr) << answer;
    sync(json::array());
  }
}

TEST_F(DiscordRelay, ListenersPrimeThenRelayOnlyAllowedAuthors) {
  // Added before the listener starts, so the first poll finds it. It sets the starting point and
  // is not relayed.
  const std::string old = fake.add("111", author(kAlice), "before the listener");
  listen("111", {kAlice});
  wait_polls("111", 2);
  const auto polls = fake.polls("111");
  // The first poll asks for the newest message alone; the following ones ask for up to 50 messages
  // after that id.
  EXPECT_EQ(polls[0], "?limit=1");
  EXPECT_EQ(polls[1], "?after=" + old + "&limit=50");

  // Three messages to be skipped: one from a bot that has an allowed id, one of whitespace only,
  // and one from an author who is not on the list.
  const std::string bot = fake.add("111", author(kAlice, "Bot", true), "from a bot");
  const std::string blank = fake.add("111", author(kAlice), " \n\t");
  const std::string stranger = fake.add("111", author(kBob), "not allowed");
  const std::string first = fake.add("111", author(kAlice, "Alice A."), "  first  ");
  const std::string second = fake.add("111", author(kAlice, nullptr), "second");
  // The display name is null in "second" and missing here; both must fall back to the username.
  json no_display = author(kAlice);
  no_display.erase("global_name");
  const std::string third = fake.add("111", no_display, "third");
  // `third` is the newest message, so once it is the last id, the ones before it have been handled
  // as well.
  ASSERT_TRUE(eventually([&] { return status("111")["lastMessageId"] == third; }));

  // Builds the exact event text. The comparison is by string, so the key order (messageId,
  // channelId, authorId, authorName, content) is part of what is checked.
  const auto message = [](const std::string& id, const std::string& name, const std::string& content) {
    return R"({"messageId":")" + id + R"(","channelId":"111","authorId":"42","authorName":")" + name +
           R"(","content":")" + content + R"("})";
  };
  EXPECT_EQ(relayed(), (std::vector<std::string>{message(first, "Alice A.", "first"), message(second, "user42", "second"),
                                                 message(third, "user42", "third")}));
  EXPECT_EQ(status("111")["receivedCount"], 3);
  // Events of other kinds come in between, so the loop notes whether both fetch states occurred
  // and does not check their order.
  bool fetching = false, fetched = false;
  for (const auto& e : commands->events.events()) {
    fetching |= e.name == "discord://fetch-state" && e.text == R"({"channelId":"111","fetching":true})";
    fetched |= e.name == "discord://fetch-state" && e.text == R"({"channelId":"111","fetching":false})";
  }
  EXPECT_TRUE(fetching && fetched);
  (void)bot, (void)blank, (void)stranger;
}

TEST_F(DiscordRelay, UnrelayedMessagesClearErrorsAndPostErrorsSurviveEmptyPolls) {
  listen("111");
  wait_polls("111", 2);  // an empty channel: primed, still asking "?limit=1"
  fake.script_post("111", [](const FakeDiscord::Request&) { return json_page(403, R"({"code":50013})"); });
  const std::string error = commands->error("discord_remote_send", {{"channelId", "111"}, {"content", "x"}});
  // The size is read after the error was set. Poll `seen + 1` therefore starts later than the
  // error, and its outcome is in once poll `seen + 2` arrives.
  const std::size_t seen = fake.polls("111").size();
  wait_polls("111", seen + 2);
  EXPECT_EQ(status("111")["lastError"], error) << "an empty poll clears only poll errors";

  // A bot's message is not relayed or counted, but it moves the last message id on and clears the
  // post error that the empty polls left standing.
  const std::string from_bot = fake.add("111", author(kAlice, nullptr, true), "beep");
  ASSERT_TRUE(eventually([&] { return status("111")["lastMessageId"] == from_bot; }));
  EXPECT_EQ(status("111")["lastError"], nullptr);
  EXPECT_EQ(status("111")["receivedCount"], 0);
  EXPECT_TRUE(relayed().empty());
}

TEST_F(DiscordRelay, APollFailureIsClearedByTheNextSuccessfulPoll) {
  struct Case {
    FakeDiscord::Page failure;
    std::string error;
  };
  // The last case is valid JSON of the wrong shape: its message has an id but no `content`. It is
  // reported with the same prefix as a body that does not parse.
  const std::vector<Case> cases = {
      {json_page(500, R"({"code": 0, "message": "oops"})"), "Discord poll failed: HTTP 500 \u00b7 code 0 \u00b7 oops"},
      {json_page(200, "<html>"), "Discord returned invalid JSON: "},
      {json_page(200, R"([{"id": "1"}])"), "Discord returned invalid JSON: "},
  };
  for (const auto& c : cases) {
    // Each round ends with an empty sync, but the thread stops a little later. Until it has, it
    // could still poll and use up an answer meant for the next listener.
    ASSERT_TRUE(eventually([&] { return threads() == 0; })) << "no earlier thread takes the scripted answers";
    fake.open("111");
    fake.script_get("111", c.failure);
    FakeDiscord::Page slow = json_page(200, "[]");
    slow.delay = 400ms;  // the failure stays visible while this one is on its way
    fake.script_get("111", slow);
    // Polls of earlier rounds stay in the list, so this round's first poll is at index `before`
    // and its second at `before + 1`.
    const std::size_t before = fake.polls("111").size();
    listen("111");
    // The second request arriving means that the first one's failure is already in the status. Its
    // delayed answer leaves time to read the error before success clears it.
    wait_polls("111", before + 2);
    const json seen = status("111")["lastError"];
    ASSERT_TRUE(seen.is_string()) << c.error;
    EXPECT_EQ(seen.get<std::string>().substr(0, c.error.size()), c.error);
    EXPECT_EQ(fake.polls("111")[before + 1], "?limit=1") << "a failed poll does not prime";
    EXPECT_TRUE(eventually([&] { return status("111")["lastError"].is_null(); })) << c.error;
    sync(json::array());
  }
}

TEST_F(DiscordRelay, SyncMergesKeepsRestartsAndRemoves) {
  fake.open("111");
  // The two entries for 111 merge into one listener with users 42 and 43; "x1" and the empty id
  // are dropped. A channel id of 33 digits or with a letter is skipped, and 333 is skipped because
  // no valid user is left, so one listener remains.
  const json listed = json::array({
      {{"channelId", " 111 "}, {"allowedUserIds", {kAlice}}},
      {{"channelId", "111"}, {"allowedUserIds", {" " + kBob + " ", "x1", ""}}},
      {{"channelId", std::string(33, '1')}, {"allowedUserIds", {kAlice}}},
      {{"channelId", "12a"}, {"allowedUserIds", {kAlice}}},
      {{"channelId", "333"}, {"allowedUserIds", {"bad"}}},
  });
  const json answer = sync(listed);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0], (json{{"running", true}, {"channelId", "111"}, {"lastError", nullptr}, {"lastMessageId", nullptr},
                             {"receivedCount", 0}, {"repliedCount", 0}}));
  // Compared as text to fix the order of the keys, which a comparison of `json` values does not
  // look at.
  EXPECT_EQ(commands->streamed("discord_remote_status_all", json::object()),
            R"([{"running":true,"channelId":"111","lastError":null,"lastMessageId":null,"receivedCount":0,"repliedCount":0}])");
  {
    std::lock_guard lock(state().mutex);
    EXPECT_EQ(state().listeners.at("111").allowed_user_ids, (std::set<std::string>{kAlice, kBob}));
  }
  EXPECT_EQ(generations(), 1u);
  // Raises `repliedCount` to 1, so the next sync can show that the counters survive when the list
  // has not changed.
  EXPECT_EQ(commands->ok("discord_remote_send", {{"channelId", "111"}, {"content", "x"}}), nullptr);

  // The same list again: the listener goes on untouched.
  EXPECT_EQ(sync(listed)[0]["repliedCount"], 1);
  EXPECT_EQ(generations(), 1u);
  EXPECT_EQ(threads(), 1u);

  // Other users: a new start, counters at zero, the channel's newest message not relayed.
  const std::string newest = fake.add("111", author(kAlice), "already there");
  // The users change from {42, 43} to {42}, which is enough to restart the listener although the
  // channel is the same.
  EXPECT_EQ(listen("111", {kAlice})[0]["repliedCount"], 0);
  EXPECT_EQ(generations(), 2u);
  ASSERT_TRUE(eventually([&] { return threads() == 1; })) << "the replaced thread ends by itself";
  const std::size_t before = fake.polls("111").size();
  wait_polls("111", before + 2);
  EXPECT_TRUE(relayed().empty());
  // The starting point is not reported: `lastMessageId` stays null until a later message has been
  // handled.
  EXPECT_EQ(status("111")["lastMessageId"], nullptr);

  // A wrongly typed entry refuses the whole call and changes nothing.
  const std::string refused =
      commands->error("discord_remote_sync", {{"channels", json::array({{{"channelId", "111"}}})}});
  // The entry names a channel but gives no list of users. The generation stays at 2, so the
  // listener already running was not replaced.
  EXPECT_EQ(refused.rfind("invalid args `channels` for command `discord_remote_sync`", 0), 0u) << refused;
  EXPECT_EQ(generations(), 2u);

  // No token: every listener goes; an empty list as well.
  set_token(std::nullopt);
  // The list is the same as the one now running, yet without a token the answer is an empty array
  // and the threads end.
  EXPECT_EQ(listen("111"), json::array());
  ASSERT_TRUE(eventually([&] { return threads() == 0; }));
  set_token(kToken);
  listen("111");
  EXPECT_EQ(sync(json::array()), json::array());
  EXPECT_EQ(commands->ok("discord_remote_status_all", json::object()), json::array());
  (void)newest;
}

// A window side that cannot take some messages.
class PickySink final : public orvane::EventSink {
 public:
  // Both other forms pass through emit_ordered, so the filter and the refusal apply whichever one
  // the listener calls.
  void emit(std::string_view name, const json& payload) override { emit_ordered(name, payload); }
  void emit_to(std::string_view, std::string_view name, const json& payload) override { emit(name, payload); }
  void emit_ordered(std::string_view name, const nlohmann::ordered_json& payload) override {
    if (name != "discord://channel-message") return;
    // Thrown before the lock and the push, so a refused message does not appear in taken(). The
    // exception's text is what the listener's last error must quote.
    if (payload["content"] == "refused") throw std::runtime_error("the window is gone");
    std::lock_guard lock(mutex);
    contents.push_back(payload["content"]);
  }
  // Returns a copy made under the lock, because the listener thread may add to the list while the
  // test reads it.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return contents;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> contents;
};

TEST(DiscordListener, OrdersByIdAsA128BitNumberAndNotesUndeliveredMessages) {
  FakeDiscord fake;
  PickySink sink;
  auto state = std::make_shared<DiscordRemoteState>();
  Settings settings;
  settings.api_base = fake.api_base();
  settings.poll_wait = 40ms;
  settings.poll_step = 2ms;
  settings.token = [] { return std::optional<std::string>(kToken); };
  const auto message = [](const std::string& id, const std::string& content) {
    return json{{"id", id}, {"content", content}, {"author", author(kAlice)}};
  };
  fake.script_get("555", json_page(200, "[]"));  // primes on an empty channel
  // Sent out of order. Both 20- and 21-digit ids here exceed 64 bits, and comparing them as text
  // would put "1000..." before "9999...". The expected order also places "x1", which is not a
  // number, before the numeric ids.
  fake.script_get("555", json_page(200, json::array({message("100000000000000000000", "third"),
                                                     message("x1", "first"),
                                                     message("99999999999999999999", "second"),
                                                     message("200000000000000000000", "refused")})
                                            .dump()));
  orvane::discord_remote::sync(state, sink, settings, {{"555", {kAlice}}});
  const auto status = [&] { return orvane::discord_remote::collect_statuses(*state).at(0); };
  ASSERT_TRUE(eventually([&] { return status().last_message_id == "200000000000000000000"; }));
  EXPECT_EQ(sink.taken(), (std::vector<std::string>{"first", "second", "third"}));
  // Four messages came in, but the one the sink refused is not counted.
  EXPECT_EQ(status().received_count, 3u);
  EXPECT_EQ(status().last_error, "Could not deliver Discord message: the window is gone");
  // Poll 1 primes, poll 2 brings the messages, and poll 3 is the first to use the new cursor. Its
  // outcome is in once poll 4 arrives, which the error check below relies on.
  ASSERT_TRUE(eventually([&] { return fake.polls("555").size() >= 4; }));
  EXPECT_EQ(fake.polls("555")[2], "?after=200000000000000000000&limit=50") << "the cursor is past every message";
  EXPECT_EQ(status().last_error, "Could not deliver Discord message: the window is gone")
      << "the message is not tried again, and an empty poll keeps the error";

  // The listener threads use `sink` and `fake`, which are locals, so they must have ended before
  // this scope does.
  orvane::discord_remote::sync(state, sink, settings, {});
  EXPECT_TRUE(orvane::discord_remote::wait_for_listener_threads(*state, 10s));
}

}  // namespace
