/*
 * Runs the credential, bot token and SSH password commands through a dispatcher and checks both
 * their answers and what they leave in a real keyring. The fixture's tests share one private
 * keyring, which is emptied of our items before each test. Results are read back through the
 * commands and the back end's getters, through libsecret's search in items_with, and through the
 * secret-tool program, whose text output is parsed by listed. The last test does without the
 * fixture and runs the commands in child processes whose sessions have no keyring.
 */
#include "credentials/commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "credentials/bot_token.hpp"
#include "credentials/secret_store.hpp"
#include "credentials/ssh_secrets.hpp"
#include "credentials/test_keyring.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

using namespace orvane;
using nlohmann::json;
using orvane::credentials::bot_token_get;
using orvane::credentials::testing::PrivateKeyring;
using orvane::credentials::testing::SuiteKeyring;
using orvane::testing_support::CommandDispatcher;
using Attributes = std::map<std::string, std::string>;

namespace {

const std::string kProduct = ORVANE_PRODUCT_NAME;
const std::string kRootA = "/home/ada/Notes";
// The blank and the Korean letters check that a root reaches the keyring and comes back as the
// same UTF-8 text.
const std::string kRootB = "/home/ada/작업 노트";
// A token of Discord's shape, 59 characters.
const std::string kToken = "MTIzNDU2Nzg5MDEyMzQ1Njc4.GaBcDe.0123456789abcdefghijABCDEFGHIJ_-xyz";

json name(const std::string& root, const std::string& kind, std::optional<std::string> id = std::nullopt) {
  json args{{"root", root}, {"kind", kind}};
  // Without an id the key is left out altogether, because the commands refuse an id for any kind
  // but "provider".
  if (id) args["id"] = *id;
  return args;
}

// args is taken by value, so a test can add a value to names[i] for the set call and use the
// unchanged names[i] for the get that follows.
json with_value(json args, const std::string& value) {
  args["value"] = value;
  return args;
}

// An item as a keyring client other than ours sees it.
struct SeenItem {
  std::string label;
  std::string secret;
};

// Every item holding all of `attributes` (any schema), as libsecret's search finds them.
std::vector<SeenItem> items_with(const Attributes& attributes) {
  // The table has no destroy functions and only borrows the map's strings, so it must be released
  // while attributes is still alive. The const_casts serve GLib's signature; nothing writes
  // through them.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  for (const auto& [k, v] : attributes)
    g_hash_table_insert(table, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  GError* error = nullptr;
  // Without SECRET_SEARCH_ALL the search would stop at the first match and the tests that count
  // items could not see a duplicate. Without SECRET_SEARCH_LOAD_SECRETS the items would come
  // without their secrets.
  const auto flags =
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  GList* found = secret_service_search_sync(nullptr, nullptr, table, flags, nullptr, &error);
  g_hash_table_unref(table);
  std::vector<SeenItem> out;
  if (error) {
    // The test is marked as failed here, so a check that expects no items cannot pass merely
    // because the search broke and an empty list came back.
    ADD_FAILURE() << "search failed: " << error->message;
    g_error_free(error);
    return out;
  }
  for (GList* l = found; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    gchar* label = secret_item_get_label(item);
    SecretValue* value = secret_item_get_secret(item);
    // Label and secret are copied into strings before the lines below release them. An item whose
    // secret was not loaded shows up with an empty one.
    out.push_back({label, value ? secret_value_get_text(value) : ""});
    g_free(label);
    if (value) secret_value_unref(value);
  }
  // The search hands over the list together with a reference to each item, so both are released.
  g_list_free_full(found, g_object_unref);
  return out;
}

// libsecret stores the schema's name as an attribute of the item, so this one pair matches our
// items of every kind, whatever their other attributes are.
const Attributes kOurs = {{"xdg:schema", credentials::kSchemaName}};

// What `secret-tool` printed on its standard output, and whether it succeeded.
struct ToolRun {
  bool ok = false;
  std::string out;
};

ToolRun secret_tool(const std::string& command, const Attributes& attributes, std::vector<std::string> options = {}) {
  std::vector<std::string> words = {"secret-tool", command};
  // Options such as "--all" have to stand between the command and the attribute pairs, as in
  // "secret-tool search --all service orvane-ssh".
  words.insert(words.end(), options.begin(), options.end());
  for (const auto& [k, v] : attributes) words.insert(words.end(), {k, v});
  // argv points into the strings of words, so it is filled only once words is complete; adding a
  // word later could move the strings and leave dangling pointers. The closing null is how
  // g_spawn_sync finds the end.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                nullptr, &out, nullptr, &status, &error);
  // Only a program that could not be started fails the test here. One that ran and exited with an
  // error is reported through ok, because a lookup of a deleted item is expected to end that way.
  if (!ran) {
    ADD_FAILURE() << "secret-tool: " << error->message;
    g_error_free(error);
    return {};
  }
  ToolRun run{g_spawn_check_wait_status(status, nullptr) == TRUE, out ? out : ""};
  g_free(out);
  return run;
}

// The items `secret-tool search --all` lists: one "key = value" map per "[path]" block.
std::vector<std::map<std::string, std::string>> listed(const std::string& out) {
  std::vector<std::map<std::string, std::string>> items;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) {
      // A line in brackets opens a new item, and the pairs after it belong to that item. Pairs
      // before the first bracket have no item to go to and are skipped.
      items.emplace_back();
    } else if (const auto eq = line.find(" = "); eq != std::string::npos && !items.empty()) {
      // The split is at the first " = ", so a value may contain the separator: "label = a = b"
      // gives the key "label" and the value "a = b".
      items.back()[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  return items;
}

// The credential commands against a private, unlocked keyring (test_keyring.hpp), one for the
// whole process; every test starts with none of our items in it.
class CredentialCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyring.start(); }
  static void TearDownTestSuite() { keyring.stop(); }

  void SetUp() override {
    // Skipping in SetUp also keeps the test's body from running, so a machine without the needed
    // programs reports a skip and not a row of failures.
    if (const auto why = keyring.missing()) GTEST_SKIP() << *why;
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("xdg:schema"), const_cast<char*>(credentials::kSchemaName));
    // This removes everything with our schema's name in one call. Its result is ignored because
    // the assertion below notices whatever is left over.
    secret_service_clear_sync(nullptr, nullptr, table, nullptr, nullptr);
    g_hash_table_unref(table);
    ASSERT_TRUE(items_with(kOurs).empty());
  }

