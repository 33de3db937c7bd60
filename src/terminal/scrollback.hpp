// The recent output of a session (its scrollback) and the snapshot files that keep it across a
// window's or the application's end, in "terminal-snapshots" under the application's data
// folder. Output holds whatever the user typed or was shown, secrets included: the folder is
// private to the user (0700) and so is every file in it (0600).
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::terminal {

inline constexpr std::size_t kScrollbackCap = 262144;
// The largest piece a replay is pushed in, so that a little new output drops only the oldest
// pieces of it rather than the whole replay.
inline constexpr std::size_t kReplayPiece = 4096;

class Scrollback {
 public:
  // Appends the chunk, then drops whole chunks from the front while more than the cap is held
  // (a chunk longer than the cap leaves the scrollback empty).
  void push(std::string chunk);
  // Pushes `text` in pieces of at most kReplayPiece bytes, each ending on a character boundary.
  void push_pieces(std::string_view text);
  // All chunks, oldest first.
  std::string joined() const;
  std::size_t total() const { return total_; }
  std::size_t chunk_count() const { return chunks_.size(); }

 private:
  std::deque<std::string> chunks_;
  std::size_t total_ = 0;
};

// A scrollback with its own lock, shared by a session and its output reader.
struct SharedScrollback {
  std::mutex mutex;
  Scrollback scrollback;
};

// `text` cut into pieces of at most `max` bytes (at least 4), none splitting a UTF-8 sequence.
std::vector<std::string_view> split_on_characters(std::string_view text, std::size_t max);

// "<data_dir>/terminal-snapshots/<id>.ansi"; none for an id that is empty or holds anything but
// ASCII letters, digits, "_" and "-".
std::optional<std::filesystem::path> snapshot_path(const std::filesystem::path& data_dir, std::string_view id);
// Writes the snapshot through "<id>.ansi.tmp" and a rename (written directly when the rename
// fails). Every failure is silent.
void store_snapshot(const std::filesystem::path& data_dir, std::string_view id, std::string_view bytes);
// Deletes the snapshot; every failure (a missing file included) is silent.
void remove_snapshot(const std::filesystem::path& data_dir, std::string_view id);
// The snapshot's last kScrollbackCap bytes as text (invalid sequences as U+FFFD); empty when
// there is none or it cannot be read.
std::string read_replay(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace orvane::terminal
