// The mail accounts: a setting, `<app data>/mail-accounts.json`, a JSON array of
// {id, name, fullName, emailAddresses, maildir, enabled} (mode 0600, replaced atomically). Each
// account is a Maildir root as the user's mail program keeps it (mbsync, offlineimap, getmail,
// notmuch, mutt). The desktop's mail identities (Evolution Data Server) are offered as new ones.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::mail {

struct Account {
  std::string id, name, full_name;
  std::vector<std::string> email_addresses;
  std::string maildir;
  bool enabled = true;
};

// The stored form, with `maildir` (settings) or without it (the `mail_accounts` record).
nlohmann::json account_json(const Account& account, bool with_maildir);

// The accounts of the file, read defensively: a missing or unreadable file, or one that is not an
// array, gives none; entries without an id or a maildir are dropped, as are later ones with an id
// already seen. Never throws.
std::vector<Account> read_accounts(const std::filesystem::path& file);

// Checks the accounts a caller gives (the decoded `MailAccountSetting` records): ids trimmed and
// unique, addresses trimmed with empty ones dropped, the maildir an absolute path ("~/" is the
// home folder). Throws std::invalid_argument with the message.
std::vector<Account> checked_accounts(const nlohmann::json& records);

// Replaces the file (made 0600 beside it, then renamed). Throws std::runtime_error with the
// system's reason; the file is then as it was.
void write_accounts(const std::filesystem::path& file, const std::vector<Account>& accounts);

// A mail identity of the desktop (Evolution Data Server), offered as a new account.
struct Offer {
  std::string id;         // the identity's source UID
  std::string name;       // its account's display name
  std::string full_name;  // the identity's name
  std::string address;
  std::optional<std::string> maildir;  // the account's folder when it is a Maildir account
};

// The enabled mail identities of the session's EDS registry, in registry order. None when there is
// no registry (no session bus, EDS not installed). Blocking; a pool thread.
std::vector<Offer> desktop_identities();

nlohmann::json offer_json(const Offer& offer);

}  // namespace orvane::mail
