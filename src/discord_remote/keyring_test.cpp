// The relay with the real keyring: the token the user stored is the one Discord receives.
#include <gtest/gtest.h>

#include <string>

#include "credentials/commands.hpp"
#include "credentials/test_keyring.hpp"
#include "discord_remote/commands.hpp"
#include "discord_remote/fake_discord.hpp"
#include "testing/command_dispatcher.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using orvane::discord_remote::testing::eventually;
using orvane::discord_remote::testing::FakeDiscord;

// The keyring is shared by the suite, since a process can use only one private bus with a keyring,
// while each test gets a fresh `FakeDiscord`.
class DiscordRelayWithKeyring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyring.start(); }
  static void TearDownTestSuite() { keyring.stop(); }

  inline static orvane::credentials::testing::SuiteKeyring keyring;
  FakeDiscord fake;
};

TEST_F(DiscordRelayWithKeyring, TheStoredTokenIsTheOneDiscordReceives) {
  if (const auto why = keyring.missing()) GTEST_SKIP() << *why;
  orvane::discord_remote::Settings settings;  // the token from the keyring
  settings.api_base = fake.api_base();
  settings.poll_wait = 40ms;
  settings.poll_step = 2ms;
  orvane::testing_support::CommandDispatcher commands(
      {orvane::register_credential_commands,
       [settings](orvane::Dispatcher& d) { orvane::register_discord_remote_commands(d, settings); }});

  // Stored with a "Bot " prefix and a line break, though the header check below expects one prefix
  // and no break: the token has to be normalised on its way through the keyring.
  const std::string token(59, 'T');
  EXPECT_EQ(commands.ok("discord_bot_token_set", {{"token", "Bot " + token + "\n"}}), nullptr);
  // Opened before synchronising, so that the listener's first poll already finds the path
  // answered.
  fake.open("111");
  const json channels = json::array({{{"channelId", "111"}, {"allowedUserIds", {"42"}}}});
  ASSERT_EQ(commands.ok("discord_remote_sync", {{"channels", channels}}).size(), 1u);
  EXPECT_EQ(commands.ok("discord_remote_send", {{"channelId", "111"}, {"content", "hello"}}), nullptr);
  // Polling happens on the listener's thread, so the GET may come later than the send. Waiting for
  // it makes the loop below check both kinds of request.
  ASSERT_TRUE(eventually([&] { return !fake.polls("111").empty(); }));
  for (const auto& r : fake.requests()) EXPECT_EQ(r.headers.at("authorization"), "Bot " + token) << r.method;

  // Deleting the token and synchronising stops every listener.
  EXPECT_EQ(commands.ok("discord_bot_token_delete", json::object()), nullptr);
  EXPECT_EQ(commands.ok("discord_remote_sync", {{"channels", channels}}), json::array());
  // Removing an entry only tells its thread to end. The wait lets it finish before the objects it
  // uses are destroyed.
  EXPECT_TRUE(orvane::discord_remote::wait_for_listener_threads(
      commands.states.get<orvane::DiscordRemoteState>(), 10s));
}

}  // namespace
