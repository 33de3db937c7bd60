/*
 * Fills a registry with one default-constructed state object per feature. The order of the calls
 * is the order the registry reports, and the unit test compares it in full, so a new state needs
 * the same place in both.
 */
#include "lib/states/feature_states.hpp"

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

namespace orvane {

// Call it once per registry: a second object of a type already held is refused with
// std::logic_error.
void manage_feature_states(StateRegistry& registry) {
  registry.manage(std::make_shared<UiLangState>());
  registry.manage(std::make_shared<IslandState>());
  registry.manage(std::make_shared<WatcherState>());
  registry.manage(std::make_shared<TerminalState>());
  registry.manage(std::make_shared<AgentState>());
  registry.manage(std::make_shared<DiscordRemoteState>());
  registry.manage(std::make_shared<MlxState>());
  registry.manage(std::make_shared<GraphDbState>());
  registry.manage(std::make_shared<PreviewState>());
  registry.manage(std::make_shared<pim::PimState>());
  registry.manage(std::make_shared<ContactsState>());
  registry.manage(std::make_shared<MailState>());
  registry.manage(std::make_shared<TranscribeState>());
}

}  // namespace orvane
