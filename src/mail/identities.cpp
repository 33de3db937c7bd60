// The desktop's mail identities, read from Evolution Data Server's source registry through the
// personal-data layer (pim/eds.hpp).
#include <glib.h>

#include "mail/accounts.hpp"
#include "pim/eds.hpp"

namespace orvane::mail {

namespace {

std::string str(const char* s) { return s ? s : ""; }

// The folder of a Maildir account: the "Path" of its "Maildir Backend" group (the settings of
// Evolution's mail store, kept in the source's key file).
std::optional<std::string> maildir_path(ESource* account) {
  gchar* data = e_source_to_string(account, nullptr);
  if (!data) return std::nullopt;
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> out;
  if (g_key_file_load_from_data(file, data, -1, G_KEY_FILE_NONE, nullptr)) {
    gchar* path = g_key_file_get_string(file, "Maildir Backend", "Path", nullptr);
    if (path && *path) out = path;
    g_free(path);
  }
  g_key_file_free(file);
  g_free(data);
  return out;
}

}  // namespace

std::vector<Offer> desktop_identities() {
  std::vector<Offer> out;
  try {
    pim::EdsScope scope;
    auto registry = pim::open_registry();
    const auto accounts = pim::list_sources(registry.get(), E_SOURCE_EXTENSION_MAIL_ACCOUNT, false);
    for (const auto& identity : pim::list_sources(registry.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY, true)) {
      auto* ext = static_cast<ESourceMailIdentity*>(e_source_get_extension(identity.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY));
      Offer offer;
      offer.id = str(e_source_get_uid(identity.get()));
      offer.full_name = str(e_source_mail_identity_get_name(ext));
      offer.address = str(e_source_mail_identity_get_address(ext));
      offer.name = pim::display_name(identity.get());
      if (offer.address.empty()) continue;
      for (const auto& account : accounts) {
        auto* mail = static_cast<ESourceMailAccount*>(e_source_get_extension(account.get(), E_SOURCE_EXTENSION_MAIL_ACCOUNT));
        if (str(e_source_mail_account_get_identity_uid(mail)) != offer.id) continue;
        offer.name = pim::display_name(account.get());
        if (str(e_source_backend_get_backend_name(E_SOURCE_BACKEND(mail))) == "maildir") {
          offer.maildir = maildir_path(account.get());
        }
        break;
      }
      out.push_back(std::move(offer));
    }
  } catch (const std::exception&) {
    // No registry: nothing to offer.
  }
  return out;
}

}  // namespace orvane::mail