  json ok(std::string_view command, json args = json::object()) { return commands.ok(command, std::move(args)); }
  std::string error(std::string_view command, json args = json::object()) {
    return commands.error(command, std::move(args));
  }

  // Static, since the suite's set-up and tear-down are static and the keyring has to outlive the
  // single tests. The dispatcher below is an ordinary member, so each test gets a new one.
  inline static SuiteKeyring keyring;
  CommandDispatcher commands{register_credential_commands};
};

TEST_F(CredentialCommandsTest, EachCredentialIsAnItemOfItsOwnReplacedInPlaceAndDeleted) {
  // Each name differs from the others in root, kind or id, and the id "default" appears under both
  // roots. An item name that dropped one of these parts would make two entries collide.
  const json names[] = {
      name(kRootA, "provider", "default"),
      name(kRootA, "provider", "7f9c1e2a-5b6d-4c3e-9f00-1a2b3c4d5e6f"),
      name(kRootB, "provider", "default"),
      name(kRootA, "transcription"),
      name(kRootB, "transcription"),
      name(kRootA, "webhook"),
      name(kRootB, "webhook"),
  };
  const std::size_t n = std::size(names);
  // Gives each name its own text per round, for example "first-secret-2", so a wrong answer shows
  // which name and which round it came from.
  const auto value = [](const char* round, std::size_t i) {
    return std::string(round) + "-secret-" + std::to_string(i);
  };

  for (const auto& args : names) EXPECT_EQ(ok("credential_get", args), nullptr) << args;
  // All names are written before any is read. If two of them shared an item, the later write would
  // replace the earlier value and the next loop would see it.
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ok("credential_set", with_value(names[i], value("first", i))), nullptr);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ok("credential_get", names[i]), value("first", i)) << names[i];
  for (std::size_t i = 0; i < n; ++i) ok("credential_set", with_value(names[i], value("second", i)));
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ok("credential_get", names[i]), value("second", i)) << names[i];
  EXPECT_EQ(items_with(kOurs).size(), n) << "a second set must replace the item, not add one";

  EXPECT_EQ(ok("credential_delete", names[0]), nullptr);
  EXPECT_EQ(ok("credential_get", names[0]), nullptr);
  EXPECT_EQ(ok("credential_delete", names[0]), nullptr) << "deleting a missing item is not an error";
  EXPECT_EQ(ok("credential_set", with_value(names[1], "")), nullptr);
  EXPECT_EQ(ok("credential_get", names[1]), nullptr) << "an empty value deletes the item";
  // Names 0 and 1 were deleted above, one by command and one by an empty value. The other five
  // must still hold their second values.
  for (std::size_t i = 2; i < n; ++i) EXPECT_EQ(ok("credential_get", names[i]), value("second", i)) << names[i];
  EXPECT_EQ(items_with(kOurs).size(), n - 2);
}

