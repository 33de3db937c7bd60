/*
 * Registers the relay's four dispatcher commands and turns their arguments into calls on the
 * listener table. Synchronising and asking for statuses go through `sync` and `collect_statuses`,
 * and both answer a JSON array of the listeners' statuses. Reply and send check their ids and then
 * share `post`, which needs a running listener, reads the token, posts in chunks and writes the
 * outcome back into that listener's status. The listener table in `DiscordRemoteState` is the
 * state they share, so it has to be managed by the dispatcher before a command runs.
 */
#include "discord_remote/commands.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "credentials/bot_token.hpp"
#include "discord_remote/rest.hpp"
#include "discord_remote/state.hpp"
#include "lib/records.hpp"

namespace orvane {

namespace {

using namespace discord_remote;

// One piece: the whole compact text of a value whose keys keep their order.
class OrderedAnswer final : public AnswerStream {
 public:
  explicit OrderedAnswer(std::string text) : text_(std::move(text)) {}
  // The first call appends the text and answers true; later calls answer false and leave `out` as
  // it was.
  bool next(std::string& out) override {
    if (done_) return false;
    out += text_;
    done_ = true;
    return true;
  }

 private:
  std::string text_;
  bool done_ = false;
};

// Starts from an explicit array, so that an empty table reads as `[]` and not as `null`.
nlohmann::ordered_json statuses_json(const std::vector<DiscordRemoteStatus>& statuses) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& s : statuses) out.push_back(status_json(s));
  return out;
}

std::shared_ptr<DiscordRemoteState> state_of(const CallContext& ctx) {
  auto state = ctx.states.try_get<DiscordRemoteState>();
  if (!state) throw std::logic_error("the Discord relay's state is not managed");
  return state;
}

// A set `settings.token` decides alone: when it answers none, the keyring is not asked. `sync`
// makes the same choice, so listeners and posts draw on the same source.
std::optional<std::string> token_of(const Settings& settings) {
  return settings.token ? settings.token() : credentials::bot_token_get();
}

// The frame both posting commands share: the listener looked up under `channel` as given, the
// token, the posting, and its outcome recorded for that start of the listener only.
nlohmann::json post(const CallContext& ctx, const Settings& settings, const std::string& channel,
                    const std::optional<std::string>& reply_to, const std::string& content, const PostTexts& texts) {
  const auto state = state_of(ctx);
  std::uint64_t generation = 0;
  {
    // Held only for the lookup. Reading the token and posting can take long, and a lock kept over
    // them would stop the listener threads, which take it at each `active` check.
    std::lock_guard lock(state->mutex);
    auto it = state->listeners.find(channel);
    if (it == state->listeners.end() || !it->second.status.running)
      throw std::runtime_error("Discord channel listener is not active for this channel");
    // Remembered so that the outcome goes to this listener. If a synchronisation replaces it while
    // the post is under way, `update_status` finds another generation and leaves the new status
    // alone.
    generation = it->second.generation;
  }
  const std::optional<std::string> token = token_of(settings);
  if (!token) throw std::runtime_error("Discord bot token is not stored");
  const Client client(settings.api_base, settings.request_timeout);
  // The lookup found the channel under its given id, so it is the trimmed id.
  const std::optional<std::string> error = post_chunks(client, *token, channel, reply_to, content, texts);
  // Recorded before the throw below, so a failed post shows in the status as well as in the
  // command's error. A success adds one to the count however many chunks the content took.
  update_status(*state, channel, generation, [&](DiscordRemoteStatus& s) {
    if (error) {
      s.last_error = *error;
    } else {
      ++s.replied_count;
      s.last_error.reset();
    }
  });
  if (error) throw std::runtime_error(*error);
  return nullptr;
}

// `at` throws on an absent key, and this runs before `sync` is entered, so a malformed element
// leaves the listener table unchanged.
std::vector<DesiredChannel> desired_channels(const Args& args) {
  std::vector<DesiredChannel> out;
  for (const auto& item : args.value("channels")) {
    DesiredChannel channel;
    channel.channel_id = item.at("channelId").get<std::string>();
    channel.allowed_user_ids = item.at("allowedUserIds").get<std::vector<std::string>>();
    out.push_back(std::move(channel));
  }
  return out;
}

}  // namespace

void register_discord_remote_commands(Dispatcher& dispatcher, Settings settings) {
  // The handlers outlive this call, so they share ownership of one constant copy.
  const auto shared = std::make_shared<const Settings>(std::move(settings));
  dispatcher.register_record("DesiredChannel",
                             field_record("DesiredChannel", {{"channelId", ArgType::parse("string")},
                                                             {"allowedUserIds", ArgType::parse({{"array", "string"}})}}));

  const auto sync_text = [shared](const Args& args, const CallContext& ctx) {
    return statuses_json(sync(state_of(ctx), ctx.events, *shared, desired_channels(args))).dump();
  };
  // Two forms of one answer: the first handler parses the text into plain `json`, whose objects
  // sort their keys, while the second hands out the text itself with the keys in `status_json`'s
  // order.
  dispatcher.register_command(
      "discord_remote_sync",
      [sync_text](const Args& args, const CallContext& ctx) { return nlohmann::json::parse(sync_text(args, ctx)); },
      [sync_text](const Args& args, const CallContext& ctx) -> std::unique_ptr<AnswerStream> {
        return std::make_unique<OrderedAnswer>(sync_text(args, ctx));
      });
  const auto all_text = [](const CallContext& ctx) { return statuses_json(collect_statuses(*state_of(ctx))).dump(); };
  dispatcher.register_command(
      "discord_remote_status_all",
      [all_text](const Args&, const CallContext& ctx) { return nlohmann::json::parse(all_text(ctx)); },
      [all_text](const Args&, const CallContext& ctx) -> std::unique_ptr<AnswerStream> {
        return std::make_unique<OrderedAnswer>(all_text(ctx));
      });

  dispatcher.register_command("discord_remote_reply", [shared](const Args& args, const CallContext& ctx) {
    const std::string channel = args.get<std::string>("channelId");
    const std::string message = args.get<std::string>("messageId");
    if (!valid_id(channel) || !valid_id(message)) throw std::runtime_error("Invalid Discord channel or message ID");
    return post(ctx, *shared, channel, trim(message), args.get<std::string>("content"), kReplyTexts);
  });
  dispatcher.register_command("discord_remote_send", [shared](const Args& args, const CallContext& ctx) {
    const std::string channel = args.get<std::string>("channelId");
    const std::string content = args.get<std::string>("content");
    // Content of nothing but whitespace is refused, yet other content is passed on untrimmed.
    if (!valid_id(channel) || trim(content).empty())
      throw std::runtime_error("Invalid Discord channel ID or empty content");
    return post(ctx, *shared, channel, std::nullopt, content, kActivityTexts);
  });
  dispatcher.use_lane("discord_remote_reply", kDiscordLane, kDiscordLaneThreads);
  dispatcher.use_lane("discord_remote_send", kDiscordLane, kDiscordLaneThreads);
  // A synchronisation reads the keyring, which may wait on an unlock prompt: it waits on a lane
  // of its own, and synchronisations run one after the other.
  dispatcher.use_lane("discord_remote_sync", kDiscordSyncLane, 1);
}

// The environment is read once, here; a later change to it does not reach the registered commands.
void register_discord_remote_commands(Dispatcher& dispatcher) {
  register_discord_remote_commands(dispatcher, settings_from_env());
}

}  // namespace orvane
