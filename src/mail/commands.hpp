// The mail commands, over the accounts' Maildir folders, behind the consent for "automation"
// (asked while "notDetermined", within `PimState::request_limit`; unanswered counts as denied):
// - `mail_accounts`: the accounts {id, name, fullName, emailAddresses, enabled};
// - `mail_messages {accountId, limit}`: the newest `limit` messages of the account's inbox (null
//   100, 0 → 1, above 100 → 100), by the delivery times of their file names, newest first;
// - `mail_message {accountId, messageId}`: one of them with its text (cut at 200,000 UTF-16 code
//   units + "\n…") and its To recipients;
// - `mail_create_draft {input: MailDraftInput}`: `validate_draft`, the account and sender checks,
//   the draft written into the account's Drafts, then handed to xdg-email: {draftId, opened}.
// And the settings, which ask nothing: `mail_settings_get` {accounts, offered} (the desktop's mail
// identities as new accounts, only when the consent is given) and `mail_settings_set {accounts}`.
// All run on the pool for blocking work, side by side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"

namespace orvane {

namespace mail {

// A draft with its fields cleaned: ids trimmed; only usable recipients (not empty, holding "@",
// no line break, at most 320 bytes, beginning with neither "-" nor "mailto:"), at most 100 a list.
struct ValidDraft {
  std::string account_id, sender;
  std::vector<std::string> to, cc, bcc;
  std::string subject, body;
};

// The cleaned draft; throws std::invalid_argument with the message of the first rule it breaks
// (in `lang` where the message is localised). `input` is the decoded MailDraftInput.
ValidDraft validate_draft(const nlohmann::json& input, const std::string& lang);

}  // namespace mail

void register_mail_commands(Dispatcher& dispatcher);

}  // namespace orvane
