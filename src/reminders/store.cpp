/*
 * Carries out the reminder commands on the task lists of Evolution Data Server. Each public
 * operation first checks consent, then opens an EdsScope and a Session, which supplies the
 * registry, the lists and their clients. Reads turn iCalendar components into JSON text; changes
 * to a reminder fetch its component, alter the copy in memory and save it, so a failure before the
 * save leaves the stored reminder as it was. Errors leave as Failure, or as Unavailable when the
 * registry cannot be reached. One process-wide lock covers finding or making a list.
 */
#include "reminders/store.hpp"

#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>
#include <vector>

#include "pim/clients.hpp"
#include "pim/consent.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"
#include "reminders/due.hpp"

namespace orvane::reminders {

namespace {

using nlohmann::json;
using namespace pim;

constexpr const char* kTaskList = E_SOURCE_EXTENSION_TASK_LIST;
constexpr ECalClientSourceType kTasks = E_CAL_CLIENT_SOURCE_TYPE_TASKS;

// Lists are made one at a time in this process, so that two calls naming one missing list make
// one list.
std::mutex g_list_making;

// The library may return null for a property that is absent; a std::string must not be built from
// null.
std::string text_of(const char* s) { return s ? s : ""; }

// The message is copied out before the error that owns it is freed. A null error, or one without a
// message, reads "unknown error".
std::string gerror_text(GError* error) {
  std::string m = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return m;
}

// These answers count as "this list does not have it", so find goes on to the next list at once
// instead of trying again on a new connection.
bool not_found(const GError* error) {
  return error && (g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND) ||
                   g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_NOT_SUPPORTED));
}

std::string format_utc(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

// tm_isdst at -1 leaves it to mktime to find whether summer time applies at that midnight.
std::int64_t local_midnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

void remove_properties(ICalComponent* comp, ICalPropertyKind kind) {
  // Asks for the first property again after each removal, so the loop does not step on from a
  // property that is gone, and repeated ones are removed too.
  while (ICalProperty* p = i_cal_component_get_first_property(comp, kind)) {
    i_cal_component_remove_property(comp, p);
    g_object_unref(p);
  }
}

// The moment of a DUE: its own zone (TZID, as the list knows it), UTC, or local for a floating time
// and a DATE (its midnight).
std::optional<std::int64_t> due_of(ECalClient* client, ICalComponent* comp) {
  ICalProperty* prop = i_cal_component_get_first_property(comp, I_CAL_DUE_PROPERTY);
  if (!prop) return std::nullopt;
  ICalTime* t = i_cal_property_get_due(prop);
  std::optional<std::int64_t> out;
  // A DUE that is present but null or invalid gives no moment, and the record is written without
  // dueIso.
  if (t && !i_cal_time_is_null_time(t) && i_cal_time_is_valid_time(t)) {
    if (i_cal_time_is_date(t)) {
      // A day counts from local midnight: 5 March 2025 in Seoul becomes 2025-03-04T15:00:00Z.
      out = local_midnight(i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t));
    } else if (i_cal_time_is_utc(t)) {
      out = static_cast<std::int64_t>(i_cal_time_as_timet(t));
    } else {
      ICalTimezone* zone = nullptr;
      if (ICalParameter* tzid = i_cal_property_get_first_parameter(prop, I_CAL_TZID_PARAMETER)) {
        const char* id = i_cal_parameter_get_tzid(tzid);
        // The calendar's own definition of the zone is asked for first, then the library's
        // built-in zones. When neither knows the id, the time is read as local, like one without a
        // TZID.
        if (id && !e_cal_client_get_timezone_sync(client, id, &zone, nullptr, nullptr)) zone = nullptr;
        if (!zone && id) zone = i_cal_timezone_get_builtin_timezone(id);
        g_object_unref(tzid);
      }
      if (zone) {
        out = static_cast<std::int64_t>(i_cal_time_as_timet_with_zone(t, zone));
      } else {
        std::tm tm{};
        tm.tm_year = i_cal_time_get_year(t) - 1900;
        tm.tm_mon = i_cal_time_get_month(t) - 1;
        tm.tm_mday = i_cal_time_get_day(t);
        tm.tm_hour = i_cal_time_get_hour(t);
        tm.tm_min = i_cal_time_get_minute(t);
        tm.tm_sec = i_cal_time_get_second(t);
        tm.tm_isdst = -1;
        out = static_cast<std::int64_t>(std::mktime(&tm));
      }
    }
  }
  if (t) g_object_unref(t);
  g_object_unref(prop);
  return out;
}

