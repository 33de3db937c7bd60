// The calendar commands against the tests' own Evolution Data Server (seeded calendars: "Work",
// "Home", a read-only and a writable "Shared", the built-in "Personal" and birthdays calendars).
#include "calendar/commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <time.h>

#include "lib/ui_lang.hpp"
#include "pim/clients.hpp"
#include "pim/eds.hpp"
#include "pim/state.hpp"
#include "pim/test_eds.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace orvane;
using namespace std::chrono_literals;
using nlohmann::json;
using pim::testing::PrivateEds;

// Runs each test's commands through a dispatcher of its own, while the data server is shared by
// the suite. Calendars must therefore be emptied before each test, whereas consent and policy
// files live in the test's own temporary folder.
class Calendar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // DATE values are days of this zone.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }

  void SetUp() override {
    // Without the server's programs the test is skipped here, before `eds` is set, and its body
    // doesn't run.
    if (auto why = pim::testing::eds_missing()) GTEST_SKIP() << *why;
    eds = PrivateEds::shared();
    // These are the calendars the tests write to; events left by an earlier test would show up in
    // ranges and trigger duplicate refusals.
    for (const char* uid : {"cal-work", "cal-home", "b-shared-writable", "system-calendar"}) eds->clear(uid);
    state.set_consent(pim::ConsentStore(dir.path() + "/privacy-consent.json", dir.path() + "/policy.json"));
    state.consent().record(pim::Service::Calendar, pim::kAuthorized);
    // The expected messages below are the Korean ones, so the language is fixed instead of
    // following the environment.
    cd.states.get<UiLangState>().set("ko");
  }

  json range(const std::string& start, const std::string& end) {
    return cd.ok("calendar_range", {{"start", start}, {"end", end}});
  }

  testing_support::TempDir dir;
  // Must be declared before `state`, which is a reference into this dispatcher's states and is
  // initialised after it.
  testing_support::CommandDispatcher cd{{register_calendar_commands}};
  pim::PimState& state = cd.states.get<pim::PimState>();
  PrivateEds* eds = nullptr;
};

// `times` and `extra` are whole iCalendar lines that bring their own CRLF, since they are pasted
// in as they are.
std::string vevent(const std::string& uid, const std::string& summary, const std::string& times,
                   const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n" + times + "SUMMARY:" + summary + "\r\n" +
         extra + "END:VEVENT\r\n";
}

// The zone definition that TZID=Asia/Seoul in an event refers to; a fixed +09:00 without daylight
// saving keeps the expected UTC times simple.
const char* kSeoul =
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Seoul\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0900\r\n"
    "TZOFFSETTO:+0900\r\nTZNAME:KST\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

TEST_F(Calendar, ARangeListsEveryEnabledCalendarSortedWithRecurrencesExpanded) {
  // The weekly event starts at 09:00 in Seoul, which is 00:00 UTC. Its four occurrences fall on 3,
  // 10, 17 and 24 March, and the last lies past the range's end on the 20th, so three are
  // expected.
  eds->add_components("cal-work",
                      vevent("review", "Review", "DTSTART:20250303T100000Z\r\nDTEND:20250303T110000Z\r\n",
                             "LOCATION:Room 1\r\n") +
                          std::string(kSeoul) +
                          vevent("weekly", "Weekly sync",
                                 "DTSTART;TZID=Asia/Seoul:20250303T090000\r\nDTEND;TZID=Asia/Seoul:20250303T093000\r\n",
                                 "RRULE:FREQ=WEEKLY;COUNT=4\r\n") +
                          vevent("outside", "Too late", "DTSTART:20250401T100000Z\r\nDTEND:20250401T110000Z\r\n"));
  // The empty LOCATION must leave the `location` key out of the answer. The all-day event on 5
  // March begins at Berlin midnight, an hour ahead of UTC, hence the expected
  // 2025-03-04T23:00:00Z.
  eds->add_components("cal-home",
                      vevent("breakfast", "Breakfast", "DTSTART:20250303T080000Z\r\nDTEND:20250303T083000Z\r\n",
                             "LOCATION:\r\n") +
                          vevent("holiday", "Holiday", "DTSTART;VALUE=DATE:20250305\r\nDTEND;VALUE=DATE:20250306\r\n"));
  const json events = range("2025-03-01T00:00:00Z", "2025-03-20T00:00:00.000Z");
  // The order is by start time across calendars, so Work and Home entries interleave; occurrences
  // of one series share their id.
  const json want = json::parse(R"([
    {"id":"weekly","title":"Weekly sync","startIso":"2025-03-03T00:00:00Z","endIso":"2025-03-03T00:30:00Z","allDay":false,"calendarName":"Work"},
    {"id":"breakfast","title":"Breakfast","startIso":"2025-03-03T08:00:00Z","endIso":"2025-03-03T08:30:00Z","allDay":false,"calendarName":"Home"},
    {"id":"review","title":"Review","startIso":"2025-03-03T10:00:00Z","endIso":"2025-03-03T11:00:00Z","allDay":false,"calendarName":"Work","location":"Room 1"},
    {"id":"holiday","title":"Holiday","startIso":"2025-03-04T23:00:00Z","endIso":"2025-03-05T23:00:00Z","allDay":true,"calendarName":"Home"},
    {"id":"weekly","title":"Weekly sync","startIso":"2025-03-10T00:00:00Z","endIso":"2025-03-10T00:30:00Z","allDay":false,"calendarName":"Work"},
    {"id":"weekly","title":"Weekly sync","startIso":"2025-03-17T00:00:00Z","endIso":"2025-03-17T00:30:00Z","allDay":false,"calendarName":"Work"}
  ])");
  EXPECT_EQ(events, want) << events.dump(1);
}