TEST_F(CredentialCommandsTest, ArgumentsThatNameNoItemAreRefusedAndTouchNothing) {
  // Builds the whole expected message, so the cases check which argument is blamed as well as the
  // reason.
  const auto refused = [](const char* command, const char* key, const std::string& reason) {
    return std::string("invalid args `") + key + "` for command `" + command + "`: " + reason;
  };
  struct Case {
    const char* command;
    json args;
    std::string message;
  };
  // The root with a NUL needs its explicit length of 4, or the string would end at "/a".
  // "Provider" shows that kinds are compared with their case. The last case has a valid name, so
  // the error comes from reading the missing value.
  const Case cases[] = {
      {"credential_set", with_value(name("", "webhook"), "x"), refused("credential_set", "root", "must not be empty")},
      {"credential_get", name(std::string("/a\0b", 4), "webhook"),
       refused("credential_get", "root", "must not contain NUL")},
      {"credential_get", name(kRootA, "Provider", "default"),
       refused("credential_get", "kind", "expected \"provider\", \"transcription\", \"webhook\" or \"share\", got \"Provider\"")},
      {"credential_set", with_value(name(kRootA, "provider"), "x"),
       refused("credential_set", "id", "a provider key needs the AI profile's id")},
      {"credential_set", with_value(name(kRootA, "provider", ""), "x"),
       refused("credential_set", "id", "must not be empty")},
      {"credential_delete", name(kRootA, "webhook", "default"),
       refused("credential_delete", "id", "only a provider key belongs to an AI profile")},
      {"credential_set", name(kRootA, "transcription"),
       refused("credential_set", "value", "command credential_set missing required key value")},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.message) << c.command << " " << c.args;
  // Several refused calls were sets, so an empty keyring shows that their arguments were checked
  // before anything was stored.
  EXPECT_TRUE(items_with(kOurs).empty());
}

