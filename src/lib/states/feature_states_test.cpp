/*
 * Checks the registry that manage_feature_states fills: which types it holds and in what order,
 * that they start out empty, and how it refuses duplicates and missing types. The last test covers
 * UiLangState alone, without a registry.
 */
#include "lib/states/feature_states.hpp"

#include <gtest/gtest.h>

#include "agent/state.hpp"
#include "contacts/state.hpp"
#include "discord_remote/state.hpp"
#include "graph_db/state.hpp"
#include "island/state.hpp"
#include "lib/ui_lang.hpp"
#include "mail/state.hpp"
#include "mlx/state.hpp"
#include "pim/state.hpp"
#include "preview/state.hpp"
#include "terminal/state.hpp"
#include "transcribe/state.hpp"
#include "workspace/watcher_state.hpp"

using namespace orvane;

// The whole list is compared, so a state added, removed or moved fails here until the list is
// changed too.
TEST(ManagedState, NineStatesEmptyInTheFixedOrder) {
  StateRegistry registry;
  manage_feature_states(registry);
  const std::vector<std::type_index> expected = {
      typeid(UiLangState),        typeid(IslandState), typeid(WatcherState), typeid(TerminalState), typeid(AgentState),
      typeid(DiscordRemoteState), typeid(MlxState),    typeid(GraphDbState), typeid(PreviewState),
      typeid(pim::PimState),     typeid(ContactsState),      typeid(MailState), typeid(TranscribeState)};
  EXPECT_EQ(registry.order(), expected);

  EXPECT_EQ(registry.get<UiLangState>().raw(), "");
  // The stored code is still empty, yet the effective language is already "en": the fallback is
  // applied on reading and not stored.
  EXPECT_EQ(registry.get<UiLangState>().effective(), "en");
  EXPECT_TRUE(registry.get<IslandState>().status.is_null());
  EXPECT_TRUE(registry.get<WatcherState>().watchers.empty());
  EXPECT_TRUE(registry.get<TerminalState>().sessions.empty());
  EXPECT_TRUE(registry.get<AgentState>().runs.empty());
  EXPECT_TRUE(registry.get<DiscordRemoteState>().listeners.empty());
  EXPECT_TRUE(registry.get<MlxState>().downloads.empty());
  EXPECT_EQ(registry.get<MlxState>().server, nullptr);
  EXPECT_FALSE(registry.get<MlxState>().provisioning);
  EXPECT_EQ(registry.get<GraphDbState>().db, nullptr);
  EXPECT_FALSE(registry.get<GraphDbState>().db_path.has_value());
  EXPECT_FALSE(registry.get<GraphDbState>().last_recovery.has_value());
  EXPECT_TRUE(registry.get<PreviewState>().folders.empty());
  EXPECT_EQ(registry.get<ContactsState>().ask_limit, std::chrono::seconds(30));
  EXPECT_TRUE(registry.get<TranscribeState>().places.env.empty());
}

// Covers both refusals: managing a type twice throws, and so does get on a type that was not
// managed. try_get answers null for the latter, which suits callers that can do without the state.
TEST(ManagedState, ASecondObjectOfATypeIsRefused) {
  StateRegistry registry;
  manage_feature_states(registry);
  EXPECT_THROW(registry.manage(std::make_shared<UiLangState>()), std::logic_error);
  StateRegistry empty;
  EXPECT_EQ(empty.try_get<GraphDbState>(), nullptr);
  EXPECT_THROW(empty.get<GraphDbState>(), std::logic_error);
}

// The match is exact and case-sensitive, so "KO" falls back to "en" just as "fr" and the empty
// code do.
TEST(ManagedState, UiLanguageReadsAsEnglishUnlessKoreanOrJapanese) {
  UiLangState lang;
  for (auto [code, effective] : std::vector<std::pair<std::string, std::string>>{
           {"ko", "ko"}, {"ja", "ja"}, {"en", "en"}, {"fr", "en"}, {"KO", "en"}, {"", "en"}}) {
    lang.set(code);
    EXPECT_EQ(lang.effective(), effective) << code;
  }
}
