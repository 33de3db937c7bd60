// calendar_range over 42 days of a calendar of 10,000 events (500 of them recurring weekly)
// through the command dispatcher, against e_cal_client_generate_instances_sync of the same range
// called directly on connected clients of every enabled calendar (the seeded ones are empty but
// the one), in interleaved pairs. The store is the tests' own EDS
// (a private session bus, pim/test_eds.hpp). bench/pim_bench.sh runs it.
//   orvane_pim_bench [pairs] [events] [recurring]   (default 11 10000 500)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/commands.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
  const int events = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int recurring = argc > 3 ? std::atoi(argv[3]) : 500;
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
  auto& pim_state = states.get<pim::PimState>();
  pim_state.set_consent(pim::ConsentStore(eds->home() + "/privacy-consent.json", eds->home() + "/no-policy.json"));
  pim_state.consent().record(pim::Service::Calendar, pim::kAuthorized);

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
  dispatcher.shutdown();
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
  return 0;
}