TEST_F(CredentialCommandsTest, OtherKeyringClientsFindEachItemByItsAttributesUnderALabelWithoutTheSecret) {
  if (!PrivateKeyring::installed("secret-tool"))
    GTEST_SKIP() << "secret-tool is not installed (Debian package libsecret-tools)";
  struct Case {
    const char* command;
    json args;
    std::string secret;
    Attributes attributes;
    std::string label;
  };
  // The attributes are written out by hand instead of being taken from the code under test.
  // Changing them there would leave items already in users' keyrings unfound, and this table makes
  // such a change fail.
  const Case cases[] = {
      {"credential_set",
       with_value(name(kRootA, "provider", "default"), "sk-or-v1-0123456789"),
       "sk-or-v1-0123456789",
       {{"service", "orvane-ai"}, {"account", "provider-key"}, {"root", kRootA}, {"profile", "default"}},
       kProduct + " API key of AI profile \"default\" for workspace " + kRootA},
      {"credential_set",
       with_value(name(kRootB, "transcription"), "sk-or-v1-transcribe"),
       "sk-or-v1-transcribe",
       {{"service", "orvane-ai"}, {"account", "transcription-key"}, {"root", kRootB}},
       kProduct + " transcription API key for workspace " + kRootB},
      {"credential_set",
       with_value(name(kRootA, "webhook"), "https://discord.com/api/webhooks/1/abc"),
       "https://discord.com/api/webhooks/1/abc",
       {{"service", "orvane-discord"}, {"account", "webhook-url"}, {"root", kRootA}},
       kProduct + " Discord webhook address for workspace " + kRootA},
      {"credential_set",
       with_value(name("http://127.0.0.1:8787", "share"), "share-token-1"),
       "share-token-1",
       {{"service", "orvane-share"}, {"account", "access-token"}, {"root", "http://127.0.0.1:8787"}},
       kProduct + " share server token for http://127.0.0.1:8787"},
      {"discord_bot_token_set",
       json{{"token", kToken}},
       kToken,
       {{"service", "orvane-discord"}, {"account", "bot-token"}},
       kProduct + " Discord bot token"},
      {"ssh_secret_set",
       json{{"id", "7f9c1e2a-5b6d-4c3e-9f00-1a2b3c4d5e6f"}, {"password", "pässwörd 'quoted' $HOME"}},
       "pässwörd 'quoted' $HOME",
       {{"service", "orvane-ssh"}, {"account", "7f9c1e2a-5b6d-4c3e-9f00-1a2b3c4d5e6f"}},
       kProduct + " SSH password of profile 7f9c1e2a-5b6d-4c3e-9f00-1a2b3c4d5e6f"},
  };
  // Items from earlier cases stay in the keyring, so the search must pick exactly one among them
  // by its attributes alone.
  for (const auto& c : cases) {
    ok(c.command, c.args);
    const ToolRun lookup = secret_tool("lookup", c.attributes);
    EXPECT_TRUE(lookup.ok) << c.label;
    // Compared exactly: a newline or a changed byte in the stored text would fail, which matters
    // for the SSH password with its quotes, dollar sign and umlauts.
    EXPECT_EQ(lookup.out, c.secret);
    const auto items = listed(secret_tool("search", c.attributes, {"--all"}).out);
    ASSERT_EQ(items.size(), 1u) << c.label;
    EXPECT_EQ(items[0].at("label"), c.label);
    EXPECT_EQ(items[0].at("schema"), credentials::kSchemaName);
    EXPECT_EQ(items[0].at("label").find(c.secret), std::string::npos);
  }
}

