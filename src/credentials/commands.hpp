// The credential commands: a workspace's API keys and Discord webhook address
// (`credential_set`, `credential_get`, `credential_delete`) and the Discord bot token
// (`discord_bot_token_set`, `discord_bot_token_has`, `discord_bot_token_delete`), all kept in the
// desktop's keyring (see items.hpp for the items' names). The bot token is never answered back.
//
// Arguments of the credential commands: `root` (the workspace root, non-empty), `kind`
// ("provider", "transcription" or "webhook"), `id` (the AI profile's id: required for "provider",
// refused for the others) and, for `credential_set`, `value`. Answers: `credential_get` the
// stored text or null; the others null. Setting an empty value deletes the item, so
// `credential_get` answers null exactly when nothing usable is stored; deleting a missing item is
// not an error. `discord_bot_token_has` answers a boolean.
//
// Every command answers "no keyring available (Secret Service): <GLib's reason>" when there is no
// session bus or no keyring daemon on it, and the keyring's own message for its other failures
// (`discord_bot_token_has` answers false for those). The commands run on the pool for blocking
// work: a keyring call may wait on an unlock prompt.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// Installs the handlers of the six commands above and of the SSH password commands
// (ssh_secrets.hpp), before the dispatcher takes calls.
void register_credential_commands(Dispatcher& dispatcher);

}  // namespace orvane
