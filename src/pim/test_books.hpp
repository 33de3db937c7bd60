// Contacts for the tests' own EDS (test_eds.hpp): vCards put into and cleared from its address
// books ("book-friends", and EDS's own "system-address-book") through a client of their own.
#pragma once

#include <string>
#include <vector>

namespace orvane::pim::testing {

// Adds the vCards (vCard 3 or 4 texts, each with its UID) to the book `uid` in one call.
// Throws std::runtime_error.
void add_vcards(const std::string& uid, const std::vector<std::string>& vcards);
// Removes every contact of the book `uid`.
void clear_book(const std::string& uid);
// The vCard text of the contact `contact_uid` as the book `uid` keeps it.
std::string stored_vcard(const std::string& uid, const std::string& contact_uid);

}  // namespace orvane::pim::testing