// Optional fields are left out rather than sent as null: dueIso without a usable due date, notes
// when empty, and listName when the caller passes no name. Priority is present in each record and
// is 0 when the task has none.
json record_of(ECalClient* client, ICalComponent* comp, const std::string* list_name) {
  json r = {{"id", text_of(i_cal_component_get_uid(comp))},
            {"title", text_of(i_cal_component_get_summary(comp))},
            {"completed", i_cal_component_get_status(comp) == I_CAL_STATUS_COMPLETED},
            {"priority", 0}};
  if (ICalProperty* p = i_cal_component_get_first_property(comp, I_CAL_PRIORITY_PROPERTY)) {
    r["priority"] = i_cal_property_get_priority(p);
    g_object_unref(p);
  }
  if (auto due = due_of(client, comp)) r["dueIso"] = format_utc(*due);
  const std::string notes = text_of(i_cal_component_get_description(comp));
  if (!notes.empty()) r["notes"] = notes;
  if (list_name) r["listName"] = *list_name;
  return r;
}

// Serialising throws when a string is not valid UTF-8, which text stored by another program can
// cause; the error is turned into a Failure.
std::string dump(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception&) {
    throw Failure("JSON 직렬화 실패");
  }
}

// A day is stored as a DATE value without a zone, so it stays the same day wherever it is read. A
// time is stored in UTC: 10:30 in Seoul becomes 01:30Z. The caller owns the returned object.
ICalTime* ical_due(const Due& due) {
  if (due.date_only) {
    ICalTime* d = i_cal_time_new_null_time();
    i_cal_time_set_date(d, due.year, due.month, due.day);
    i_cal_time_set_is_date(d, TRUE);
    return d;
  }
  return i_cal_time_new_from_timet_with_zone(static_cast<time_t>(due_moment(due)), FALSE,
                                             i_cal_timezone_get_utc_timezone());
}

void set_due(ICalComponent* comp, const Due& due) {
  // The old DUE goes first; adding a property does not replace one of the same kind, and the task
  // would end up with two.
  remove_properties(comp, I_CAL_DUE_PROPERTY);
  ICalTime* t = ical_due(due);
  // The component takes over the new property, while the time it was made from still belongs to
  // this function and is released below.
  i_cal_component_take_property(comp, i_cal_property_new_due(t));
  g_object_unref(t);
}

// An unreadable text becomes a Failure that quotes it. Callers rely on the throw to stop before
// anything is saved.
Due parsed_due(const std::string& text) {
  auto due = parse_due(text);
  if (!due) throw Failure("마감일 형식을 해석할 수 없습니다: " + text);
  return *due;
}

// One reminder found by its UID, with its list.
struct Found {
  Ref<ESource> source;
  Ref<ECalClient> client;
  Ref<ICalComponent> comp;
};

// The VTODO itself of what get_object answers (a VCALENDAR when it has detached instances).
Ref<ICalComponent> the_task(ICalComponent* comp) {
  if (i_cal_component_isa(comp) != I_CAL_VCALENDAR_COMPONENT) return Ref<ICalComponent>::borrow(comp);
  // The task wanted is the one without a RECURRENCE-ID. If each VTODO has one, the first is used;
  // with no VTODO at all the result is empty. The result is a clone, so changing it does not touch
  // the VCALENDAR it came from.
  Ref<ICalComponent> first;
  for (ICalComponent* c = i_cal_component_get_first_component(comp, I_CAL_VTODO_COMPONENT); c;
       c = i_cal_component_get_next_component(comp, I_CAL_VTODO_COMPONENT)) {
    Ref<ICalComponent> held(c);
    if (!first) first = Ref<ICalComponent>::borrow(c);
    ICalProperty* rid = i_cal_component_get_first_property(c, I_CAL_RECURRENCEID_PROPERTY);
    if (!rid) return Ref<ICalComponent>(i_cal_component_clone(c));
    g_object_unref(rid);
  }
  return first ? Ref<ICalComponent>(i_cal_component_clone(first.get())) : Ref<ICalComponent>();
}

