// calendar_range over 42 days of a calendar of 10,000 events (500 of them recurring weekly)
// through the command dispatcher, against e_cal_client_generate_instances_sync of the same range
// called directly on connected clients of every enabled calendar (the seeded ones are empty but
// the one), in interleaved pairs; then reminders_incomplete over 5,000 tasks in 20 task lists
// against e_cal_client_get_object_list_as_comps_sync of every enabled task list. The store is the tests' own EDS
// (a private session bus, pim/test_eds.hpp). bench/pim_bench.sh runs it.
//   orvane_pim_bench [pairs] [events] [recurring] [tasks]   (default 11 10000 500 5000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/commands.hpp"
#include "reminders/commands.hpp"
#include "dispatch.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"
#include "pim/test_eds.hpp"
#include "timing.hpp"

namespace {

using namespace orvane;
using orvane_bench::Clock;
using orvane_bench::ms_since;

// Events spread over 2025, one every ~52 minutes; every 20th recurs weekly all year.
std::string calendar_body(int events, int recurring) {
  std::string out;
  const long base = 1735689600;  // 2025-01-01T00:00:00Z
  const int every = recurring > 0 ? events / recurring : events + 1;
  for (int i = 0; i < events; ++i) {
    const long start = base + static_cast<long>(i) * 3153;
    char dt[64], de[64];
    std::time_t s = start, e = start + 1800;
    std::strftime(dt, sizeof dt, "%Y%m%dT%H%M%SZ", std::gmtime(&s));
    std::strftime(de, sizeof de, "%Y%m%dT%H%M%SZ", std::gmtime(&e));
    out += "BEGIN:VEVENT\r\nUID:bench-" + std::to_string(i) + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + dt +
           "\r\nDTEND:" + de + "\r\nSUMMARY:Event " + std::to_string(i) + "\r\n";
    if (i % every == 0) out += "RRULE:FREQ=WEEKLY;COUNT=52\r\n";
    out += "END:VEVENT\r\n";
  }
  return out;
}

// The tasks of bench list `list`: titles, a due date on every other one, notes on every third,
// priorities 0-9, every fifth completed.
std::string tasks_body(int list, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(list) + "-" + std::to_string(i);
    out += "BEGIN:VTODO\r\nUID:task-" + n + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task " + n +
           "\r\nPRIORITY:" + std::to_string(i % 10) + "\r\n";
    if (i % 2 == 0) out += "DUE:20250304T090000Z\r\n";
    if (i % 3 == 0) out += "DESCRIPTION:Notes of task " + n + "\r\n";
    if (i % 5 == 0) out += "STATUS:COMPLETED\r\nCOMPLETED:20250301T000000Z\r\n";
    out += "END:VTODO\r\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
  const int events = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int recurring = argc > 3 ? std::atoi(argv[3]) : 500;
  const int tasks = argc > 4 ? std::atoi(argv[4]) : 5000;
  std::string why;
  auto* eds = pim::testing::PrivateEds::shared(&why);
  if (!eds) {
    std::fprintf(stderr, "no private EDS: %s\n", why.c_str());
    return 1;
  }
  const auto fill = Clock::now();
  eds->clear("cal-work");
  eds->add_components("cal-work", calendar_body(events, recurring));
  const double filled_ms = ms_since(fill);

  StateRegistry states;
  manage_feature_states(states);
  orvane_bench::NullSink sink;
  Dispatcher dispatcher(states, sink);
  register_calendar_commands(dispatcher);
  register_reminders_commands(dispatcher);
  auto& pim_state = states.get<pim::PimState>();
  pim_state.set_consent(pim::ConsentStore(eds->home() + "/privacy-consent.json", eds->home() + "/no-policy.json"));
  pim_state.consent().record(pim::Service::Calendar, pim::kAuthorized);
  pim_state.consent().record(pim::Service::Reminders, pim::kAuthorized);

  // 2025-03-03 .. 2025-04-14: 42 days.
  const nlohmann::json range = {{"start", "2025-03-03T00:00:00Z"}, {"end", "2025-04-14T00:00:00Z"}};
  const long start = 1740960000, end = start + 42L * 86400;
  std::size_t ours_count = 0, direct_count = 0;

  // The peer asks every enabled calendar, as the command does, on clients connected beforehand.
  pim::EdsScope scope;
  auto registry = pim::open_registry();
  std::vector<pim::Ref<ECalClient>> clients;
  for (auto& source : pim::list_sources(registry.get(), E_SOURCE_EXTENSION_CALENDAR, true)) {
    clients.push_back(pim::connect_calendar(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS));
    // As the command's clients: DATE values and floating times in the local zone.
    if (ICalTimezone* local = e_cal_util_get_system_timezone()) {
      e_cal_client_set_default_timezone(clients.back().get(), local);
    }
  }

  const auto r = orvane_bench::pairs(
      pairs,
      [&] {
        const auto t = Clock::now();
        ours_count = orvane_bench::call(dispatcher, "calendar_range", range).size();
        return ms_since(t);
      },
      [&] {
        const auto t = Clock::now();
        std::size_t n = 0;
        for (auto& client : clients) {
          e_cal_client_generate_instances_sync(
              client.get(), start, end, nullptr,
              +[](ICalComponent*, ICalTime*, ICalTime*, gpointer p, GCancellable*, GError**) -> gboolean {
                ++*static_cast<std::size_t*>(p);
                return TRUE;
              },
              &n);
        }
        direct_count = n;
        return ms_since(t);
      });
  const bool met = r.ratio <= 1.3;
  std::printf("calendar_range of 42 days over %d events (%d recurring weekly), made in %.0f ms\n", events, recurring,
              filled_ms);
  std::printf("  ours %.1f ms (%zu events), direct %.1f ms (%zu instances, %zu calendars): ratio %.2f, target 1.30 or less: %s%s\n",
              r.ours, ours_count, r.peer, direct_count, clients.size(), r.ratio, met ? "met" : "NOT met",
              orvane_bench::pairs_note(r).c_str());
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", r.ratio);
  orvane_bench::record_figure("calendar_range 42 days of 10,000 events / generate_instances", value, "≤ 1.30",
                              met ? "met" : "NOT met");

  // reminders_incomplete over 5,000 tasks in 20 lists (every fifth completed), against the task
  // lists' objects fetched directly on clients of every enabled task list connected beforehand.
  const auto fill_tasks = Clock::now();
  const int lists = 20, per_list = tasks / lists;
  for (int l = 0; l < lists; ++l) {
    char name[32];
    std::snprintf(name, sizeof name, "Bench %02d", l + 1);
    eds->add_components(eds->add_task_list(name), tasks_body(l, per_list), true);
  }
  const double tasks_ms = ms_since(fill_tasks);
  std::vector<pim::Ref<ECalClient>> task_clients;
  for (auto& source : pim::list_sources(registry.get(), E_SOURCE_EXTENSION_TASK_LIST, true)) {
    task_clients.push_back(pim::connect_calendar(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS));
  }
  std::size_t incomplete_count = 0, fetched_count = 0;
  const auto t = orvane_bench::pairs(
      pairs,
      [&] {
        const auto at = Clock::now();
        incomplete_count = orvane_bench::call(dispatcher, "reminders_incomplete", nlohmann::json::object()).size();
        return ms_since(at);
      },
      [&] {
        const auto at = Clock::now();
        std::size_t n = 0;
        for (auto& client : task_clients) {
          GSList* comps = nullptr;
          if (e_cal_client_get_object_list_as_comps_sync(client.get(), "#t", &comps, nullptr, nullptr)) {
            n += g_slist_length(comps);
            g_slist_free_full(comps, g_object_unref);
          }
        }
        fetched_count = n;
        return ms_since(at);
      });
  dispatcher.shutdown();
  const bool tasks_met = t.ratio <= 1.3;
  std::printf("reminders_incomplete over %d tasks in %d lists (every fifth completed), made in %.0f ms\n",
              per_list * lists, lists, tasks_ms);
  std::printf("  ours %.1f ms (%zu incomplete), direct %.1f ms (%zu tasks, %zu lists): ratio %.2f, target 1.30 or less: %s%s\n",
              t.ours, incomplete_count, t.peer, fetched_count, task_clients.size(), t.ratio,
              tasks_met ? "met" : "NOT met", orvane_bench::pairs_note(t).c_str());
  std::snprintf(value, sizeof value, "%.2f", t.ratio);
  orvane_bench::record_figure("reminders_incomplete 5,000 tasks in 20 lists / get_object_list_as_comps", value,
                              "≤ 1.30", tasks_met ? "met" : "NOT met");
  return 0;
}
