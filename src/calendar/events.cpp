/*
 * Lists the occurrences of the desktop's calendars as JSON text and writes new events into them. A
 * listing passes the date check, then the consent check, then expands every enabled calendar into
 * Instance values, which are sorted and appended to the answer as text. Creation validates its
 * input before it asks for consent, picks a target calendar, searches for a duplicate through the
 * same expansion, and saves last. Expected failures return as an error token, while an EdsError
 * not caught here passes to the caller. Both paths open an EdsScope before they touch the clients.
 */
#include "calendar/events.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "calendar/iso_time.hpp"
#include "pim/clients.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"

namespace orvane::calendar {

namespace {

using nlohmann::json;
using namespace pim;

// One occurrence copied out of the library's objects, so it can be sorted and written after the
// callback that filled it has returned. Both times are epoch seconds, for all-day occurrences too.
struct Instance {
  std::string uid, title, location, calendar;
  std::int64_t start = 0, end = 0;
  bool all_day = false;
};

// Epoch seconds of 00:00 local time on a date. mktime carries a day past the month's end into the
// next month, and upcoming_json relies on that: January 33 becomes February 2.
std::int64_t local_midnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // -1 lets mktime decide whether daylight saving applies on that date; a fixed 0 would shift
  // midnight by an hour on summer dates.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

// The instant of an occurrence's time: its own zone, UTC, or (floating times and DATE values) the
// local time zone.
std::int64_t instant_of(ICalTime* t) {
  // Tested first because a DATE has neither a clock time nor a zone to convert.
  if (i_cal_time_is_date(t)) return local_midnight(i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t));
  if (i_cal_time_is_utc(t)) return static_cast<std::int64_t>(i_cal_time_as_timet(t));
  if (ICalTimezone* zone = i_cal_time_get_timezone(t)) {
    return static_cast<std::int64_t>(i_cal_time_as_timet_with_zone(t, zone));
  }
  // No zone is attached, so the wall-clock fields are read as local time: 09:00 stays nine o'clock
  // wherever the desktop is.
  std::tm tm{};
  tm.tm_year = i_cal_time_get_year(t) - 1900;
  tm.tm_mon = i_cal_time_get_month(t) - 1;
  tm.tm_mday = i_cal_time_get_day(t);
  tm.tm_hour = i_cal_time_get_hour(t);
  tm.tm_min = i_cal_time_get_minute(t);
  tm.tm_sec = i_cal_time_get_second(t);
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

// An absent property arrives as a null pointer, from which a std::string must not be built.
std::string text_of(const char* s) { return s ? s : ""; }

// What collect_instance receives through its single data pointer. Both members are borrowed and
// must outlive the expansion.
struct Collect {
  std::vector<Instance>* out;
  const std::string* calendar;
};

// Runs once per occurrence and appends it to the caller's vector. The times come from the `start`
// and `end` arguments rather than from the component, because those belong to this occurrence.
gboolean collect_instance(ICalComponent* comp, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                          GError**) {
  auto* c = static_cast<Collect*>(data);
  Instance i;
  i.uid = text_of(i_cal_component_get_uid(comp));
  i.title = text_of(i_cal_component_get_summary(comp));
  i.location = text_of(i_cal_component_get_location(comp));
  i.calendar = *c->calendar;
  i.all_day = i_cal_time_is_date(start);
  i.start = instant_of(start);
  // Without a usable end the occurrence gets zero length, so `endIso` equals `startIso`.
  i.end = end && !i_cal_time_is_null_time(end) ? instant_of(end) : i.start;
  c->out->push_back(std::move(i));
  // TRUE asks for the next occurrence; FALSE would end the expansion early.
  return TRUE;
}

// The kept client of a calendar (it reads DATE values and floating times in the local time zone).
Ref<ECalClient> open_events(EdsClients& clients, ESource* source) {
  return clients.calendar(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
}

// The occurrences of every enabled calendar overlapping [start, end); a calendar that cannot be
// opened is left out (and logged), the others still answer.
std::vector<Instance> instances_between(EdsClients& clients, std::int64_t start, std::int64_t end) {
  std::vector<Instance> out;
  auto registry = clients.registry();
  for (auto& source : list_sources(registry.get(), E_SOURCE_EXTENSION_CALENDAR, true)) {
    const std::string name = display_name(source.get());
    Ref<ECalClient> client;
    try {
      client = open_events(clients, source.get());
    } catch (const EdsError& e) {
      std::fprintf(stderr, "[orvane] calendar skipped: %s\n", e.what());
      continue;
    }
    // Borrows two locals, which works because the call below is synchronous: no callback runs
    // after it returns.
    Collect c{&out, &name};
    e_cal_client_generate_instances_sync(client.get(), static_cast<time_t>(start), static_cast<time_t>(end), nullptr,
                                         collect_instance, &c);
  }
  // A stable sort keeps occurrences with equal starts in the order the calendars delivered them.
  std::stable_sort(out.begin(), out.end(), [](const Instance& a, const Instance& b) { return a.start < b.start; });
  return out;
}

// A JSON string, escaped as the library writes it.
void append_string(std::string& out, const std::string& text) {
  // The replace handler turns invalid UTF-8 into U+FFFD. The default handler would throw, and one
  // bad title would cost the whole list.
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The record of an occurrence, written straight into the answer's text: a call of thousands of
// occurrences builds no object per record.
void append_record(std::string& out, const Instance& i) {
  out += "{\"id\":";
  append_string(out, i.uid);
  out += ",\"title\":";
  append_string(out, i.title);
  // The times are appended without escaping, since format_utc yields only digits and plain
  // punctuation.
  out += ",\"startIso\":\"" + format_utc(i.start) + "\",\"endIso\":\"" + format_utc(i.end) + "\",\"allDay\":";
  out += i.all_day ? "true" : "false";
  out += ",\"calendarName\":";
  append_string(out, i.calendar);
  if (!i.location.empty()) {
    out += ",\"location\":";
    append_string(out, i.location);
  }
  out += '}';
}

// The consent a list needs: asked (within the list's limit) while not determined.
std::optional<std::string> list_refusal(PimState& state, std::string_view lang) {
  std::string status = state.consent().status(Service::Calendar);
  if (status == kNotDetermined) status = state.request(Service::Calendar, lang, state.list_limit);
  if (status == kAuthorized) return std::nullopt;
  // Whatever is neither authorized nor restricted ends up as "denied", including a status still
  // undetermined after the question.
  return status == kRestricted ? "restricted" : "denied";
}

// Strips ASCII whitespace at both ends. For "  Lunch " the first kept index is 2 and the last is
// 6, so 6 - 2 + 1 = 5 characters remain. An all-blank text returns early, as substr would throw on
// npos.
std::string trim(std::string_view s) {
  const auto ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// A form for comparison only, not for display: Unicode folding makes "ÉCOLE" and "école" equal,
// which ASCII lowering would not.
std::string casefold(const std::string& s) {
  gchar* f = g_utf8_casefold(s.c_str(), static_cast<gssize>(s.size()));
  std::string out = f ? f : s;
  g_free(f);
  return out;
}

std::int64_t abs_diff(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

// Returns a new reference that the caller must release. For an all-day event the instant is turned
// back into a local calendar day: 2025-01-01T00:00:00+09:00 is 15:00 UTC on December 31, yet gives
// January 1 on a desktop set to Seoul time.
ICalTime* ical_time_of(std::int64_t seconds, bool all_day) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (all_day) {
    std::tm tm{};
    localtime_r(&t, &tm);
    ICalTime* d = i_cal_time_new_null_time();
    i_cal_time_set_date(d, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    i_cal_time_set_is_date(d, TRUE);
    return d;
  }
  // Timed events are written in UTC, so the offset used in the input text is not kept.
  return i_cal_time_new_from_timet_with_zone(t, FALSE, i_cal_timezone_get_utc_timezone());
}

}  // namespace

std::string json_error(std::string_view token) {
  try {
    return json{{"error", token.empty() ? "unknown" : std::string(token)}}.dump();
  } catch (...) {
    // dump() throws on a token that is not valid UTF-8; this constant still gives the caller
    // parseable JSON.
    return R"({"error":"json"})";
  }
}

std::string events_between_json(PimState& state, std::string_view lang, std::optional<std::int64_t> start,
                                std::optional<std::int64_t> end) {
  // Checked ahead of consent, so an unusable range does not bring up the question.
  if (!start || !end) return json_error("bad-date");
  if (auto refused = list_refusal(state, lang)) return json_error(*refused);
  EdsScope scope;
  const auto found = instances_between(state.clients(), *start, *end);
  std::string out = "{\"events\":[";
  // 160 bytes per record is only an estimate that saves regrowth; longer records still fit, as the
  // string grows when needed.
  out.reserve(found.size() * 160 + 16);
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (k) out += ',';
    append_record(out, found[k]);
  }
  out += "]}";
  return out;
}

std::string upcoming_json(PimState& state, std::string_view lang, std::int32_t days) {
  if (days < 2) days = 1;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::int64_t start = local_midnight(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // Counts calendar days instead of adding multiples of 86400, because a day with a clock change
  // lasts 23 or 25 hours. On January 30 with 3 days the end is "January 33", the local midnight
  // that begins February 2.
  const std::int64_t end = local_midnight(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + days);
  return events_between_json(state, lang, start, end);
}

std::string range_json(PimState& state, std::string_view lang, std::string_view start, std::string_view end) {
  return events_between_json(state, lang, parse_instant(start), parse_instant(end));
}

std::string create_json(PimState& state, std::string_view lang, std::string_view input_json) {
  // With exceptions turned off, malformed text yields a discarded value, tested on the next line.
  const json input = json::parse(input_json, nullptr, false);
  if (input.is_discarded() || !input.is_object()) return json_error("bad-input");
  // A missing key and a value of another type both read as empty, so a numeric title is refused
  // just like a blank one.
  const auto text = [&](const char* key) -> std::string {
    const auto it = input.find(key);
    return it != input.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string title = trim(text("title"));
  const std::string start_text = text("startIso"), end_text = text("endIso");
  if (title.empty() || start_text.empty() || end_text.empty()) return json_error("bad-input");
  const auto start = parse_instant(start_text), end = parse_instant(end_text);
  // The end must be strictly later, so a zero-length event is refused, all-day or not.
  if (!start || !end || *end <= *start) return json_error("bad-date");
  const auto all_day_it = input.find("allDay");
  const bool all_day = all_day_it != input.end() && all_day_it->is_boolean() && all_day_it->get<bool>();

  std::string status = state.consent().status(Service::Calendar);
  if (status == kNotDetermined) status = state.request(Service::Calendar, lang, state.request_limit);
  // The status itself becomes the token, so "notDetermined" can reach the caller here, where
  // list_refusal would report "denied".
  if (status != kAuthorized) return json_error(status);

  // Declared before `registry` and `target`: destruction runs in reverse, so their references are
  // released while the scope still exists.
  EdsScope scope;
  EdsClients& clients = state.clients();
  auto registry = clients.registry();
  // The target calendar: the first writable one of that exact name in registry order, else the
  // default one.
  Ref<ECalClient> target;
  const auto name_it = input.find("calendarName");
  // A blank or non-string name counts as not given and selects the default calendar.
  const std::string wanted = name_it != input.end() && name_it->is_string() ? trim(name_it->get<std::string>()) : "";
  if (!wanted.empty()) {
    // Separates the two errors below: a calendar had the name but none could be used, or none had
    // it.
    bool matched = false;
    for (auto& source : list_sources(registry.get(), E_SOURCE_EXTENSION_CALENDAR, true)) {
      // Names need not be unique, so the search goes on past a read-only or unopenable match.
      if (display_name(source.get()) != wanted) continue;
      matched = true;
      try {
        auto client = open_events(clients, source.get());
        if (writable(client.get())) {
          target = std::move(client);
          break;
        }
      } catch (const EdsError& e) {
        std::fprintf(stderr, "[orvane] calendar skipped: %s\n", e.what());
      }
    }
    if (!target) return json_error(matched ? "calendar-read-only" : "calendar-not-found");
  } else {
    Ref<ESource> source(e_source_registry_ref_default_calendar(registry.get()));
    if (!source) return json_error("no-calendar");
    target = open_events(clients, source.get());
    if (!writable(target.get())) return json_error("calendar-read-only");
  }

  // The same title (ignoring case) at the same times, all-day alike, in any calendar.
  const std::string folded = casefold(title);
  // The window is a second wider on each side so that an event with exactly these bounds is sure
  // to fall inside; the test below then decides on equality.
  for (const auto& i : instances_between(clients, *start - 1, *end + 1)) {
    // In whole seconds, a difference below 1 means the times are equal.
    if (i.all_day == all_day && abs_diff(i.start, *start) < 1 && abs_diff(i.end, *end) < 1 &&
        casefold(i.title) == folded) {
      return json_error("duplicate");
    }
  }

  ICalComponent* event = i_cal_component_new_vevent();
  gchar* uid = e_util_generate_uid();
  i_cal_component_set_uid(event, uid);
  g_free(uid);
  i_cal_component_set_summary(event, title.c_str());
  ICalTime* dtstart = ical_time_of(*start, all_day);
  ICalTime* dtend = ical_time_of(*end, all_day);
  // An all-day DTEND is exclusive, so it must be a later date than the start. Input from 09:00 to
  // 17:00 on March 4 gives March 4 twice; the end then moves to March 5.
  if (all_day && i_cal_time_compare_date_only(dtend, dtstart) <= 0) i_cal_time_adjust(dtend, 1, 0, 0, 0);
  i_cal_component_set_dtstart(event, dtstart);
  i_cal_component_set_dtend(event, dtend);
  g_object_unref(dtstart);
  g_object_unref(dtend);
  const std::string location = text("location"), notes = text("notes");
  if (input.contains("location") && input["location"].is_string()) i_cal_component_set_location(event, location.c_str());
  if (input.contains("notes") && input["notes"].is_string()) i_cal_component_set_description(event, notes.c_str());
  ICalTime* stamp = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
  i_cal_component_set_dtstamp(event, stamp);
  g_object_unref(stamp);

  gchar* new_uid = nullptr;
  GError* error = nullptr;
  const bool saved =
      e_cal_client_create_object_sync(target.get(), event, E_CAL_OPERATION_FLAG_NONE, &new_uid, nullptr, &error);
  // The UID reported by the save wins over the generated one. The fallback reads from `event`, so
  // this must come before its release.
  std::string id = new_uid ? new_uid : text_of(i_cal_component_get_uid(event));
  g_free(new_uid);
  g_object_unref(event);
  if (!saved) {
    std::fprintf(stderr, "[orvane] Calendar event save failed: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
    // Not tried again (the event may have been made); the next call connects anew.
    if (ESource* source = e_client_get_source(E_CLIENT(target.get()))) clients.forget(e_source_get_uid(source));
    return json_error("save");
  }
  if (id.empty()) return json_error("save");
  try {
    return json{{"id", id}}.dump();
  } catch (const json::exception&) {
    return json_error("json");
  }
}

}  // namespace orvane::calendar
