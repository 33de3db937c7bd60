/*
 * Keeps one polling thread per wanted Discord channel and passes new messages of allowed users to
 * an event sink. `sync` edits the listener table under the state's mutex and then starts a thread
 * running `run_listener` for each new entry. Each entry carries a generation number, and a thread
 * goes on only while the table holds its own generation, so removing or replacing an entry is what
 * stops it. Threads report back through `update_status`, which ignores outdated generations. A
 * separate counter under its own mutex lets `wait_for_listener_threads` see when the threads have
 * ended.
 */
#include "discord_remote/listeners.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>

#include "credentials/bot_token.hpp"

namespace orvane::discord_remote {

namespace {

using Clock = std::chrono::steady_clock;

// A message id as an unsigned 128-bit number; 0 for one that does not read as a decimal number.
unsigned __int128 id_key(const std::string& id) {
  if (id.empty()) return 0;
  unsigned __int128 value = 0;
  const unsigned __int128 limit = ~static_cast<unsigned __int128>(0);
  for (char c : id) {
    if (c < '0' || c > '9') return 0;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests for overflow before multiplying. With a limit of 255, value 25 and digit 5 pass, as
    // (255 - 5) / 10 is 25, but digit 6 gives 24 and is refused.
    if (value > (limit - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool starts_with(const std::optional<std::string>& text, std::string_view prefix) {
  return text && text->compare(0, prefix.size(), prefix) == 0;
}

std::string query_value(const std::string& text) {
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  // Read as `unsigned char` so that bytes above 127 give table indexes from 0 to 15. A '+' (0x2B)
  // becomes "%2B"; a decimal id comes out unchanged.
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Emits an event; the failure's text, or none.
std::optional<std::string> emit(EventSink& events, const char* name, const nlohmann::ordered_json& payload) {
  // Nothing may escape from here: an exception from the sink would otherwise end the listener's
  // thread loop.
  try {
    events.emit_ordered(name, payload);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

void emit_fetch_state(EventSink& events, const std::string& channel, bool fetching) {
  nlohmann::ordered_json payload;
  payload["channelId"] = channel;
  payload["fetching"] = fetching;
  (void)emit(events, kFetchStateEvent, payload);  // a failed fetch-state emission is ignored
}

// A listener thread counted for wait_for_listener_threads: counted before it is started, and
// uncounted by this guard when it ends (or could not be started).
void count_thread(DiscordRemoteState& state) {
  // Done by the starting thread; if the new thread counted itself, a waiter could see zero while
  // it was still starting.
  std::lock_guard lock(state.threads_mutex);
  ++state.threads;
}

// Takes over a count that `count_thread` has already made and gives it back once. It owns a share
// of the state, so the mutex and the condition variable outlive the notification.
class ThreadCount {
 public:
  explicit ThreadCount(std::shared_ptr<DiscordRemoteState> state) : state_(std::move(state)) {}
  ~ThreadCount() {
    std::lock_guard lock(state_->threads_mutex);
    --state_->threads;
    state_->threads_ended.notify_all();
  }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  std::shared_ptr<DiscordRemoteState> state_;
};

}  // namespace

Settings settings_from_env() {
  Settings settings;
  if (const char* base = std::getenv("ORVANE_DISCORD_API_BASE"); base && *base) settings.api_base = base;
  while (!settings.api_base.empty() && settings.api_base.back() == '/') settings.api_base.pop_back();
  if (const char* wait = std::getenv("ORVANE_TEST_DISCORD_POLL_MS"); wait && *wait) {
    char* end = nullptr;
    const long ms = std::strtol(wait, &end, 10);
    // The whole text must be a positive number, so "100ms" is ignored. The step is a twentieth
    // within 1 to 250: 100 gives 5, 10 gives 0 and is raised to 1, 10000 gives 500 and is cut to
    // 250.
    if (end && *end == '\0' && ms > 0) {
      settings.poll_wait = std::chrono::milliseconds(ms);
      settings.poll_step = std::chrono::milliseconds(std::clamp(ms / 20, 1L, 250L));
    }
  }
  return settings;
}

nlohmann::ordered_json status_json(const DiscordRemoteStatus& status) {
  nlohmann::ordered_json out;
  out["running"] = status.running;
  out["channelId"] = status.channel_id;
  // An absent value is written as `null`, so the key is present in either case.
  out["lastError"] = status.last_error ? nlohmann::ordered_json(*status.last_error) : nlohmann::ordered_json();
  out["lastMessageId"] =
      status.last_message_id ? nlohmann::ordered_json(*status.last_message_id) : nlohmann::ordered_json();
  out["receivedCount"] = status.received_count;
  out["repliedCount"] = status.replied_count;
  return out;
}

bool active(DiscordRemoteState& state, const std::string& channel, std::uint64_t generation) {
  std::lock_guard lock(state.mutex);
  auto it = state.listeners.find(channel);
  return it != state.listeners.end() && it->second.generation == generation && it->second.status.running;
}

void update_status(DiscordRemoteState& state, const std::string& channel, std::uint64_t generation,
                   const std::function<void(DiscordRemoteStatus&)>& change) {
  // `change` runs with the mutex held, so it must be short and must not call `active`,
  // `update_status` or `collect_statuses`.
  std::lock_guard lock(state.mutex);
  auto it = state.listeners.find(channel);
  if (it != state.listeners.end() && it->second.generation == generation) change(it->second.status);
}

std::vector<DiscordRemoteStatus> collect_statuses(DiscordRemoteState& state) {
  std::lock_guard lock(state.mutex);
  std::vector<DiscordRemoteStatus> out;
  out.reserve(state.listeners.size());
  for (const auto& [channel, listener] : state.listeners) out.push_back(listener.status);
  return out;
}

std::vector<DiscordRemoteStatus> sync(const std::shared_ptr<DiscordRemoteState>& state, EventSink& events,
                                      const Settings& settings, const std::vector<DesiredChannel>& channels) {
  // 1-2. The wanted channels, each with the union of its valid users.
  std::map<std::string, std::set<std::string>> wanted;
  for (const auto& entry : channels) {
    if (!valid_id(entry.channel_id)) continue;
    // Keyed by the trimmed id, so "111" with user 42 and " 111 " with user 7 become one channel
    // with both users.
    auto& users = wanted[trim(entry.channel_id)];
    for (const auto& user : entry.allowed_user_ids)
      if (valid_id(user)) users.insert(trim(user));
  }
  // A channel left without a valid user counts as unwanted, which also removes a listener already
  // running for it.
  std::erase_if(wanted, [](const auto& item) { return item.second.empty(); });

  // 3. The token, read before the table is locked.
  const std::optional<std::string> token = settings.token ? settings.token() : credentials::bot_token_get();

  // 4-7. The table changed under the lock; the new listeners noted.
  std::vector<std::pair<std::uint64_t, Config>> start;
  {
    std::lock_guard lock(state->mutex);
    std::erase_if(state->listeners, [&](const auto& item) { return !token || !wanted.contains(item.first); });
    if (token) {
      for (const auto& [channel, users] : wanted) {
        // A running listener with the same users is left alone and so keeps its counts and its
        // place in the channel. Changed users mean a new entry with a new generation, and the old
        // thread ends at its next `active` check.
        auto it = state->listeners.find(channel);
        if (it != state->listeners.end() && it->second.status.running && it->second.allowed_user_ids == users)
          continue;
        const std::uint64_t generation = ++state->generation_counter;
        DiscordListener listener;
        listener.status.channel_id = channel;
        listener.allowed_user_ids = users;
        listener.generation = generation;
        state->listeners[channel] = std::move(listener);
        start.push_back({generation, Config{channel, *token, users}});
      }
    }
  }

  // 8. The threads, started after unlocking. A listener whose thread cannot be started is taken
  // out again, so that no entry says running while nothing serves it.
  for (auto& [generation, config] : start) {
    count_thread(*state);
    try {
      // The thread gets its own copies of the settings and the configuration and a share of the
      // state, but only a reference to `events`, which must therefore outlive it.
      std::thread([&events, state, settings, generation, config] {
        ThreadCount counted(state);
        try {
          run_listener(events, state, settings, generation, config);
        } catch (...) {
          // Only memory exhaustion throws here; the listener then stops being served.
        }
      }).detach();
    } catch (const std::exception&) {
      // The thread never ran, so its count is given back here. The entry is erased only if it is
      // still this generation's, as another synchronisation may have replaced it since unlocking.
      ThreadCount uncounted(state);
      std::lock_guard lock(state->mutex);
      auto it = state->listeners.find(config.channel_id);
      if (it != state->listeners.end() && it->second.generation == generation) state->listeners.erase(it);
    }
  }
  // 9.
  return collect_statuses(*state);
}

void run_listener(EventSink& events, const std::shared_ptr<DiscordRemoteState>& state, const Settings& settings,
                  std::uint64_t generation, const Config& config) {
  const Client client(settings.api_base, settings.request_timeout);
  const std::string& channel = config.channel_id;
  std::optional<std::string> cursor;
  // Set by the first successful poll, which only notes the newest message as the starting point,
  // so that messages from before the listener started are not emitted. If the channel was empty
  // then, the cursor stays unset and a message found by a later poll is emitted.
  bool primed = false;
  const auto set_error = [&](std::string text) {
    update_status(*state, channel, generation, [&](DiscordRemoteStatus& s) { s.last_error = std::move(text); });
  };

  while (active(*state, channel, generation)) {
    emit_fetch_state(events, channel, true);
    const std::string query = cursor ? "?after=" + query_value(*cursor) + "&limit=50" : "?limit=1";
    Outcome outcome = client.list_messages(config.token, channel, query);
    // Stays unset when the poll failed, whereas an empty list is a success without news.
    std::optional<std::vector<DiscordMessage>> messages;
    std::string error;
    if (auto* failure = std::get_if<Failure>(&outcome)) {
      error = request_error("Discord poll failed", *failure);
    } else {
      auto read = read_json(std::get<Response>(outcome));
      if (auto* text = std::get_if<std::string>(&read)) {
        error = *text;
      } else {
        try {
          messages = parse_messages(std::get<nlohmann::json>(read));
        } catch (const std::exception& e) {
          error = std::string("Discord returned invalid JSON: ") + e.what();
        }
      }
    }
    emit_fetch_state(events, channel, false);

    if (!messages) {
      // The cursor and `primed` stay as they were, so the next round asks the same question again.
      set_error(std::move(error));
    } else {
      // Oldest first, because the cursor follows each message in turn: an answer of 1003, 1002
      // must leave it at 1003. Ids are compared as numbers, since as text "1000" would come before
      // "999".
      std::stable_sort(messages->begin(), messages->end(),
                       [](const DiscordMessage& a, const DiscordMessage& b) { return id_key(a.id) < id_key(b.id); });
      if (primed) {
        for (const auto& m : *messages) {
          // Moved before the filters and the emission, so a skipped message is not fetched again,
          // and neither is one whose delivery failed.
          cursor = m.id;
          update_status(*state, channel, generation, [&](DiscordRemoteStatus& s) {
            s.last_message_id = m.id;
            s.last_error.reset();
          });
          const std::string content = trim(m.content);
          if (m.author_bot || content.empty() || !config.allowed_user_ids.contains(m.author_id)) continue;
          nlohmann::ordered_json payload;
          payload["messageId"] = m.id;
          payload["channelId"] = channel;
          payload["authorId"] = m.author_id;
          payload["authorName"] = m.author_global_name.value_or(m.author_username);
          payload["content"] = content;
          // A delivery failure is kept as the last error and the message is not counted as
          // received; the loop goes on with the next one.
          if (auto failed = emit(events, kChannelMessageEvent, payload))
            set_error("Could not deliver Discord message: " + *failed);
          else
            update_status(*state, channel, generation, [](DiscordRemoteStatus& s) { ++s.received_count; });
        }
      } else if (!messages->empty()) {
        cursor = messages->back().id;
      }
      // Clears only errors of polling, which this success has disproved. A failed delivery or a
      // failed post stays visible. The prefixes must match the texts set above.
      update_status(*state, channel, generation, [](DiscordRemoteStatus& s) {
        if (starts_with(s.last_error, "Discord poll failed") || starts_with(s.last_error, "Discord returned invalid JSON"))
          s.last_error.reset();
      });
      primed = true;
    }

    const auto deadline = Clock::now() + settings.poll_wait;
    // Waits in small steps so that a stopped listener ends soon: with 5 s and 250 ms it notices
    // after about one step, not after the whole wait.
    while (Clock::now() < deadline) {
      if (!active(*state, channel, generation)) return;
      std::this_thread::sleep_for(settings.poll_step);
    }
  }
}

// Stops nothing itself: while entries remain in the table their threads go on, and the wait then
// runs out and answers false. With no thread counted it answers true at once.
bool wait_for_listener_threads(DiscordRemoteState& state, std::chrono::milliseconds patience) {
  std::unique_lock lock(state.threads_mutex);
  return state.threads_ended.wait_for(lock, patience, [&] { return state.threads == 0; });
}

}  // namespace orvane::discord_remote
