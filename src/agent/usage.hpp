// The usage meters of the CLI agents: how much of the claude and codex plans' windows is used.
//
// `claude_usage` borrows the claude CLI's OAuth credential (the Secret Service item, else the
// CLI's credentials file) and its account file, and asks the Claude usage service through the
// system's curl, the token written on curl's standard input, never on its command line.
// `codex_usage` asks the codex CLI itself: `codex app-server` on pipes, one JSON-RPC exchange
// under one deadline, the child's process group killed and reaped at every end.
//
// Each meter keeps its last result for 300 s when "ok" and 15 s otherwise. Both run on the
// dispatcher lane "usage", so a slow service or CLI never holds the threads of other commands.
// Nothing here logs, and no error text carries a token.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"

namespace orvane::agent {

inline constexpr const char* kUsageLane = "usage";
inline constexpr unsigned kUsageLaneThreads = 2;
inline constexpr std::uint64_t kUsageFreshOkMs = 300'000;
inline constexpr std::uint64_t kUsageFreshOtherMs = 15'000;
inline constexpr const char* kClaudeCredentialService = "Claude Code-credentials";

struct UsageSettings {
  // Milliseconds since the Unix epoch; the system clock when empty.
  std::function<std::uint64_t()> now_ms;
  // The curl program (ORVANE_CURL, default /usr/bin/curl).
  std::string curl = "/usr/bin/curl";
  // The Claude usage service's scheme and host (ORVANE_CLAUDE_USAGE_BASE, default
  // https://api.anthropic.com); the path "/api/oauth/usage" follows it.
  std::string claude_usage_base = "https://api.anthropic.com";
  // The claude CLI's credentials file (ORVANE_CLAUDE_CREDENTIALS_FILE); when empty,
  // $HOME/.claude/.credentials.json.
  std::string claude_credentials_file;
  // The one deadline of a codex exchange.
  std::chrono::milliseconds codex_deadline{10'000};
  // Told of every credential lookup, with its account (tests count them).
  std::function<void(const std::optional<std::string>& account)> on_credential_lookup;
};

// The settings from the environment, the clock the system's.
UsageSettings usage_settings_from_env();

// The credential of the claude CLI (never serialised).
struct ClaudeCredential {
  std::string access_token;
  std::optional<std::uint64_t> expires_at;
  std::optional<std::string> subscription_type;
};

// The credential in the CLI's JSON text ({"claudeAiOauth": {...}}): none when it does not parse,
// lacks a non-empty string "accessToken", or the token holds a control character (it could not
// go safely into curl's configuration).
std::optional<ClaudeCredential> parse_claude_credential(const std::string& text);

// One lookup: with an account, the Secret Service item with service "Claude Code-credentials"
// and that account (any schema); without, the CLI's credentials file, else the item by service
// alone.
std::optional<ClaudeCredential> keychain_credential(const UsageSettings& settings,
                                                    const std::optional<std::string>& account);

// `text` as the inside of a double-quoted value of curl's configuration: `\` and `"` escaped.
std::string curl_config_quote(const std::string& text);

// A window of the Claude service's reply: none unless an object.
std::optional<nlohmann::json> parse_claude_window(const nlohmann::json& value);
// A window of the codex reply: none unless an object.
std::optional<nlohmann::json> parse_codex_window(const nlohmann::json* value);
// The first line of `text` with "id" 1: {"primary", "secondary", "plan"}; none when there is no
// such line or it lacks "result"."rateLimits".
std::optional<nlohmann::json> parse_codex_response(const std::string& text);

// Installs `claude_usage` and `codex_usage`, each with its own cache, on the lane "usage".
void register_usage_commands(Dispatcher& dispatcher, UsageSettings settings = usage_settings_from_env());

}  // namespace orvane::agent
