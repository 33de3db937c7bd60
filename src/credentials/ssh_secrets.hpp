// Saved SSH passwords: one keyring item per SSH profile, service "orvane-ssh" and account = the
// profile's id (so `secret-tool lookup service orvane-ssh account <id>` finds it), and the
// commands that keep them. No command answers a password back; only `keychain_get` reads one,
// for the terminal sessions that log in with it.
//
//   ssh_secret_set {id, password}  stores the password (replacing an earlier one); null
//   ssh_secret_has {id}            whether a password is stored and readable; every failure,
//                                  also a missing keyring, answers false
//   ssh_secret_delete {id}         deletes it; a missing item is success; null
//
// Set and delete answer "no keyring available (Secret Service): <reason>" without a keyring, and
// the keyring's own message for its other failures. They run on the pool for blocking work: a
// keyring call may wait on an unlock prompt.
#pragma once

#include <optional>
#include <string>

#include "credentials/secret_store.hpp"
#include "lib/dispatcher.hpp"

namespace orvane::credentials {

// The item of the SSH profile `id`. Pure; any thread.
ItemName ssh_secret_item(const std::string& id);

// The saved password of the SSH profile `id`; none when there is none or anything fails (no
// keyring, access refused, an id the keyring cannot name). Never throws. Blocks on the keyring;
// any thread but the main loop's.
std::optional<std::string> keychain_get(const std::string& id);

}  // namespace orvane::credentials

namespace orvane {

// Installs the three commands above.
void register_ssh_secret_commands(Dispatcher& dispatcher);

}  // namespace orvane
