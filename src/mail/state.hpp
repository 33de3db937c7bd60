// The mail layer's managed state: where the accounts are kept, which program receives drafts and
// how long it is waited for, and where the desktop's mail identities come from (tests give their
// own). Settings changes take turns; everything else runs side by side.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mail/accounts.hpp"

namespace orvane {

class MailState {
 public:
  // `<app data>/mail-accounts.json` unless set.
  std::filesystem::path accounts_file() const;
  void set_accounts_file(std::filesystem::path file);

  // The program drafts are handed to, looked for on PATH.
  std::string launcher = "xdg-email";
  // How long the hand-off is waited for before the mail program is left running.
  std::chrono::milliseconds launcher_wait{std::chrono::seconds(15)};
  // The desktop's mail identities (EDS by default).
  std::function<std::vector<mail::Offer>()> identities = mail::desktop_identities;

  // Held while the accounts file is read for a change and written.
  std::mutex settings_mutex;

 private:
  mutable std::mutex mutex_;
  std::filesystem::path file_;
};

}  // namespace orvane