TEST_F(Calendar, RangeArgumentsAndConsentAreCheckedBeforeTheStore) {
  const std::string bad = "캘린더 날짜 범위를 해석할 수 없습니다.";
  // A time without a zone and a date without a time are both refused, one tried as the start and
  // one as the end.
  EXPECT_EQ(cd.error("calendar_range", {{"start", "2025-01-01T00:00:00"}, {"end", "2025-01-02T00:00:00Z"}}), bad);
  EXPECT_EQ(cd.error("calendar_range", {{"start", "2025-01-01T00:00:00Z"}, {"end", "2025-01-02"}}), bad);
  // The explicit lengths keep the NUL byte inside the strings. Both arguments hold one here, and
  // the start is reported because it is checked first.
  EXPECT_EQ(cd.error("calendar_range", {{"start", std::string("2025\0", 5)}, {"end", std::string("x\0", 2)}}),
            "잘못된 시작 날짜");
  EXPECT_EQ(cd.error("calendar_range", {{"start", "2025-01-01T00:00:00Z"}, {"end", std::string("x\0", 2)}}),
            "잘못된 종료 날짜");
  // Zero days is a valid request with an empty answer, not an error.
  EXPECT_EQ(cd.ok("calendar_upcoming", {{"days", 0}}), json::array());

  state.consent().record(pim::Service::Calendar, pim::kDenied);
  EXPECT_EQ(cd.error("calendar_upcoming", {{"days", 7}}),
            "캘린더 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 캘린더에서 허용하세요.");
  // Undetermined and unanswered within the list's limit: denied.
  state.consent().record(pim::Service::Calendar, pim::kNotDetermined);
  // Shortens the wait for an answer to the consent question, which nobody gives here, so that the
  // test ends quickly.
  state.list_limit = 100ms;
  EXPECT_EQ(cd.error("calendar_range", {{"start", "2025-01-01T00:00:00Z"}, {"end", "2025-01-02T00:00:00Z"}}),
            "캘린더 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 캘린더에서 허용하세요.");
}

TEST_F(Calendar, UpcomingStartsAtLocalMidnight) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // A DATE value is a day of the local zone, so today must be taken there too: at 23:30 UTC in
  // winter Berlin is already on the next day.
  localtime_r(&now, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &tm);
  // With no DTEND, an all-day event lasts its one day.
  eds->add_components("cal-work", vevent("today", "Today", std::string("DTSTART;VALUE=DATE:") + day + "\r\n"));
  const json one = cd.ok("calendar_upcoming", {{"days", 1}});
  ASSERT_EQ(one.size(), 1u) << one.dump();
  EXPECT_EQ(one[0]["title"], "Today");
  EXPECT_TRUE(one[0]["allDay"]);
  // The largest unsigned value becomes -1 as a signed 32-bit number and counts as one day, so the
  // answer equals that for 1.
  EXPECT_EQ(cd.ok("calendar_upcoming", {{"days", 4294967295u}}), one);
}