// Holds what one operation needs: the registry, opened at construction, and the client pool of the
// state, which must outlive the session. Clients come from that pool, and forget drops a list's
// client so that the next request connects anew.
class Session {
 public:
  explicit Session(PimState& state) : clients_(state.clients()) {
    try {
      registry_ = clients_.registry();
    } catch (const EdsError& e) {
      throw Unavailable(e.what());
    }
  }

  ESourceRegistry* registry() const { return registry_.get(); }

  std::vector<Ref<ESource>> lists() const { return list_sources(registry_.get(), kTaskList, true); }

  Ref<ECalClient> client(ESource* source) {
    try {
      return clients_.calendar(source, kTasks);
    } catch (const EdsError& e) {
      throw Failure(e.what());
    }
  }

  // The components of a list matching `sexp`; a failed call is tried once more on a fresh
  // connection. None when the list cannot be read, with the reason in `why`.
  std::optional<std::vector<Ref<ICalComponent>>> objects(ESource* source, Ref<ECalClient>& client, const char* sexp,
                                                          std::string& why) {
    // The client is requested inside the loop, so the second attempt uses the new connection made
    // after forget. It is handed back through the parameter because record_of needs it to look up
    // time zones. A failed connect ends at once, without a second attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        client = clients_.calendar(source, kTasks);
      } catch (const EdsError& e) {
        why = e.what();
        return std::nullopt;
      }
      GSList* list = nullptr;
      GError* error = nullptr;
      if (e_cal_client_get_object_list_sync(client.get(), sexp, &list, nullptr, &error)) {
        std::vector<Ref<ICalComponent>> out;
        out.reserve(g_slist_length(list));
        for (GSList* l = list; l; l = l->next) out.emplace_back(static_cast<ICalComponent*>(l->data));
        g_slist_free(list);
        return out;
      }
      const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
                             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
                             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
      why = timed_out ? "미리알림 조회 시간 초과" : "미리알림 조회 실패: " + gerror_text(error);
      g_clear_error(&error);
      clients_.forget(text_of(e_source_get_uid(source)));
    }
    return std::nullopt;
  }

  // The first enabled task list, in registry order, named exactly `name`.
  Ref<ESource> list_named(const std::string& name) const {
    // Lists sharing a name are told apart by order alone: the first one is returned, and later
    // ones cannot be reached by name.
    for (auto& s : lists()) {
      if (display_name(s.get()) == name) return std::move(s);
    }
    return {};
  }

  // The list named `name`, made (a local task list) when there is none.
  Ref<ESource> list_made(const std::string& name) {
    // The lock is taken before the search. If only the making were locked, two callers could both
    // find the name missing and make two lists.
    std::lock_guard turn(g_list_making);
    if (auto found = list_named(name)) return found;
    GError* error = nullptr;
    Ref<ESource> scratch(e_source_new(nullptr, nullptr, &error));
    if (!scratch) throw Failure("미리알림 목록 생성 실패: " + gerror_text(error));
    e_source_set_display_name(scratch.get(), name.c_str());
    e_source_set_parent(scratch.get(), new_list_parent().c_str());
    // Asking for the extension also creates it on the new source, and this is what marks the
    // source as a task list.
    auto* ext = static_cast<ESourceBackend*>(e_source_get_extension(scratch.get(), kTaskList));
    e_source_backend_set_backend_name(ext, "local");
    if (!e_source_registry_commit_source_sync(registry_.get(), scratch.get(), nullptr, &error)) {
      throw Failure("미리알림 목록 생성 실패: " + gerror_text(error));
    }
    // The registry's own source is fetched by UID after the commit; the scratch object only
    // described the list to be made.
    const std::string uid = text_of(e_source_get_uid(scratch.get()));
    Ref<ESource> made(e_source_registry_ref_source(registry_.get(), uid.c_str()));
    if (!made) throw Failure("미리알림 목록을 만들 수 없습니다");
    // The calendar factory learns of the new list a moment after the registry: its first
    // connect waits for that (up to 10 s).
    for (int attempt = 0;; ++attempt) {
      try {
        clients_.calendar(made.get(), kTasks);
        break;
      } catch (const EdsError& e) {
        if (attempt >= 200) throw Failure(std::string("미리알림 목록을 만들 수 없습니다: ") + e.what());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return made;
  }

  // A reminder by UID over every list, in registry order.
  std::optional<Found> find(const std::string& uid) {
    for (auto& source : lists()) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        Ref<ECalClient> client;
        try {
          client = clients_.calendar(source.get(), kTasks);
        } catch (const EdsError& e) {
          std::fprintf(stderr, "[orvane] task list skipped: %s\n", e.what());
          // Leaves only the attempts for this list; the search goes on with the next, so one
          // unreachable list does not hide reminders in the others.
          break;
        }
        ICalComponent* comp = nullptr;
        GError* error = nullptr;
        if (e_cal_client_get_object_sync(client.get(), uid.c_str(), nullptr, &comp, nullptr, &error)) {
          Ref<ICalComponent> held(comp);
          auto task = the_task(comp);
          if (task) return Found{Ref<ESource>::borrow(source.get()), std::move(client), std::move(task)};
          break;
        }
        const bool missing = not_found(error);
        g_clear_error(&error);
        if (missing) break;
        // Any other error may come from a dead connection: the client is dropped and the list
        // tried once more. If that fails as well, the next list is searched.
        clients_.forget(text_of(e_source_get_uid(source.get())));
      }
    }
    return std::nullopt;
  }

  // For operations that need the reminder to exist: a missing one becomes a Failure with its id.
  Found found(const std::string& uid) {
    auto f = find(uid);
    if (!f) throw Failure("해당 미리알림을 찾을 수 없습니다: " + uid);
    return std::move(*f);
  }

  void forget(ESource* source) { clients_.forget(text_of(e_source_get_uid(source))); }

 private:
  // The parent of a new list: the default list's, else the first CalDAV list's, else the first
  // list's, else the local lists' own.
  std::string new_list_parent() const {
    // An empty parent does not count as one, so each candidate below is passed over when it has
    // none.
    const auto parent_of = [](ESource* s) { return text_of(e_source_get_parent(s)); };
    if (Ref<ESource> def(e_source_registry_ref_default_task_list(registry_.get())); def && !parent_of(def.get()).empty()) {
      return parent_of(def.get());
    }
    const auto all = list_sources(registry_.get(), kTaskList, false);
    for (const auto& s : all) {
      auto* ext = static_cast<ESourceBackend*>(e_source_get_extension(s.get(), kTaskList));
      if (text_of(e_source_backend_get_backend_name(ext)) == "caldav" && !parent_of(s.get()).empty()) {
        return parent_of(s.get());
      }
    }
    for (const auto& s : all) {
      if (!parent_of(s.get()).empty()) return parent_of(s.get());
    }
    return "local-stub";
  }

  EdsClients& clients_;
  Ref<ESourceRegistry> registry_;
};

