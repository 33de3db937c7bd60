// The keyring items of the application, and how they are named: a workspace's credentials (the
// API key of each AI profile, the transcription key, the Discord webhook address), one item per
// workspace root and, for API keys, per profile; and the Discord bot token, one item for the
// user's account. The user sees these names in a keyring manager (Seahorse, `secret-tool`), so
// they stay stable:
//
//   what                  service           account             root   profile
//   AI profile's API key  "orvane-ai"       "provider-key"      yes    yes
//   transcription key     "orvane-ai"       "transcription-key" yes    -
//   webhook address       "orvane-discord"  "webhook-url"       yes    -
//   share server token    "orvane-share"    "access-token"      (the server's address)
//   bot token             "orvane-discord"  "bot-token"         -      -
//   SSH password          "orvane-ssh"      the SSH profile id  -      -    (ssh_secrets.hpp)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "credentials/secret_store.hpp"

namespace orvane::credentials {

// The credentials a workspace keeps in the keyring.
enum class CredentialKind { Provider, Transcription, Webhook, Share };

// The kind a command names: "provider", "transcription", "webhook" or "share"; none for any
// other text. For "share" the root is the share server's address.
// Pure; any thread.
std::optional<CredentialKind> credential_kind(std::string_view name);

// The item of a workspace credential. `root` is the workspace root as the front end names it;
// `profile` is the AI profile's id for a provider key and ignored otherwise. Both must be
// non-empty UTF-8 text without NUL where they are used (the keyring layer refuses them otherwise).
// Pure; any thread.
ItemName credential_item(CredentialKind kind, const std::string& root, const std::string& profile);

// The item of the Discord bot token. Pure; any thread.
ItemName bot_token_item();

}  // namespace orvane::credentials