TEST_F(CredentialCommandsTest, TheBotTokenIsStoredCleanedAndNeverAnsweredBack) {
  const Attributes token_item = {{"service", "orvane-discord"}, {"account", "bot-token"}};
  EXPECT_EQ(ok("discord_bot_token_has"), false);
  EXPECT_EQ(ok("discord_bot_token_delete"), nullptr) << "deleting a missing token is not an error";
  EXPECT_EQ(bot_token_get(), std::nullopt);

  struct Case {
    std::string pasted;
    std::optional<std::string> stored;  // none: refused
  };
  const Case cases[] = {
      {"Bot " + kToken + "\r\n", kToken},   {"bot " + kToken, std::nullopt},
      {std::string(19, 'x'), std::nullopt}, {"\u00A0 " + std::string(20, 'y') + "\u3000", std::string(20, 'y')},
      {"Bot   " + kToken, kToken},
  };
  // Carries the stored token from one case to the next. After the first case it is kToken, the two
  // refusals leave it so, the fourth case makes it twenty times "y", and the last one kToken
  // again. The first case has to be an accepted one, since expected is dereferenced below.
  std::optional<std::string> expected;
  for (const auto& c : cases) {
    const Answer answer = commands.call("discord_bot_token_set", json{{"token", c.pasted}});
    if (c.stored) {
      EXPECT_TRUE(answer.ok) << c.pasted;
      EXPECT_EQ(answer.value, nullptr) << "the token is never answered back";
      expected = c.stored;
    } else {
      // A successful set answers null, so comparing with the message is enough to show the
      // refusal.
      EXPECT_EQ(answer.value, "Invalid Discord bot token") << c.pasted;
    }
    EXPECT_EQ(bot_token_get(), expected) << c.pasted << ": a refused token leaves the stored one as it was";
    const auto items = items_with(token_item);
    // The count stays at one through accepted and refused cases alike: a new token replaces the
    // old item, and a refused one neither adds nor removes any.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].secret, *expected);
    EXPECT_EQ(ok("discord_bot_token_has"), true);
  }

  EXPECT_EQ(ok("discord_bot_token_delete"), nullptr);
  EXPECT_EQ(ok("discord_bot_token_has"), false);
  EXPECT_EQ(bot_token_get(), std::nullopt);
  EXPECT_TRUE(items_with(kOurs).empty());
}

TEST_F(CredentialCommandsTest, SshPasswordsAreOneItemPerProfileThatOnlyTheBackEndReads) {
  // The second id has a blank and Korean letters, and its item also serves as the neighbour that
  // must survive when the first is deleted.
  const json a{{"id", "profile-a"}}, b{{"id", "서버 b"}};
  EXPECT_EQ(ok("ssh_secret_has", a), false);
  EXPECT_EQ(ok("ssh_secret_delete", a), nullptr) << "deleting a missing item is not an error";
  EXPECT_EQ(ok("ssh_secret_set", {{"id", "profile-a"}, {"password", "first"}}), nullptr);
  EXPECT_EQ(ok("ssh_secret_set", {{"id", "profile-a"}, {"password", "second"}}), nullptr);
  EXPECT_EQ(ok("ssh_secret_set", {{"id", "서버 b"}, {"password", ""}}), nullptr) << "an empty password is kept";
  EXPECT_EQ(ok("ssh_secret_has", a), true);
  EXPECT_EQ(ok("ssh_secret_has", b), true);
  EXPECT_EQ(credentials::keychain_get("profile-a"), "second");
  // An empty password is a stored value and differs from nullopt, which stands for no item. This
  // is unlike credential_set, where an empty value deletes.
  EXPECT_EQ(credentials::keychain_get("서버 b"), "");
  EXPECT_EQ(items_with({{"service", "orvane-ssh"}, {"account", "profile-a"}}).size(), 1u) << "set replaces";
  if (PrivateKeyring::installed("secret-tool")) {
    EXPECT_EQ(secret_tool("lookup", {{"service", "orvane-ssh"}, {"account", "profile-a"}}).out, "second");
  }

  EXPECT_EQ(ok("ssh_secret_delete", a), nullptr);
  EXPECT_EQ(ok("ssh_secret_has", a), false);
  EXPECT_EQ(credentials::keychain_get("profile-a"), std::nullopt);
  EXPECT_EQ(ok("ssh_secret_has", b), true) << "another profile's password stays";
  if (PrivateKeyring::installed("secret-tool")) {
    // With no matching item secret-tool exits with an error, which secret_tool reports as ok being
    // false.
    EXPECT_FALSE(secret_tool("lookup", {{"service", "orvane-ssh"}, {"account", "profile-a"}}).ok);
  }

  // An id the keyring cannot name: refused by set, and no password for has and the lookup.
  EXPECT_THAT(error("ssh_secret_set", {{"id", ""}, {"password", "x"}}), ::testing::HasSubstr("account"));
  EXPECT_EQ(ok("ssh_secret_has", {{"id", ""}}), false);
  EXPECT_EQ(credentials::keychain_get(std::string("a\0b", 3)), std::nullopt);
  // The one item left is that of "서버 b": profile-a's was deleted, and the refused set with an
  // empty id stored nothing.
  EXPECT_EQ(items_with({{"service", "orvane-ssh"}}).size(), 1u);
}