// Saves the change for the whole series of a repeating task, not for one occurrence. The caller's
// text goes before the server's message.
void save_change(ECalClient* client, ICalComponent* comp, const char* what) {
  GError* error = nullptr;
  if (!e_cal_client_modify_object_sync(client, comp, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, &error)) {
    throw Failure(std::string(what) + gerror_text(error));
  }
}

}  // namespace

// Korean is the answer for each language other than "en" and "ja".
std::string access_message(std::string_view lang) {
  if (lang == "en") return "Reminders access is not allowed — allow ORVANE in ORVANE Settings > Privacy > Reminders.";
  if (lang == "ja") {
    return "リマインダーへのアクセス権限がありません — ORVANE の設定 > プライバシー > リマインダーで ORVANE を許可してください。";
  }
  return "미리알림 접근 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 미리 알림에서 ORVANE 을 허용하세요.";
}

void Store::check_access() {
  std::string status = state_.consent().status(Service::Reminders);
  // The user is asked only while nothing is decided, and the answer replaces the status. One still
  // undetermined afterwards means nobody answered within the limit, reported apart from a refusal.
  if (status == kNotDetermined) status = state_.request(Service::Reminders, lang_, state_.list_limit);
  if (status == kNotDetermined) throw Failure("미리알림 권한 요청 시간 초과");
  if (status != kAuthorized) throw Failure(access_message(lang_));
}

std::string Store::lists() {
  // Comes before the session, so without consent the operation does not open the registry or read
  // a list.
  check_access();
  // Declared before the session and so destroyed after it: the objects the session and the later
  // locals hold are released while the scope still exists. The other operations keep the same
  // order.
  EdsScope scope;
  Session s(state_);
  json out = json::array();
  for (const auto& source : s.lists()) {
    out.push_back({{"id", text_of(e_source_get_uid(source.get()))}, {"name", display_name(source.get())}});
  }
  return dump(out);
}

