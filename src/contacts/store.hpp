// The contacts of the desktop's enabled address books (Evolution Data Server), in process on the
// caller's thread (a thread of the blocking pool), each call under a GMainContext of its own.
//
// Reading never asks: `list_answer` and `get_answer` give {"contacts": [...]} / {"contact": {...}}
// or {"error": token} with the consent's status ("restricted", "denied", "notDetermined"), "bad-id"
// (an empty identifier) or "not-found", as `parse_inproc` (answers.hpp) reads them. Changing asks
// first while the consent is not determined (within ContactsState::ask_limit); `update` and
// `remove` throw ChangeError with the message of what went wrong, StoreUnavailable when EDS
// cannot be reached.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane {
class ContactsState;
namespace pim {
class PimState;
}
}  // namespace orvane

namespace orvane::contacts {

class ChangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every contact of the enabled books, without pictures, sorted by full name (the UI language's
// collation), then by id. Throws pim::EdsError when the registry cannot be reached.
nlohmann::json list_answer(ContactsState& contacts, pim::PimState& pim, std::string_view lang);

// The contact with the UID `id` (the first enabled book that has it), with its picture.
nlohmann::json get_answer(ContactsState& contacts, pim::PimState& pim, std::string_view lang, const std::string& id);

// Applies the update payload (its JSON text) to the contact `id` in one save, then answers the
// contact as saved, read again with its picture.
nlohmann::json update(ContactsState& contacts, pim::PimState& pim, std::string_view lang, const std::string& id,
                      const std::string& payload);

// Deletes the contact `id`.
void remove(ContactsState& contacts, pim::PimState& pim, std::string_view lang, const std::string& id);

}  // namespace orvane::contacts
