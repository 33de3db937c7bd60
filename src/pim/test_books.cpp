/*
 * Fills, empties and reads address books by uid for tests. Each call opens a client of its own
 * through `book_of`, uses it synchronously within an `EdsScope`, and turns a GLib error into a
 * `std::runtime_error`.
 */
#include "pim/test_books.hpp"

#include <stdexcept>

#include "pim/books.hpp"
#include "pim/eds.hpp"

namespace orvane::pim::testing {

namespace {

// Takes over the error and frees it, so a caller must not touch the pointer afterwards. Null gives
// a fixed text.
std::string error_text(GError* error) {
  std::string m = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return m;
}

Ref<EBookClient> book_of(const std::string& uid) {
  auto registry = open_registry();
  Ref<ESource> source(e_source_registry_ref_source(registry.get(), uid.c_str()));
  if (!source) throw std::runtime_error("no source " + uid);
  return connect_book(source.get());
}

}  // namespace

void add_vcards(const std::string& uid, const std::vector<std::string>& vcards) {
  EdsScope scope;
  auto client = book_of(uid);
  GSList* contacts = nullptr;
  for (const auto& v : vcards) {
    EContact* c = e_contact_new_from_vcard(v.c_str());
    if (!c) throw std::runtime_error("not a vCard: " + v.substr(0, 200));
    contacts = g_slist_prepend(contacts, c);
  }
  // Prepending costs the same at each step but leaves the list backwards: A, B, C is held as C, B,
  // A until this restores the caller's order.
  contacts = g_slist_reverse(contacts);
  GError* error = nullptr;
  GSList* uids = nullptr;
  // An empty input leaves a null list, which counts as success without a call to the book.
  const bool ok = contacts == nullptr || e_book_client_add_contacts_sync(client.get(), contacts,
                                                                         E_BOOK_OPERATION_FLAG_NONE, &uids, nullptr,
                                                                         &error);
  g_slist_free_full(contacts, g_object_unref);
  g_slist_free_full(uids, g_free);
  if (!ok) throw std::runtime_error("add contacts: " + error_text(error));
}

void clear_book(const std::string& uid) {
  EdsScope scope;
  auto client = book_of(uid);
  GSList* uids = nullptr;
  GError* error = nullptr;
  // Fetches only the uids, which is what the removal takes. A book without contacts yields a null
  // list, and the removal is then skipped.
  if (!e_book_client_get_contacts_uids_sync(client.get(), "(contains \"x-evolution-any-field\" \"\")", &uids, nullptr,
                                            &error)) {
    throw std::runtime_error("list: " + error_text(error));
  }
  const bool ok =
      uids == nullptr ||
      e_book_client_remove_contacts_sync(client.get(), uids, E_BOOK_OPERATION_FLAG_NONE, nullptr, &error);
  g_slist_free_full(uids, g_free);
  if (!ok) throw std::runtime_error("remove: " + error_text(error));
}

std::string stored_vcard(const std::string& uid, const std::string& contact_uid) {
  EdsScope scope;
  auto client = book_of(uid);
  EContact* c = nullptr;
  GError* error = nullptr;
  if (!e_book_client_get_contact_sync(client.get(), contact_uid.c_str(), &c, nullptr, &error)) {
    throw std::runtime_error("get: " + error_text(error));
  }
  // Written out as vCard 3.0, so a contact that was added as version 4 does not come back as the
  // same text.
  gchar* text = e_vcard_to_string(E_VCARD(c), EVC_FORMAT_VCARD_30);
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(c);
  return out;
}

}  // namespace orvane::pim::testing
