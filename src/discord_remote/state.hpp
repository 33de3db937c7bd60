// The Discord relay's listener table: one listener per channel the front end wants to hear, each
// served by a thread of its own (listeners.hpp). Shared by the commands and the listener threads;
// `mutex` guards the table and is held only for short steps, never during an HTTP request, a
// keyring read, an event emission or a thread start.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace orvane {

// What the relay's commands report of one listener.
struct DiscordRemoteStatus {
  bool running = true;  // a stopped listener is removed, not marked
  std::string channel_id;
  std::optional<std::string> last_error;
  std::optional<std::string> last_message_id;
  std::uint64_t received_count = 0;
  std::uint64_t replied_count = 0;
};

struct DiscordListener {
  DiscordRemoteStatus status;
  std::set<std::string> allowed_user_ids;
  // This start of the listener; its thread carries the same number and stops serving the entry
  // once they differ.
  std::uint64_t generation = 0;
};

struct DiscordRemoteState {
  std::mutex mutex;
  std::map<std::string, DiscordListener> listeners;  // by trimmed channel id
  std::uint64_t generation_counter = 0;               // the last generation handed out

  // The listener threads still running (they end by themselves once their entry is gone), so
  // that whoever must outlive them (a test's event sink and fake server) can wait for them.
  std::mutex threads_mutex;
  std::condition_variable threads_ended;
  std::size_t threads = 0;
};

}  // namespace orvane
