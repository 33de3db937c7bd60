/*
 * Names the keyring item of an SSH profile and registers the commands that store, test for and
 * delete its password. Storing and deleting let keyring errors through to the caller, while the
 * test turns them into false.
 */
#include "credentials/ssh_secrets.hpp"

namespace orvane::credentials {

ItemName ssh_secret_item(const std::string& id) {
  return {{{"service", "orvane-ssh"}, {"account", id}}, std::string(ORVANE_PRODUCT_NAME) + " SSH password of profile " + id};
}

std::optional<std::string> keychain_get(const std::string& id) {
  try {
    return lookup_secret(ssh_secret_item(id));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace orvane::credentials

namespace orvane {

using nlohmann::json;

void register_ssh_secret_commands(Dispatcher& d) {
  using namespace credentials;
  d.register_command("ssh_secret_set", [](const Args& args, const CallContext&) -> json {
    store_secret(ssh_secret_item(args.get<std::string>("id")), args.get<std::string>("password"));
    return nullptr;
  });
  d.register_command("ssh_secret_has", [](const Args& args, const CallContext&) -> json {
    // This reads the secret instead of calling `has_secret`, so an item whose secret is not UTF-8
    // text answers false.
    return keychain_get(args.get<std::string>("id")).has_value();
  });
  d.register_command("ssh_secret_delete", [](const Args& args, const CallContext&) -> json {
    delete_secret(ssh_secret_item(args.get<std::string>("id")));
    return nullptr;
  });
}

}  // namespace orvane