std::string Store::fetch(const std::string& list_name) {
  check_access();
  EdsScope scope;
  Session s(state_);
  auto source = s.list_named(list_name);
  // An unknown name is answered with an empty array and no list is made; only create, move and
  // create_list make lists.
  if (!source) return "[]";
  Ref<ECalClient> client;
  std::string why;
  // The expression "#t" is true for each object, so the whole list is returned, completed
  // reminders included.
  const auto comps = s.objects(source.get(), client, "#t", why);
  // With a single list asked for, failing to read it is an error, unlike in incomplete, where a
  // failing list is skipped.
  if (!comps) throw Failure(why);
  json out = json::array();
  for (const auto& comp : *comps) out.push_back(record_of(client.get(), comp.get(), nullptr));
  return dump(out);
}

std::string Store::incomplete() {
  check_access();
  EdsScope scope;
  Session s(state_);
  json out = json::array();
  for (const auto& source : s.lists()) {
    const std::string name = display_name(source.get());
    Ref<ECalClient> client;
    std::string why;
    const auto comps = s.objects(source.get(), client, "#t", why);
    if (!comps) {
      // One list that cannot be read (a network list offline) does not hide the others.
      std::fprintf(stderr, "[orvane] task list %s skipped: %s\n", name.c_str(), why.c_str());
      continue;
    }
    for (const auto& comp : *comps) {
      // Completed tasks are dropped here, after the query, by the same status test that record_of
      // uses for its completed field.
      if (i_cal_component_get_status(comp.get()) == I_CAL_STATUS_COMPLETED) continue;
      out.push_back(record_of(client.get(), comp.get(), &name));
    }
  }
  return dump(out);
}

std::string Store::create(const std::string& list_name, const std::string& title, const std::string& due_text,
                          std::optional<std::int64_t> priority, const std::string& notes) {
  check_access();
  // Read before a list is made: a bad due date leaves nothing behind.
  const std::optional<Due> due = due_text.empty() ? std::nullopt : std::optional<Due>(parsed_due(due_text));
  EdsScope scope;
  Session s(state_);
  Ref<ESource> source;
  // An empty name means the server's default list, and no list is made for it. Any other name is
  // found or made.
  if (list_name.empty()) {
    source = Ref<ESource>(e_source_registry_ref_default_task_list(s.registry()));
    if (!source) throw Failure("기본 미리알림 목록을 찾을 수 없습니다");
  } else {
    source = s.list_made(list_name);
  }
  auto client = s.client(source.get());

  Ref<ICalComponent> todo(i_cal_component_new_vtodo());
  gchar* uid = e_util_generate_uid();
  const std::string id = uid;
  g_free(uid);
  i_cal_component_set_uid(todo.get(), id.c_str());
  i_cal_component_set_summary(todo.get(), title.c_str());
  ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
  i_cal_component_set_dtstamp(todo.get(), now);
  g_object_unref(now);
  // Set explicitly, so a new reminder starts out as open.
  i_cal_component_set_status(todo.get(), I_CAL_STATUS_NEEDSACTION);
  if (due) set_due(todo.get(), *due);
  // Zero and negative priorities are not stored, and such a reminder reads back as 0. Larger
  // values are capped to what an int holds: 3000000000 becomes 2147483647.
  if (priority && *priority > 0) {
    const int p = *priority > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                              : static_cast<int>(*priority);
    i_cal_component_take_property(todo.get(), i_cal_property_new_priority(p));
  }
  if (!notes.empty()) i_cal_component_set_description(todo.get(), notes.c_str());

  gchar* new_uid = nullptr;
  GError* error = nullptr;
  if (!e_cal_client_create_object_sync(client.get(), todo.get(), E_CAL_OPERATION_FLAG_NONE, &new_uid, nullptr,
                                       &error)) {
    // The list's client is dropped, so the next call starts on a new connection. The create itself
    // is not repeated, since a first attempt that did get through would leave the reminder twice.
    s.forget(source.get());
    throw Failure("미리알림 생성 실패: " + gerror_text(error));
  }
  // The server may store the task under a UID of its own. That one is returned when given, because
  // later commands look the reminder up by it.
  std::string made = new_uid && *new_uid ? new_uid : id;
  g_free(new_uid);
  return made;
}

