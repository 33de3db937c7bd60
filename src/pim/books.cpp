#include "pim/books.hpp"

#include <algorithm>
#include <cstdio>

namespace orvane::pim {

namespace {

// As for calendars: a connect does not wait for a backend to go online.
constexpr guint32 kConnectWaitSeconds = static_cast<guint32>(-1);

// The cache's context as the thread's default while it lives (the registry and new clients attach
// their subscriptions there).
class Pushed {
 public:
  explicit Pushed(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
  ~Pushed() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  }
  Pushed(const Pushed&) = delete;
  Pushed& operator=(const Pushed&) = delete;

 private:
  GMainContext* context_;
};

}  // namespace

Ref<EBookClient> connect_book(ESource* source) {
  GError* error = nullptr;
  EClient* client = e_book_client_connect_sync(source, kConnectWaitSeconds, nullptr, &error);
  if (!client) throw_gerror(error, "cannot open " + display_name(source));
  return Ref<EBookClient>(E_BOOK_CLIENT(client));
}

BookClients::BookClients() : context_(g_main_context_new()) {}

BookClients::~BookClients() {
  {
    std::lock_guard lock(mutex_);
    Pushed pushed(context_);
    clients_.clear();
    registry_.reset();
  }
  g_main_context_unref(context_);
}

std::vector<Book> BookClients::enabled() {
  std::lock_guard lock(mutex_);
  // What the registry and the clients were told since the last call (sources added or changed).
  Pushed pushed(context_);
  if (!registry_) {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) throw_gerror(error, "contacts store unavailable");
    registry_ = Ref<ESourceRegistry>(registry);
  }
  std::vector<Book> out;
  std::vector<Book> kept;
  for (auto& source : list_sources(registry_.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK, true)) {
    const char* uid_c = e_source_get_uid(source.get());
    const std::string uid = uid_c ? uid_c : "";
    Book book{uid, display_name(source.get()), {}};
    const auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Book& b) { return b.uid == uid; });
    if (it != clients_.end()) {
      book.client = Ref<EBookClient>::borrow(it->client.get());
    } else {
      try {
        book.client = connect_book(source.get());
      } catch (const EdsError& e) {
        std::fprintf(stderr, "[orvane] address book skipped: %s\n", e.what());
        continue;
      }
    }
    kept.push_back({uid, book.name, Ref<EBookClient>::borrow(book.client.get())});
    out.push_back(std::move(book));
  }
  // Books no longer enabled (or gone) are let go.
  clients_ = std::move(kept);
  return out;
}

void BookClients::forget(const std::string& uid) {
  std::lock_guard lock(mutex_);
  Pushed pushed(context_);
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [&](const Book& b) { return b.uid == uid; }),
                 clients_.end());
}

void BookClients::reset() {
  std::lock_guard lock(mutex_);
  Pushed pushed(context_);
  clients_.clear();
  registry_.reset();
}

}  // namespace orvane::pim
