// The layer over Evolution Data Server, the desktop's store of calendars, task lists and address
// books (GNOME Calendar, Contacts and To Do share it): the source registry (libedataserver's
// ESourceRegistry) and calendar clients (libecal's ECalClient), called in process through their
// synchronous API. No child program, temporary file or personal data on a command line.
//
// The commands use the registry and clients that `EdsClients` (clients.hpp) keeps connected on a
// thread of its own; the calls on them run on the caller's thread (a thread of the blocking pool)
// inside an `EdsScope`: a GMainContext of its own, pushed as the thread's default for the scope's
// life, so that whatever a call attaches lands there and never on the GTK main loop. The
// functions below open things afresh, for the observer, the tests and the benchmarks.
#pragma once

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvane::pim {

// A failure of EDS (no session bus, no registry, a backend that refused): what() is
// "<what>: <GLib's message>".
class EdsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EdsError for `error` (taking it over) with the message prefixed by `what`.
[[noreturn]] void throw_gerror(GError* error, const std::string& what);

// One owned GObject reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* owned) : p_(owned) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }
  static Ref borrow(T* p) { return Ref(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) g_object_unref(p_);
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A GMainContext of the calling thread's own, pushed as its default while the scope lives.
class EdsScope {
 public:
  EdsScope();
  ~EdsScope();
  EdsScope(const EdsScope&) = delete;
  EdsScope& operator=(const EdsScope&) = delete;
  GMainContext* context() const { return context_; }
  // Runs what is pending on the context without waiting.
  void drain();

 private:
  GMainContext* context_;
};

// The source registry of the session. Throws EdsError ("calendar store unavailable: ...").
Ref<ESourceRegistry> open_registry();

// The registry's sources that have `extension` (E_SOURCE_EXTENSION_CALENDAR, _TASK_LIST,
// _ADDRESS_BOOK), enabled ones only when `enabled_only`, in registry order: by display name, then
// by UID.
std::vector<Ref<ESource>> list_sources(ESourceRegistry* registry, const char* extension, bool enabled_only);

// A connected client of `source`. Throws EdsError ("cannot open <name>: ...").
Ref<ECalClient> connect_calendar(ESource* source, ECalClientSourceType type);

// Whether the backend takes changes. A client that reads as read-only asks its backend again
// first: the answer of a backend that was still opening may be stale.
bool writable(ECalClient* client);

// `e_source_get_display_name`, never null.
std::string display_name(ESource* source);

}  // namespace orvane::pim
