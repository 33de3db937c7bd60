// Terminal sessions: one child (a shell, or a program the caller names) per session on its own
// pseudo-terminal, under an id the front end chooses, owned by a window.
//
// A session's output is read by a thread of its own, decoded into text chunks, kept in its
// scrollback and sent as "terminal://output" {id, data}; when its child has exited and the
// output that was readable is delivered, "terminal://exit" {id, code} follows and the session
// is removed (with its snapshot). The reader pauses while the windows have too much of its
// output still to run (EventSink::wait_for_room), so a fast program waits as it would on any
// terminal. Input is queued per session and written in the order it was given by a thread of
// the session's own, so a program that does not read blocks nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "terminal/state.hpp"

namespace orvane::terminal {

struct CreateRequest {
  std::string id;
  std::optional<std::string> shell;
  std::optional<std::vector<std::string>> args;
  std::optional<std::string> cwd;
  std::vector<std::pair<std::string, std::string>> env;
  std::uint16_t cols = 80, rows = 24;
  bool login_env = false;
  // The password for ssh (ssh_handoff.hpp): given, or saved in the keyring under this id.
  std::optional<std::string> ssh_password;
  std::optional<std::string> ssh_keychain_id;
};

struct CreateAnswer {
  std::string id;
  std::uint32_t pid = 0;
  // The text to repaint: the whole scrollback on a re-attach ("" when empty), the snapshot's
  // text for a new session (none when there is none).
  std::optional<std::string> replay;
};

// Where sessions keep what they need from outside: the data folder of the snapshots (none: no
// snapshots), the events' sink, which must outlive every session, and the user's runtime folder,
// XDG_RUNTIME_DIR (none: no ssh password hand-off).
struct Host {
  std::optional<std::filesystem::path> data_dir;
  EventSink* events = nullptr;
  std::optional<std::filesystem::path> runtime_dir;
};

// Starts a session, or re-attaches to the running one registered under the id (the window takes
// it over, its terminal is resized, its scrollback is the replay). Two creates with one id start
// one child: the id is reserved before the child starts, and the second waits for it. Throws
// OsError when the terminal cannot be opened or the child cannot be started; nothing stays
// registered then.
CreateAnswer create_session(const std::shared_ptr<TerminalState>& state, const Host& host, const std::string& window,
                            CreateRequest request);

// Queues input; answers at once. Throws std::runtime_error "no such terminal session: <id>", or
// the error that ended the session's writing earlier.
void write_session(TerminalState& state, std::string_view id, std::string data);

// Throws "no such terminal session: <id>" or the resize's OsError.
void resize_session(TerminalState& state, std::string_view id, std::uint16_t cols, std::uint16_t rows);

// The parts of a new session's start, with their inputs given.
namespace detail {
// "en_US.UTF-8" where that locale exists, else "C.UTF-8".
const std::string& default_locale();
// The application's SHELL (set, valid UTF-8, not empty), else the account's shell, else /bin/sh.
std::string default_shell();
// The child's environment: `base` ("NAME=value"), then TERM, LANG and LC_CTYPE defaults, the
// caller's pairs, and with `login` the login shell's pairs (less PWD, PATH, TERM, SHLVL, OLDPWD,
// _) and `path` as PATH; a later value replaces an earlier one of its name.
std::vector<std::string> child_env(const std::vector<std::string>& base,
                                   const std::vector<std::pair<std::string, std::string>>& caller,
                                   const std::vector<std::pair<std::string, std::string>>* login,
                                   const std::string& path);
// Whether the text (lower-cased) says "to interrupt", a working agent's hint.
bool contains_work_marker(std::string_view text);
std::uint64_t now_ms();
}  // namespace detail

}  // namespace orvane::terminal
