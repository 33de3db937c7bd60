/*
 * Handles the dispatcher's commands for storing, reading and deleting keyring secrets. A
 * credential command first turns its arguments into an item name through named_item, which throws
 * before the keyring is touched if they name no item; the bot token commands use one fixed item
 * instead. Failures leave a handler as exceptions, and success without a result is a JSON null.
 * register_credential_commands ties the handlers to their names and adds the SSH password
 * commands.
 */
#include "credentials/commands.hpp"

#include <string>

#include "credentials/bot_token.hpp"
#include "credentials/items.hpp"
#include "credentials/secret_store.hpp"
#include "credentials/ssh_secrets.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using namespace credentials;

[[noreturn]] void refuse(const Args& args, std::string_view key, std::string_view reason) {
  throw std::invalid_argument(invalid_args_message(args.command().name, key, reason));
}

// An identifying argument: non-empty text without NUL (the keyring's attributes are C strings).
std::string identifier(const Args& args, std::string_view key) {
  std::string value = args.get<std::string>(key);
  if (value.empty()) refuse(args, key, "must not be empty");
  if (value.find('\0') != std::string::npos) refuse(args, key, "must not contain NUL");
  return value;
}

// The item that `root`, `kind` and `id` name.
ItemName named_item(const Args& args) {
  const std::string root = identifier(args, "root");
  const std::string kind_name = args.get<std::string>("kind");
  const auto kind = credential_kind(kind_name);
  // refuse throws and is marked noreturn, so kind holds a value from here on.
  if (!kind) refuse(args, "kind", "expected \"provider\", \"transcription\", \"webhook\" or \"share\", got \"" + kind_name + "\"");
  std::string profile;
  if (*kind == CredentialKind::Provider) {
    if (!args.has("id")) refuse(args, "id", "a provider key needs the AI profile's id");
    profile = identifier(args, "id");
  } else if (args.has("id")) {
    // A stray id is refused rather than ignored, so a caller cannot believe that it selected a
    // separate item.
    refuse(args, "id", "only a provider key belongs to an AI profile");
  }
  return credential_item(*kind, root, profile);
}

json credential_set(const Args& args, const CallContext&) {
  // The name is checked before the value is read, so with both wrong the error is about the name.
  const ItemName item = named_item(args);
  const std::string value = args.get<std::string>("value");
  if (value.empty()) {
    delete_secret(item);
  } else {
    store_secret(item, value);
  }
  return nullptr;
}

json credential_get(const Args& args, const CallContext&) {
  const auto value = lookup_secret(named_item(args));
  return value ? json(*value) : json(nullptr);
}

json credential_delete(const Args& args, const CallContext&) {
  delete_secret(named_item(args));
  return nullptr;
}

json discord_bot_token_set(const Args& args, const CallContext&) {
  // Only the cleaned text is stored, since bot_token_get hands it out without cleaning it again. A
  // refused paste throws before store_secret, which leaves an earlier token in place.
  const auto token = clean_bot_token(args.get<std::string>("token"));
  if (!token) throw std::invalid_argument("Invalid Discord bot token");
  store_secret(bot_token_item(), *token);
  return nullptr;
}

// Only a missing keyring is an error: a keyring that answers but fails otherwise holds no token
// that could be used.
json discord_bot_token_has(const Args&, const CallContext&) {
  try {
    return has_secret(bot_token_item());
  } catch (const KeyringUnavailable&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

json discord_bot_token_delete(const Args&, const CallContext&) {
  delete_secret(bot_token_item());
  return nullptr;
}

}  // namespace

void register_credential_commands(Dispatcher& d) {
  d.register_command("credential_set", credential_set);
  d.register_command("credential_get", credential_get);
  d.register_command("credential_delete", credential_delete);
  d.register_command("discord_bot_token_set", discord_bot_token_set);
  d.register_command("discord_bot_token_has", discord_bot_token_has);
  d.register_command("discord_bot_token_delete", discord_bot_token_delete);
  register_ssh_secret_commands(d);
}

}  // namespace orvane
