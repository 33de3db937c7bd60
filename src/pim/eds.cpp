/*
 * Wraps the blocking calls of Evolution Data Server so that failures become EdsError and
 * references are owned by Ref. A caller opens the registry, lists its sources and connects a
 * client to one of them, with an EdsScope around the calls where they need a main context of their
 * own.
 */
#include "pim/eds.hpp"

#include <algorithm>

namespace orvane::pim {

namespace {

// A connect does not wait for a backend to go online ((guint32) -1): without a network monitor even
// the local backends would hold every call for the whole wait, and a network calendar answers
// from its cache meanwhile.
constexpr guint32 kConnectWaitSeconds = static_cast<guint32>(-1);  // no wait

}  // namespace

// The message is copied before the GError that owns it is freed. A null error gives "unknown
// error".
void throw_gerror(GError* error, const std::string& what) {
  std::string message = what + ": " + (error && error->message ? error->message : "unknown error");
  if (error) g_error_free(error);
  throw EdsError(message);
}

EdsScope::EdsScope() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }

// Pending callbacks run while the context is still the thread's default. Push and pop must pair
// up, so the scope has to end on the thread that made it, in reverse order of nesting.
EdsScope::~EdsScope() {
  drain();
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void EdsScope::drain() {
  while (g_main_context_iteration(context_, FALSE)) {
  }
}

Ref<ESourceRegistry> open_registry() {
  GError* error = nullptr;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
  if (!registry) throw_gerror(error, "calendar store unavailable");
  return Ref<ESourceRegistry>(registry);
}

bool writable(ECalClient* client) {
  if (!e_client_is_readonly(E_CLIENT(client))) return true;
  // A failed refresh counts as not writable.
  if (!e_client_retrieve_properties_sync(E_CLIENT(client), nullptr, nullptr)) return false;
  return !e_client_is_readonly(E_CLIENT(client));
}

std::string display_name(ESource* source) {
  const char* name = e_source_get_display_name(source);
  return name ? name : "";
}

std::vector<Ref<ESource>> list_sources(ESourceRegistry* registry, const char* extension, bool enabled_only) {
  GList* list = enabled_only ? e_source_registry_list_enabled(registry, extension)
                             : e_source_registry_list_sources(registry, extension);
  std::vector<Ref<ESource>> out;
  for (GList* l = list; l; l = l->next) out.emplace_back(static_cast<ESource*>(l->data));  // takes the list's refs
  // Frees only the list nodes; the references now belong to the Ref objects.
  g_list_free(list);
  // Names compare by bytes, not by locale. Two sources both called "Personal" are ordered by UID,
  // which keeps the order the same from call to call.
  std::stable_sort(out.begin(), out.end(), [](const Ref<ESource>& a, const Ref<ESource>& b) {
    const std::string an = display_name(a.get()), bn = display_name(b.get());
    if (an != bn) return an < bn;
    const char* au = e_source_get_uid(a.get());
    const char* bu = e_source_get_uid(b.get());
    return std::string(au ? au : "") < std::string(bu ? bu : "");
  });
  return out;
}

Ref<ECalClient> connect_calendar(ESource* source, ECalClientSourceType type) {
  GError* error = nullptr;
  EClient* client = e_cal_client_connect_sync(source, type, kConnectWaitSeconds, nullptr, &error);
  if (!client) throw_gerror(error, "cannot open " + display_name(source));
  return Ref<ECalClient>(E_CAL_CLIENT(client));
}

}  // namespace orvane::pim
