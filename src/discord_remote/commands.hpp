// The Discord relay's commands: `discord_remote_sync` {channels: DesiredChannel[]} and
// `discord_remote_status_all` → the listeners' statuses (listeners.hpp), and the two posting
// commands `discord_remote_reply` {channelId, messageId, content} (an agent's answer, posted as a
// reply to the user's message) and `discord_remote_send` {channelId, content} (an activity
// notice), which post only into a channel whose listener runs. The posting commands run on a
// dispatcher lane of their own: a long answer takes up to 20 s per chunk and must not hold the
// threads the other commands share; synchronisations (which read the keyring) run one at a time on
// a lane of their own. Errors are plain English texts.
#pragma once

#include <string_view>

#include "discord_remote/listeners.hpp"
#include "lib/dispatcher.hpp"

namespace orvane {

inline constexpr std::string_view kDiscordLane = "discord";
inline constexpr unsigned kDiscordLaneThreads = 4;
inline constexpr std::string_view kDiscordSyncLane = "discord-sync";

// Installs the four commands and the `DesiredChannel` record with `settings` (tests give their
// own).
void register_discord_remote_commands(Dispatcher& dispatcher, discord_remote::Settings settings);
// As above with the settings of this process's environment.
void register_discord_remote_commands(Dispatcher& dispatcher);

}  // namespace orvane