std::string Store::complete(const std::string& id, bool completed) {
  check_access();
  EdsScope scope;
  Session s(state_);
  auto f = s.found(id);
  ICalComponent* comp = f.comp.get();
  // Both properties are removed in either case: reopening must leave neither, and completing again
  // must not add a second one. Completing then writes status, time and 100 percent together.
  remove_properties(comp, I_CAL_COMPLETED_PROPERTY);
  remove_properties(comp, I_CAL_PERCENTCOMPLETE_PROPERTY);
  if (completed) {
    i_cal_component_set_status(comp, I_CAL_STATUS_COMPLETED);
    ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
    i_cal_component_take_property(comp, i_cal_property_new_completed(now));
    g_object_unref(now);
    i_cal_component_take_property(comp, i_cal_property_new_percentcomplete(100));
  } else {
    i_cal_component_set_status(comp, I_CAL_STATUS_NEEDSACTION);
  }
  save_change(f.client.get(), comp, "미리알림 업데이트 실패: ");
  return "ok";
}

std::string Store::update(const std::string& id, const std::optional<std::string>& title,
                          const std::optional<std::string>& due, const std::optional<std::string>& notes) {
  check_access();
  EdsScope scope;
  Session s(state_);
  auto f = s.found(id);
  ICalComponent* comp = f.comp.get();
  // An empty title is ignored, so an update cannot blank a reminder's title.
  if (title && !title->empty()) i_cal_component_set_summary(comp, title->c_str());
  if (due) {
    if (due->empty()) {
      remove_properties(comp, I_CAL_DUE_PROPERTY);
    } else {
      // An unreadable text throws here, before save_change. The title set above exists only in
      // memory and is lost with it.
      set_due(comp, parsed_due(*due));
    }
  }
  if (notes) {
    // Notes are replaced as a whole; an empty text stops after the removal and leaves the reminder
    // without notes.
    remove_properties(comp, I_CAL_DESCRIPTION_PROPERTY);
    if (!notes->empty()) i_cal_component_set_description(comp, notes->c_str());
  }
  save_change(f.client.get(), comp, "미리알림 수정 실패: ");
  return "ok";
}

std::string Store::remove(const std::string& id) {
  check_access();
  EdsScope scope;
  Session s(state_);
  auto f = s.found(id);
  GError* error = nullptr;
  // Removes the whole series of a repeating task. The client is the one the reminder was found
  // through, so no list has to be named.
  if (!e_cal_client_remove_object_sync(f.client.get(), id.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                       E_CAL_OPERATION_FLAG_NONE, nullptr, &error)) {
    throw Failure("미리알림 삭제 실패: " + gerror_text(error));
  }
  return "ok";
}

std::string Store::move(const std::string& id, const std::string& list_name) {
  check_access();
  EdsScope scope;
  Session s(state_);
  auto f = s.found(id);
  // The order matters: the reminder has been found by now, so an unknown id fails without leaving
  // a new empty list.
  auto target = s.list_made(list_name);
  // The UID is kept, so a copy into the same list would clash with the original. Nothing is
  // changed, but the call counts as a success.
  if (e_source_equal(target.get(), f.source.get())) return "ok";
  auto target_client = s.client(target.get());
  // The same reminder, its UID kept, in the target list; then out of the old one.
  GError* error = nullptr;
  // Copied first and removed after: if the copy fails, the reminder is still in its old list.
  if (!e_cal_client_create_object_sync(target_client.get(), f.comp.get(), E_CAL_OPERATION_FLAG_NONE, nullptr,
                                       nullptr, &error)) {
    throw Failure("미리알림 이동 실패: " + gerror_text(error));
  }
  if (!e_cal_client_remove_object_sync(f.client.get(), id.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                       E_CAL_OPERATION_FLAG_NONE, nullptr, &error)) {
    const std::string why = gerror_text(error);
    // Not left in two lists: the copy goes again.
    e_cal_client_remove_object_sync(target_client.get(), id.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                    E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
    throw Failure("미리알림 이동 실패: " + why);
  }
  return "ok";
}

std::string Store::create_list(const std::string& name) {
  check_access();
  // Refused before the registry is opened, so no list without a name is made.
  if (name.empty()) throw Failure("usage: create_list <name>");
  EdsScope scope;
  Session s(state_);
  // Succeeds also when a list of that name exists, as list_made then returns the existing one.
  s.list_made(name);
  return "ok";
}

}  // namespace orvane::reminders
