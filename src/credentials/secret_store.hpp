// The keyring layer of the credentials: one secret per item of the Secret Service (the desktop's
// keyring daemon, reached over the D-Bus session bus through libsecret), every item filed under
// the schema "org.orvane.Credential" with string attributes that name it and a label that says
// what it is without showing the secret. Storing replaces the item with the same attributes, so
// an item name holds at most one secret.
//
// Every call is synchronous: it may block on D-Bus, and for as long as the keyring daemon keeps
// an unlock prompt open, so callers run it on a thread that may block (never the main loop). The
// calls are safe from any number of threads at once. Nothing here logs, and no error text carries
// a secret.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::credentials {

// The schema every item of ours is filed under.
inline constexpr const char* kSchemaName = "org.orvane.Credential";

// The attributes an item may carry: `service` and `account` always, `root` (a workspace root) and
// `profile` (an AI profile id) where they apply.
inline constexpr const char* kAttributeNames[] = {"service", "account", "root", "profile"};

// One item: its attributes (keys among kAttributeNames; values non-empty UTF-8 without NUL) and
// the label the keyring shows for it.
struct ItemName {
  std::map<std::string, std::string> attributes;
  std::string label;
};

// No Secret Service could be reached: no session bus, or no keyring daemon on it.
// what(): "no keyring available (Secret Service): " followed by GLib's error message.
struct KeyringUnavailable : std::runtime_error {
  explicit KeyringUnavailable(const std::string& reason);
};

// Stores `secret` (any bytes; text is stored as UTF-8 text) as the item `name` in the default
// collection, replacing the secret and label of an item with the same attributes. Throws
// KeyringUnavailable, or std::runtime_error with the keyring's own message.
void store_secret(const ItemName& name, std::string_view secret);

// The secret of the item `name`, or none when there is no such item. Throws KeyringUnavailable,
// or std::runtime_error with the keyring's own message (also "the stored secret is not UTF-8
// text" for a secret that is not text).
std::optional<std::string> lookup_secret(const ItemName& name);

// Whether the item `name` exists; the secret is not read (a locked item counts). Throws
// KeyringUnavailable, or std::runtime_error with the keyring's own message.
bool has_secret(const ItemName& name);

// Deletes the item `name`; answers whether there was one. Throws KeyringUnavailable, or
// std::runtime_error with the keyring's own message.
bool delete_secret(const ItemName& name);

}  // namespace orvane::credentials
