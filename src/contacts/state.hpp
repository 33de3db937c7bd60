// The contacts' managed state: the address books kept connected between calls and how long a
// change waits for the user's answer to the consent question.
#pragma once

#include <chrono>

#include "pim/books.hpp"

namespace orvane {

class ContactsState {
 public:
  pim::BookClients books;
  std::chrono::milliseconds ask_limit{std::chrono::seconds(30)};
};

}  // namespace orvane
