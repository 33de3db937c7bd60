// The store observer against the tests' own Evolution Data Server.
#include "pim/observer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "pim/eds.hpp"
#include "pim/state.hpp"
#include "pim/test_eds.hpp"
#include "testing/recording_sink.hpp"

namespace {

using namespace orvane::pim;
using namespace std::chrono_literals;
using orvane::testing_support::RecordingSink;

std::string event_text(int i) {
  return "BEGIN:VEVENT\r\nUID:observer-" + std::to_string(i) +
         "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:20250301T090000Z\r\nDTEND:20250301T093000Z\r\nSUMMARY:Sync " +
         std::to_string(i) + "\r\nEND:VEVENT\r\n";
}

// 200 separate writes, as a sync through another program makes them.
void write_200(const std::string& uid) {
  EdsScope scope;
  auto registry = open_registry();
  Ref<ESource> source(e_source_registry_ref_source(registry.get(), uid.c_str()));
  ASSERT_TRUE(source);
  auto client = connect_calendar(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
  for (int i = 0; i < 200; ++i) {
    ICalComponent* c = i_cal_component_new_from_string(event_text(i).c_str());
    GError* error = nullptr;
    gchar* out = nullptr;
    ASSERT_TRUE(e_cal_client_create_object_sync(client.get(), c, E_CAL_OPERATION_FLAG_NONE, &out, nullptr, &error))
        << (error ? error->message : "");
    g_free(out);
    g_object_unref(c);
  }
}

TEST(StoreObserver, ASyncOfManyItemsMakesAFewStoreEventsAndOnlyOneObserverRuns) {
  if (auto why = orvane::pim::testing::eds_missing()) GTEST_SKIP() << *why;
  auto* eds = orvane::pim::testing::PrivateEds::shared();
  eds->clear("cal-home");
  RecordingSink sink, other;
  StoreObserver observer;
  // Before it starts, a change announces nothing.
  eds->add_components("cal-home", event_text(1000));
  EXPECT_TRUE(observer.start(sink));
  EXPECT_FALSE(observer.start(other));
  ASSERT_TRUE(observer.wait_ready(30s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(sink.count(), 0u);

  const auto t0 = std::chrono::steady_clock::now();
  write_200("cal-home");
  const auto took = std::chrono::steady_clock::now() - t0;
  std::this_thread::sleep_for(1500ms);
  const auto events = sink.events();
  EXPECT_GE(events.size(), 1u);
  // while changes keep coming, at most one a second, then one after the last: a slow machine's
  // longer writing may make more, never one per item
  const auto seconds = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::seconds>(took).count());
  EXPECT_LE(events.size(), 3u + seconds) << "200 writes in "
                                         << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  for (const auto& e : events) {
    EXPECT_EQ(e.name, "reminders://changed");
    EXPECT_EQ(e.payload, nlohmann::json({{"id", ""}, {"change", "store"}}));
  }
  EXPECT_EQ(other.count(), 0u);
  observer.stop();
  eds->clear("cal-home");
}

// A start without the launch-time questions leaves the store alone until a command uses it; from
// that first use on, the store's changes are announced.
TEST(StoreObserver, AQuietStartObservesFromTheStoresFirstUse) {
  if (auto why = orvane::pim::testing::eds_missing()) GTEST_SKIP() << *why;
  auto* eds = orvane::pim::testing::PrivateEds::shared();
  eds->clear("cal-home");
  RecordingSink sink, other;
  {
    PimState plain;
    (void)plain.clients();
    EXPECT_TRUE(plain.observer().start(other)) << "no first-use start was asked for";
  }
  PimState state;
  state.observe_from_first_use(sink);
  (void)state.clients();
  ASSERT_TRUE(state.observer().wait_ready(30s));
  EXPECT_FALSE(state.observer().start(other)) << "the first use started it";
  (void)state.clients();  // a later use starts nothing more
  eds->add_components("cal-home", event_text(2000));
  for (int i = 0; i < 200 && sink.count() == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GE(sink.count(), 1u);
  EXPECT_EQ(sink.events()[0].name, "reminders://changed");
  state.observer().stop();
  eds->clear("cal-home");
}

}  // namespace
