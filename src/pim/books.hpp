// The desktop's address books (libebook's EBookClient over the source registry), kept connected
// between calls: opening the registry and a book costs round trips to EDS's factories that a
// listing of the whole address book should not pay each time.
//
// The registry and the clients live on a GMainContext of their own, pushed only while one of them
// is made and run (without waiting) at each call, so that the registry sees books added, removed,
// enabled or disabled. A client whose call failed is forgotten and made anew at the next call.
// The synchronous calls of the clients themselves are D-Bus calls that need no main loop: they
// run on the caller's thread, under its own EdsScope, several at once.
#pragma once

#include <libebook/libebook.h>

#include <mutex>
#include <string>
#include <vector>

#include "pim/eds.hpp"

namespace orvane::pim {

// One enabled address book with its connected client.
struct Book {
  std::string uid;
  std::string name;
  Ref<EBookClient> client;
};

class BookClients {
 public:
  BookClients();
  ~BookClients();
  BookClients(const BookClients&) = delete;
  BookClients& operator=(const BookClients&) = delete;

  // The enabled address books in registry order (by display name, then UID), each connected; a
  // book that cannot be opened is left out (and logged). Throws EdsError ("contacts store
  // unavailable: ...") when the registry cannot be reached.
  std::vector<Book> enabled();

  // Drops the client of `uid` (after a failed call), so that the next call connects again.
  void forget(const std::string& uid);
  // Drops the registry and every client.
  void reset();

 private:
  std::mutex mutex_;
  GMainContext* context_;
  Ref<ESourceRegistry> registry_;
  std::vector<Book> clients_;  // by UID, in no order
};

// A new connected client of `source`. Throws EdsError ("cannot open <name>: ...").
Ref<EBookClient> connect_book(ESource* source);

}  // namespace orvane::pim