// Calls every command in the current session; answers how many did not answer "no keyring
// available (Secret Service): <reason>" (writing their answers to stderr).
int commands_not_saying_no_keyring(const std::string& reason) {
  const std::string expected = "no keyring available (Secret Service): " + reason;
  const std::pair<const char*, json> calls[] = {
      {"credential_set", with_value(name(kRootA, "provider", "default"), "sk-1")},
      {"credential_get", name(kRootA, "transcription")},
      {"credential_delete", name(kRootA, "webhook")},
      {"discord_bot_token_set", json{{"token", kToken}}},
      {"discord_bot_token_has", json::object()},
      {"discord_bot_token_delete", json::object()},
      {"ssh_secret_set", json{{"id", "profile-a"}, {"password", "pw"}}},
      {"ssh_secret_delete", json{{"id", "profile-a"}}},
  };
  CommandDispatcher commands{register_credential_commands};
  // Wrong answers are counted rather than checked with EXPECT, because a failure recorded in the
  // child process would not reach the parent test; the exit code does. At most nine can be wrong,
  // which fits into an exit code.
  int wrong = 0;
  // Checked apart from the table, since this command answers false without a keyring where the
  // others answer an error.
  if (const Answer has = commands.call("ssh_secret_has", json{{"id", "profile-a"}}); !has.ok || has.value != false) {
    std::cerr << "ssh_secret_has answered " << has.value.dump() << "\n";
    ++wrong;
  }
  for (const auto& [command, args] : calls) {
    const Answer answer = commands.call(command, args);
    if (answer.ok || answer.value != expected) {
      std::cerr << command << " answered " << (answer.ok ? "ok " : "error ") << answer.value.dump() << "\n";
      ++wrong;
    }
  }
  return wrong;
}

// A process keeps its first session bus connection, so each session here runs in a process of
// its own: the death-test machinery runs each statement in a fresh copy of this program, which
// exits with the number of wrong answers.
TEST(CredentialCommandsWithoutKeyringTest, EveryCommandSaysThatNoKeyringIsAvailableAndWhy) {
  // The default style would only fork, and the child would inherit whatever bus connection and
  // GLib state this process already has.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The address names a socket inside a new, empty directory, so connecting fails with the "No
  // such file" reason. The inner block ends before std::exit, which does not destroy local
  // objects; otherwise the temporary directory would be left behind.
  EXPECT_EXIT(
      {
        int wrong = 0;
        {
          testing_support::TempDir nowhere;
          g_setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.path() + "/bus").c_str(), TRUE);
          wrong = commands_not_saying_no_keyring("Could not connect: No such file or directory");
        }
        std::exit(wrong);
      },
      ::testing::ExitedWithCode(0), "")
      << "no session bus";
  // Here the connection succeeds but no program provides the secrets service, so the reason comes
  // from the bus instead of the socket. The inner block again lets PrivateKeyring's destructor run
  // before the exit.
  EXPECT_EXIT(
      {
        int wrong = 0;
        {
          PrivateKeyring bus_only(false);
          wrong =
              commands_not_saying_no_keyring("The name org.freedesktop.secrets was not provided by any .service files");
        }
        std::exit(wrong);
      },
      ::testing::ExitedWithCode(0), "")
      << "a session bus without a keyring daemon";
}

}  // namespace
