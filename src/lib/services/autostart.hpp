// Start at login: one per-user XDG autostart entry that starts the running executable with
// "--autostart-hidden". The item is on exactly when the entry exists.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when XDG_CONFIG_HOME is unset or empty.
std::string autostart_dir();
// The entry's full path: <autostart_dir>/<product>.desktop.
std::string autostart_entry_path();

// One argument of an Exec line, quoted when it needs to be: inside double quotes the
// characters `"`, `` ` ``, `$` and `\` are escaped with a backslash, and then every backslash
// is doubled once more for the string escaping of the desktop-entry value.
std::string desktop_exec_quote(std::string_view arg);

// The entry's whole text for an executable at `exe`.
std::string autostart_entry_text(std::string_view exe);

// The running executable's absolute path (/proc/self/exe resolved); throws the OS error text.
std::string current_executable();

// Writes (creating the folder when missing) or removes the entry; throws std::runtime_error
// with the OS error text ("<description> (os error <n>)") on failure. Removing an entry that is
// not there succeeds.
void set_autostart(bool enabled, const std::string& exe);
bool is_autostart_enabled();

}  // namespace orvane
