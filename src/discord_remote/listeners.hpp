// The Discord channel listeners: `discord_remote_sync` makes the running listeners match the
// wanted channels, each listener thread polls its channel every few seconds and emits the
// messages of allowed users ("discord://channel-message") with its fetch state
// ("discord://fetch-state"), and keeps a status record that `discord_remote_status_all` answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "discord_remote/rest.hpp"
#include "discord_remote/state.hpp"
#include "lib/events.hpp"

namespace orvane::discord_remote {

inline constexpr const char* kFetchStateEvent = "discord://fetch-state";
inline constexpr const char* kChannelMessageEvent = "discord://channel-message";

struct Settings {
  // "{base}/channels/{id}/messages"; ORVANE_DISCORD_API_BASE sets it.
  std::string api_base = std::string(kDefaultApiBase);
  std::chrono::milliseconds request_timeout = std::chrono::seconds(20);
  // The wait between two polls of a channel and the steps in which a stopped listener notices.
  // For tests only: ORVANE_TEST_DISCORD_POLL_MS shortens the wait (the step then a twentieth of
  // it, at most 250 ms).
  std::chrono::milliseconds poll_wait = std::chrono::seconds(5);
  std::chrono::milliseconds poll_step = std::chrono::milliseconds(250);
  // The stored bot token, or none. Unset: the keyring's (credentials/bot_token.hpp).
  std::function<std::optional<std::string>()> token;
};

// The settings of this process's environment.
Settings settings_from_env();

// What a listener thread is given.
struct Config {
  std::string channel_id;
  std::string token;
  std::set<std::string> allowed_user_ids;
};

// One element of `discord_remote_sync`'s `channels`.
struct DesiredChannel {
  std::string channel_id;
  std::vector<std::string> allowed_user_ids;
};

// A status as JSON, keys in the order the front end reads them.
nlohmann::ordered_json status_json(const DiscordRemoteStatus& status);

// Whether the table holds, under `channel`, the listener of `generation` and it says running.
bool active(DiscordRemoteState& state, const std::string& channel, std::uint64_t generation);
// Applies `change` to that listener's status when the table still holds the same generation
// under `channel`; nothing happens otherwise.
void update_status(DiscordRemoteState& state, const std::string& channel, std::uint64_t generation,
                   const std::function<void(DiscordRemoteStatus&)>& change);
// Copies of every listener's status, in the table's order.
std::vector<DiscordRemoteStatus> collect_statuses(DiscordRemoteState& state);

// Makes the listener table match `channels` (invalid ids dropped, a channel listed twice merged,
// no token: every listener removed), starting a thread for each new listener; answers the
// statuses afterwards.
std::vector<DiscordRemoteStatus> sync(const std::shared_ptr<DiscordRemoteState>& state, EventSink& events,
                                      const Settings& settings, const std::vector<DesiredChannel>& channels);

// The body of a listener thread; it ends once its entry is gone or replaced.
void run_listener(EventSink& events, const std::shared_ptr<DiscordRemoteState>& state, const Settings& settings,
                  std::uint64_t generation, const Config& config);

// Waits until no listener thread is left, at most `patience`; whether none is.
bool wait_for_listener_threads(DiscordRemoteState& state, std::chrono::milliseconds patience);

}  // namespace orvane::discord_remote
