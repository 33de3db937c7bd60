// The Discord bot token: cleaned from what the user pasted, kept in the keyring item
// "orvane-discord" / "bot-token" (one per user account, shared by every workspace) and read only
// by the back end; no command answers it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::credentials {

// The token to store from a pasted text, or none when it is not a token. White space (every
// Unicode White_Space character) is trimmed at both ends, then a leading "Bot " (exactly so) is
// dropped and the rest trimmed again; the result is a token when it has at least 20 bytes and
// no white space anywhere. Pure; any thread.
std::optional<std::string> clean_bot_token(std::string_view pasted);

// The stored token, used as it is; none when there is none or the keyring cannot give it (no
// keyring, access refused, any other failure). Blocks on the keyring; any thread but the main
// loop's.
std::optional<std::string> bot_token_get();

}  // namespace orvane::credentials