TEST_F(Calendar, CreateRefusesDuplicatesAndPicksTheWritableCalendarOfAName) {
  const json standup = {{"title", "Standup"}, {"startIso", "2025-03-03T09:00:00Z"}, {"endIso", "2025-03-03T09:30:00Z"}};
  const json first = cd.ok("calendar_create", {{"input", standup}});
  ASSERT_TRUE(first["id"].is_string());
  EXPECT_FALSE(first["id"].get<std::string>().empty());
  const std::string duplicate = "같은 제목과 시간의 일정이 데스크톱 캘린더에 이미 있습니다.";
  EXPECT_EQ(cd.error("calendar_create", {{"input", standup}}), duplicate);
  json lower = standup;
  // Surrounding blanks and letter case don't make a title different: this still matches "Standup".
  lower["title"] = "  standup ";
  EXPECT_EQ(cd.error("calendar_create", {{"input", lower}}), duplicate);
  json later = standup;
  // Two seconds' difference in the start is enough for a separate event, even with the same title
  // and end.
  later["startIso"] = "2025-03-03T09:00:02Z";
  EXPECT_TRUE(cd.ok("calendar_create", {{"input", later}})["id"].is_string());

  const json listed = range("2025-03-03T00:00:00Z", "2025-03-04T00:00:00Z");
  // Only the first event and the later one exist; the two refused calls added nothing.
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  EXPECT_EQ(listed[0]["id"], first["id"]);
  EXPECT_EQ(listed[0]["calendarName"], "Personal");  // the default calendar

  // Two calendars are called "Shared" and one of them is read-only, so the event has to land in
  // the writable one. The blanks around the name must not prevent the match.
  json shared = {{"title", "Shared plan"},
                 {"startIso", "2025-03-04T09:00:00+01:00"},
                 {"endIso", "2025-03-04T10:00:00+01:00"},
                 {"calendarName", " Shared "},
                 {"location", "Hall"}};
  const json made = cd.ok("calendar_create", {{"input", shared}});
  {
    // Looks the event up by its id directly in the writable calendar, past the commands, because
    // their answer wouldn't tell two calendars of the same name apart.
    pim::EdsScope scope;
    auto registry = pim::open_registry();
    pim::Ref<ESource> source(e_source_registry_ref_source(registry.get(), "b-shared-writable"));
    auto client = pim::connect_calendar(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ICalComponent* comp = nullptr;
    EXPECT_TRUE(e_cal_client_get_object_sync(client.get(), made["id"].get<std::string>().c_str(), nullptr, &comp,
                                             nullptr, nullptr));
    if (comp) {
      EXPECT_STREQ(i_cal_component_get_location(comp), "Hall");
      // The lookup hands over a reference that the test has to release; `comp` stays null when the
      // event wasn't found.
      g_object_unref(comp);
    }
  }
  shared["calendarName"] = "Birthdays & Anniversaries";
  EXPECT_EQ(cd.error("calendar_create", {{"input", shared}}), "선택한 캘린더는 읽기 전용이라 일정을 추가할 수 없습니다.");
  shared["calendarName"] = "Nowhere";
  EXPECT_EQ(cd.error("calendar_create", {{"input", shared}}), "지정한 캘린더를 찾을 수 없습니다.");
}

TEST_F(Calendar, CreateChecksItsInputAndConsentFirst) {
  const std::string bad_date = "일정 시작·종료 시각을 해석할 수 없거나 종료가 시작보다 빠릅니다.";
  // Each case breaks one rule: a blank title, an end equal to the start, an end before the start,
  // and times without a zone.
  struct Case {
    json input;
    std::string message;
  } cases[] = {
      {{{"title", "  "}, {"startIso", "2025-03-03T09:00:00Z"}, {"endIso", "2025-03-03T09:30:00Z"}},
       "일정 제목과 시작·종료 시각이 필요합니다."},
      {{{"title", "Same"}, {"startIso", "2025-03-03T09:00:00Z"}, {"endIso", "2025-03-03T09:00:00Z"}}, bad_date},
      {{{"title", "Back"}, {"startIso", "2025-03-03T09:00:00Z"}, {"endIso", "2025-03-03T08:00:00Z"}}, bad_date},
      {{{"title", "Local"}, {"startIso", "2025-03-03T09:00:00"}, {"endIso", "2025-03-03T10:00:00"}}, bad_date},
  };
  for (const auto& c : cases) EXPECT_EQ(cd.error("calendar_create", {{"input", c.input}}), c.message) << c.input;
  // A field that is absent altogether gets the argument check's message, unlike a blank one, which
  // gets the command's own.
  EXPECT_EQ(cd.error("calendar_create", {{"input", {{"title", "x"}}}}),
            "invalid args `input` for command `calendar_create`: missing field `startIso`");

  const json ok = {{"title", "Fine"}, {"startIso", "2025-03-03T09:00:00Z"}, {"endIso", "2025-03-03T09:30:00Z"}};
  state.consent().record(pim::Service::Calendar, pim::kDenied);
  EXPECT_EQ(cd.error("calendar_create", {{"input", ok}}),
            "캘린더 쓰기 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 캘린더에서 허용하세요.");
  // Consent is still recorded as denied at this point, so the changed message shows that the
  // policy file takes precedence over it.
  std::ofstream(dir.path() + "/policy.json") << R"({"restricted":["calendar"]})";
  EXPECT_EQ(cd.error("calendar_create", {{"input", ok}}), "캘린더 접근이 기기 정책으로 제한돼 있습니다.");
  std::filesystem::remove(dir.path() + "/policy.json");
  // Listing needs consent again before the range can prove that none of the refused calls stored
  // an event.
  state.consent().record(pim::Service::Calendar, pim::kAuthorized);
  EXPECT_EQ(range("2025-03-03T00:00:00Z", "2025-03-04T00:00:00Z").size(), 0u) << "nothing was created";
}

// The registry and clients are kept between calls, and follow the store: a renamed calendar
// answers under its new name, a disabled one is left out, each through a fresh connect.
TEST_F(Calendar, KeptClientsFollowTheRegistry) {
  eds->add_components("cal-home", vevent("tea", "Tea", "DTSTART:20250303T150000Z\r\nDTEND:20250303T153000Z\r\n"));
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : range("2025-03-03T00:00:00Z", "2025-03-04T00:00:00Z")) out.push_back(e["calendarName"]);
    return out;
  };
  ASSERT_EQ(names(), std::vector<std::string>{"Home"});
  // The running count of connects is the yardstick: it must stand still while clients are reused
  // and grow after the calendar changes.
  const int connected = state.clients().connects();
  EXPECT_GT(connected, 0);
  names();
  EXPECT_EQ(state.clients().connects(), connected) << "a second call connects nothing";
  // Calls at the same time share the kept clients.
  {
    std::vector<std::thread> callers;
    std::vector<std::vector<std::string>> seen(8);
    // Each thread writes only to its own slot, and `seen` has its full size beforehand, so the
    // references stay valid. Results are compared after the joins.
    for (auto& out : seen) callers.emplace_back([&] { out = names(); });
    for (auto& t : callers) t.join();
    for (const auto& out : seen) EXPECT_EQ(out, std::vector<std::string>{"Home"});
    EXPECT_EQ(state.clients().connects(), connected);
  }

  pim::EdsScope scope;
  // The change is made through a registry of the test's own, so the one kept by the commands can
  // learn of it only from the store.
  auto registry = pim::open_registry();
  pim::Ref<ESource> home(e_source_registry_ref_source(registry.get(), "cal-home"));
  ASSERT_TRUE(home);
  const auto change = [&](const char* name, bool enabled) {
    e_source_set_display_name(home.get(), name);
    e_source_set_enabled(home.get(), enabled);
    GError* error = nullptr;
    // A failed ASSERT leaves only this lambda; the test goes on and then fails at the comparison
    // after it.
    ASSERT_TRUE(e_source_write_sync(home.get(), nullptr, &error)) << (error ? error->message : "");
  };
  const auto eventually = [&](const std::vector<std::string>& want) {
    std::vector<std::string> got;
    // The store's notice arrives some time after the write, so the list is polled up to 100 times,
    // 50 ms apart. On giving up, the last answer is returned so that the failure shows it.
    for (int i = 0; i < 100 && (got = names()) != want; ++i) std::this_thread::sleep_for(50ms);
    return got;
  };
  change("Home renamed", true);
  EXPECT_EQ(eventually({"Home renamed"}), std::vector<std::string>{"Home renamed"});
  EXPECT_GT(state.clients().connects(), connected);
  change("Home", false);
  EXPECT_EQ(eventually({}), std::vector<std::string>{});
  // Also puts the shared server back as it was, since other tests expect an enabled calendar named
  // "Home".
  change("Home", true);
  EXPECT_EQ(eventually({"Home"}), std::vector<std::string>{"Home"});
}

}  // namespace
