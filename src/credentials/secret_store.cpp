/*
 * Turns item names into libsecret calls that store, look up, search for and clear secrets. The
 * four public functions share one path: check the name, take the shared service connection, make
 * one blocking call, and hand a GLib error to `fail`, which throws. The name is checked first, so
 * a bad one throws std::invalid_argument before D-Bus is touched. GLib and libsecret objects are
 * released by the unique_ptr wrappers or by hand before any throw that follows.
 */
#include "credentials/secret_store.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace orvane::credentials {

namespace {

const SecretSchema* schema() {
  // A function-local static is built once, even when several threads make the first call together.
  static const SecretSchema s = [] {
    // Zeroing matters: libsecret reads the attributes up to the first null name, so the slot after
    // the four filled ones ends the list.
    SecretSchema out{};
    out.name = kSchemaName;
    out.flags = SECRET_SCHEMA_NONE;
    std::size_t i = 0;
    for (const char* attribute : kAttributeNames) out.attributes[i++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return out;
  }();
  return &s;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// Failures that mean the keyring daemon is not (or no longer) there.
bool keyring_gone(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

// Ends a call that failed with `error` (which it frees). The shared connection is dropped, so
// that the next call opens a fresh session: the keyring daemon may have gone or restarted.
[[noreturn]] void fail(GError* error) {
  // The text and the kind of failure are taken out first because both live in `error`, which is
  // freed before the throw.
  const std::string message = error->message;
  const bool gone = keyring_gone(error);
  g_error_free(error);
  secret_service_disconnect();
  if (gone) throw KeyringUnavailable(message);
  throw std::runtime_error(message);
}

// The shared connection to the Secret Service, with its session open.
Service connect() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  // Any failure to get the service counts as an unavailable keyring, whatever its error code;
  // `keyring_gone` sorts only the failures of later calls.
  if (!service) {
    const std::string message = error->message;
    g_error_free(error);
    throw KeyringUnavailable(message);
  }
  return Service(service);
}

// The attributes of `name` as libsecret takes them; the table points into `name`.
Attributes attributes_of(const ItemName& name) {
  // The table is made without destroy functions, so it frees no keys or values, and the ItemName
  // must outlive it.
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [key, value] : name.attributes) {
    const bool known = std::find_if(std::begin(kAttributeNames), std::end(kAttributeNames),
                                    [&](const char* k) { return key == k; }) != std::end(kAttributeNames);
    if (!known) throw std::invalid_argument("unknown keyring attribute `" + key + "`");
    // The values travel as C strings: one holding "a", NUL, "b" would arrive as "a" and name a
    // different item.
    if (value.empty() || value.find('\0') != std::string::npos ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
      throw std::invalid_argument("keyring attribute `" + key + "` must be non-empty UTF-8 text without NUL");
    }
    g_hash_table_insert(table.get(), const_cast<char*>(key.c_str()), const_cast<char*>(value.c_str()));
  }
  return table;
}

}  // namespace

KeyringUnavailable::KeyringUnavailable(const std::string& reason)
    : std::runtime_error("no keyring available (Secret Service): " + reason) {}

void store_secret(const ItemName& name, std::string_view secret) {
  const Attributes attributes = attributes_of(name);
  const Service service = connect();
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored = secret_service_store_sync(
      service.get(), schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, name.label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  if (!stored) fail(error);
}

std::optional<std::string> lookup_secret(const ItemName& name) {
  const Attributes attributes = attributes_of(name);
  const Service service = connect();
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(service.get(), schema(), attributes.get(), nullptr, &error);
  // A null value means either a failure or no such item, so the error has to be tested first.
  if (error) fail(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes, length);
  // Released before the text check, so the throw below leaks nothing.
  secret_value_unref(value);
  if (!g_utf8_validate(secret.data(), static_cast<gssize>(secret.size()), nullptr)) {
    throw std::runtime_error("the stored secret is not UTF-8 text");
  }
  return secret;
}

bool has_secret(const ItemName& name) {
  const Attributes attributes = attributes_of(name);
  const Service service = connect();
  GError* error = nullptr;
  // SECRET_SEARCH_NONE asks neither to unlock items nor to load their secrets, so an item is found
  // by its attributes alone.
  GList* items =
      secret_service_search_sync(service.get(), schema(), attributes.get(), SECRET_SEARCH_NONE, nullptr, &error);
  if (error) fail(error);
  const bool found = items != nullptr;
  g_list_free_full(items, g_object_unref);
  return found;
}

bool delete_secret(const ItemName& name) {
  const Attributes attributes = attributes_of(name);
  const Service service = connect();
  GError* error = nullptr;
  const gboolean deleted = secret_service_clear_sync(service.get(), schema(), attributes.get(), nullptr, &error);
  // FALSE also stands for "nothing matched"; only a set error marks a failure.
  if (error) fail(error);
  return deleted;
}

}  // namespace orvane::credentials
