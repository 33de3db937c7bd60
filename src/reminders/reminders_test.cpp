// The reminder commands against the tests' own Evolution Data Server (the seeded task list
// "Tasks", EDS's built-in default list "Personal", and the lists these cases make).
#include "reminders/commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "lib/ui_lang.hpp"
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

// The prefix the commands put before a store Failure; the cases below add the store's own text to
// it.
const std::string kFailed = "미리알림 연동 실패: ";

// Gives each test its own dispatcher, state and temporary directory, while the task server is
// shared between tests. Commands go through the dispatcher, so argument reading, error prefixes
// and events are tested along with the store.
class Reminders : public ::testing::Test {
 protected:
  // Due dates without a zone are read as local time, so the zone has to be set before any case
  // runs for the expected UTC texts to hold.
  static void SetUpTestSuite() {
    ::setenv("TZ", "Asia/Seoul", 1);  // +09:00, no summer time
    ::tzset();
  }

  void SetUp() override {
    // Without the server's programs the test is skipped with the reason, and the rest of SetUp
    // does not run.
    if (auto why = pim::testing::eds_missing()) GTEST_SKIP() << *why;
    eds = PrivateEds::shared();
    // The server outlives a single test, so reminders left in these two lists are cleared. Lists
    // made by the cases are not cleared here, which is why each case uses list names of its own.
    for (const char* uid : {"tasks-main", "system-task-list"}) eds->clear(uid, true);
    // Consent is kept in files of the temporary directory, so a test does not depend on what is
    // recorded elsewhere. It is then recorded as authorized, as otherwise every command would stop
    // at the access check.
    state.set_consent(pim::ConsentStore(dir.path() + "/privacy-consent.json", dir.path() + "/policy.json"));
    state.consent().record(pim::Service::Reminders, pim::kAuthorized);
    // The access message depends on the interface language; the expected texts are Korean unless a
    // case switches it.
    cd.states.get<UiLangState>().set("ko");
  }

  // Keeps the answer's order and its duplicates, so that cases can count how often a name occurs.
  json list_names() {
    json names = json::array();
    for (const auto& l : cd.ok("reminders_lists", json::object())) names.push_back(l["name"]);
    return names;
  }

  // The record of `id` in the list `list`, or null.
  json record(const std::string& list, const std::string& id) {
    // Reads back through the fetch command, which answers an empty array for an unknown list. A
    // null therefore means either that the list does not hold the id or that there is no such
    // list.
    for (const auto& r : cd.ok("reminders_fetch", {{"listName", list}})) {
      if (r["id"] == id) return r;
    }
    return nullptr;
  }

  // The check does not end the test; an answer that is not a string gives an empty id, and the
  // caller's own checks then fail too.
  std::string create(json args) {
    const json id = cd.ok("reminders_create", args);
    EXPECT_TRUE(id.is_string()) << id;
    return id.is_string() ? id.get<std::string>() : "";
  }

  // Pairs of id and change in the order they were sent, with other events left out.
  std::vector<std::pair<std::string, std::string>> changes() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : cd.events.events()) {
      if (e.name == "reminders://changed") out.emplace_back(e.payload["id"], e.payload["change"]);
    }
    return out;
  }

  testing_support::TempDir dir;
  // Declared before the state reference, which is initialised from it; members are initialised in
  // the order they are declared.
  testing_support::CommandDispatcher cd{{register_reminders_commands}};
  pim::PimState& state = cd.states.get<pim::PimState>();
  PrivateEds* eds = nullptr;
};

// The extra text is placed straight before END:VTODO, so each property line in it must end with
// its own CRLF.
std::string vtodo(const std::string& uid, const std::string& summary, const std::string& extra = "") {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" + summary + "\r\n" + extra +
         "END:VTODO\r\n";
}

// Seeds three tasks directly on the server, reads them through the commands, then checks how a
// list name is matched when nothing or more than one list bears it.
TEST_F(Reminders, ListsAreFoundByTheirExactNameAndAnUnknownOneIsNeverMade) {
  eds->add_components("tasks-main",
                      vtodo("milk", "Milk", "PRIORITY:5\r\nDUE:20250304T050000Z\r\nDESCRIPTION:2 litres\r\n") +
                          vtodo("bread", "Bread", "STATUS:COMPLETED\r\nDUE;VALUE=DATE:20250305\r\n") +
                          vtodo("eggs", "", "DESCRIPTION:\r\nDUE;TZID=Asia/Seoul:20250306T090000\r\n"),
                      true);
  const json lists = cd.ok("reminders_lists", json::object());
  EXPECT_NE(std::find(lists.begin(), lists.end(), json{{"id", "tasks-main"}, {"name", "Tasks"}}), lists.end())
      << lists.dump();

  json fetched = cd.ok("reminders_fetch", {{"listName", "Tasks"}});
  // Sorted by id, so the comparison does not rest on the order in which the server returns its
  // objects.
  std::sort(fetched.begin(), fetched.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
  // The three due forms end as UTC texts: the DATE 5 March is midnight in Seoul, 15:00Z on the
  // 4th; 09:00 with TZID Asia/Seoul is 00:00Z; the UTC one stays as it is. The empty DESCRIPTION
  // of "eggs" yields no notes key.
  EXPECT_EQ(fetched, json::parse(R"([
    {"id":"bread","title":"Bread","completed":true,"priority":0,"dueIso":"2025-03-04T15:00:00Z"},
    {"id":"eggs","title":"","completed":false,"priority":0,"dueIso":"2025-03-06T00:00:00Z"},
    {"id":"milk","title":"Milk","completed":false,"priority":5,"dueIso":"2025-03-04T05:00:00Z","notes":"2 litres"}
  ])")) << fetched.dump(1);

  // This command reads across the lists, so the expected ids hold only while no other list has an
  // open reminder. Clearing the default list in SetUp is part of that.
  json incomplete = cd.ok("reminders_incomplete", json::object());
  std::vector<std::string> ids;
  for (const auto& r : incomplete) {
    ids.push_back(r["id"]);
    EXPECT_EQ(r["listName"], "Tasks");
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"eggs", "milk"}));

  // Exact names only; what matches nothing answers [] and makes nothing.
  const json before = list_names();
  // Names differing in case or by a blank are unknown names, and the empty name is too: for
  // reading it does not stand for the default list, as it does in create.
  for (const char* name : {"tasks", "Tasks ", " Tasks", "Nowhere", ""}) {
    EXPECT_EQ(cd.ok("reminders_fetch", {{"listName", name}}), json::array()) << name;
  }
  EXPECT_EQ(list_names(), before);

  // Two lists of one name: the first in registry order (by name, then UID) answers, takes new
  // reminders and moved ones.
  std::string a = eds->add_task_list("Twin"), b = eds->add_task_list("Twin");
  // Both lists have the same name, so the UID decides their order. After the swap a is the one
  // that comes first.
  if (b < a) std::swap(a, b);
  eds->add_components(a, vtodo("in-first", "First"), true);
  eds->add_components(b, vtodo("in-second", "Second"), true);
  const auto ids_of = [](const json& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r["id"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Waits for the seeded reminder to show up in the new list: up to 100 tries with 50 ms between
  // them, about 5 s of pauses.
  for (int i = 0; i < 100 && cd.ok("reminders_fetch", {{"listName", "Twin"}}).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ids_of(cd.ok("reminders_fetch", {{"listName", "Twin"}})), std::vector<std::string>{"in-first"});
  const std::string made = create({{"listName", "Twin"}, {"title", "New twin"}});
  EXPECT_EQ(cd.ok("reminders_move", {{"id", "milk"}, {"listName", "Twin"}}), nullptr);
  // The new reminder's UID is generated, so its place among the others is unknown until the
  // expected ids are sorted as well.
  std::vector<std::string> want_twin{"in-first", "milk", made};
  std::sort(want_twin.begin(), want_twin.end());
  EXPECT_EQ(ids_of(cd.ok("reminders_fetch", {{"listName", "Twin"}})), want_twin);
  EXPECT_TRUE(record("Tasks", "milk").is_null()) << "moved out";
  // The notes show that the component itself was carried over, not only its id and title.
  EXPECT_EQ(record("Twin", "milk")["notes"], "2 litres") << "moved whole";
}

// Runs a table of priorities and due texts through create and fetch, then covers bad arguments,
// missing lists, the default list and two creates at once.
TEST_F(Reminders, CreateSetsPriorityAndDueAsTheRulesSayAndMakesAMissingList) {
  // Priorities of 0 and -3 are not stored and read back as 0. "10:30" is local and gives 01:30Z,
  // "10:30:00+01:00" gives 09:30Z, and "05:06:07.000Z" comes back as 05:06:00Z because seconds are
  // dropped.
  struct Case {
    json priority;  // null: not sent
    json due;
    int want_priority;
    json want_due;  // null: none
    bool date_only = false;
  } cases[] = {
      {0, nullptr, 0, nullptr},
      {-3, nullptr, 0, nullptr},
      {nullptr, nullptr, 0, nullptr},
      {1, nullptr, 1, nullptr},
      {5, "", 5, nullptr},
      {9, nullptr, 9, nullptr},
      {nullptr, "2025-03-04", 0, "2025-03-03T15:00:00Z", true},
      {nullptr, "2025-03-04T05:06:07.000Z", 0, "2025-03-04T05:06:00Z"},
      {nullptr, "2025-03-04T10:30", 0, "2025-03-04T01:30:00Z"},
      {nullptr, "2025-03-04T10:30:00+01:00", 0, "2025-03-04T09:30:00Z"},
  };
  for (const auto& c : cases) {
    json args = {{"listName", "Tasks"}, {"title", "Case"}};
    // Null in the table leaves the argument out altogether, which is a different case from the
    // empty due text in the row with priority 5.
    if (!c.priority.is_null()) args["priority"] = c.priority;
    if (!c.due.is_null()) args["dueIso"] = c.due;
    const std::string id = create(args);
    const json r = record("Tasks", id);
    EXPECT_EQ(r["priority"], c.want_priority) << args;
    EXPECT_EQ(r.contains("dueIso") ? r["dueIso"] : json(nullptr), c.want_due) << args;
    // dueIso is a moment for both kinds of due date, so it cannot tell a plain day from a time at
    // midnight. The stored component is read from the server to see the difference.
    if (c.date_only) {
      pim::EdsScope scope;
      auto registry = pim::open_registry();
      pim::Ref<ESource> source(e_source_registry_ref_source(registry.get(), "tasks-main"));
      auto client = pim::connect_calendar(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
      ICalComponent* comp = nullptr;
      // The component is used right after this, so a failed read must end the test here.
      ASSERT_TRUE(e_cal_client_get_object_sync(client.get(), id.c_str(), nullptr, &comp, nullptr, nullptr));
      ICalTime* due = i_cal_component_get_due(comp);
      EXPECT_TRUE(i_cal_time_is_date(due)) << "a day without a time of day";
      g_object_unref(due);
      g_object_unref(comp);
    }
  }
  // A fractional priority is refused while the arguments are read, before the store is reached, so
  // the message starts with the argument error and not with the store prefix.
  EXPECT_EQ(cd.error("reminders_create", {{"listName", "Tasks"}, {"title", "x"}, {"priority", 1.5}}).find("invalid args"),
            0u);

  // A due text in no form fails before any list is made.
  EXPECT_EQ(cd.error("reminders_create", {{"listName", "Never made"}, {"title", "x"}, {"dueIso", "next week"}}),
            kFailed + "마감일 형식을 해석할 수 없습니다: next week");
  const json names = list_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Never made"), names.end());

  // A missing list is made; the empty name is the default list.
  const std::string groceries = create({{"listName", "Groceries"}, {"title", "Apples"}, {"notes", "red"}});
  EXPECT_EQ(record("Groceries", groceries)["notes"], "red");
  // For create an empty list name means the server's default list, here "Personal". Empty notes
  // are not written, so the record has no notes key.
  const std::string plain = create({{"listName", ""}, {"title", "Anywhere"}, {"notes", ""}});
  const json in_default = record("Personal", plain);
  EXPECT_EQ(in_default["title"], "Anywhere");
  EXPECT_FALSE(in_default.contains("notes"));
  EXPECT_EQ(changes().back(), std::make_pair(plain, std::string("created")));

  // Two creates naming one missing list at once make one list with both.
  std::thread other([&] { create({{"listName", "Together"}, {"title", "One"}}); });
  create({{"listName", "Together"}, {"title", "Two"}});
  other.join();
  const json together = list_names();
  EXPECT_EQ(std::count(together.begin(), together.end(), "Together"), 1);
  EXPECT_EQ(cd.ok("reminders_fetch", {{"listName", "Together"}}).size(), 2u);
}

// Follows one reminder through updates, completion, a move and its deletion, then repeats the
// calls on the deleted id to show that failures send no event.
TEST_F(Reminders, UpdateCompleteMoveAndDeleteKeepTheirRulesAndAnnounceOnlySuccess) {
  const std::string id =
      create({{"listName", "Tasks"}, {"title", "Call"}, {"dueIso", "2025-03-04T09:00:00Z"}, {"notes", "evening"}});
  // The steps build on each other: each expected record is what the earlier steps left plus this
  // step's change. After "Call mom" is set, for example, the later rows expect it without sending
  // a title.
  struct Step {
    json args;  // besides id
    json title, due, notes;  // the record's afterwards (null: absent)
  } steps[] = {
      {{{"title", nullptr}, {"due", nullptr}, {"notes", nullptr}}, "Call", "2025-03-04T09:00:00Z", "evening"},
      {json::object(), "Call", "2025-03-04T09:00:00Z", "evening"},
      {{{"title", ""}}, "Call", "2025-03-04T09:00:00Z", "evening"},
      {{{"title", "Call mom"}, {"notes", "null"}}, "Call mom", "2025-03-04T09:00:00Z", "null"},
      {{{"due", ""}}, "Call mom", nullptr, "null"},
      {{{"due", "2025-03-05"}, {"notes", ""}}, "Call mom", "2025-03-04T15:00:00Z", nullptr},
  };
  for (const auto& s : steps) {
    json args = s.args;
    args["id"] = id;
    // A null argument counts as absent, so the first two steps leave the record alike. An empty
    // title is ignored, while an empty due or notes removes that field.
    EXPECT_EQ(cd.ok("reminders_update", args), nullptr) << args;
    const json r = record("Tasks", id);
    EXPECT_EQ(r["title"], s.title) << args;
    EXPECT_EQ(r.contains("dueIso") ? r["dueIso"] : json(nullptr), s.due) << args;
    EXPECT_EQ(r.contains("notes") ? r["notes"] : json(nullptr), s.notes) << args;
  }
  // "null" is a text like any other: as a due date it is unreadable, and nothing changes.
  EXPECT_EQ(cd.error("reminders_update", {{"id", id}, {"due", "null"}, {"title", "Lost"}}),
            kFailed + "마감일 형식을 해석할 수 없습니다: null");
  EXPECT_EQ(record("Tasks", id)["title"], "Call mom");

  EXPECT_EQ(cd.ok("reminders_set_completed", {{"id", id}, {"completed", true}}), nullptr);
  EXPECT_EQ(record("Tasks", id)["completed"], true);
  // Returns the ids from all lists, so the checks below count this one id instead of comparing
  // whole lists.
  const auto incomplete_ids = [&] {
    std::vector<std::string> out;
    for (const auto& r : cd.ok("reminders_incomplete", json::object())) out.push_back(r["id"]);
    return out;
  };
  {
    const auto now_incomplete = incomplete_ids();
    EXPECT_EQ(std::count(now_incomplete.begin(), now_incomplete.end(), id), 0);
  }
  EXPECT_EQ(cd.ok("reminders_set_completed", {{"id", id}, {"completed", false}}), nullptr);
  EXPECT_EQ(record("Tasks", id)["completed"], false);
  {
    const auto now_incomplete = incomplete_ids();
    EXPECT_EQ(std::count(now_incomplete.begin(), now_incomplete.end(), id), 1);
  }

  // The target list does not exist yet; a move makes it, as create does.
  EXPECT_EQ(cd.ok("reminders_move", {{"id", id}, {"listName", "Elsewhere"}}), nullptr);
  EXPECT_TRUE(record("Tasks", id).is_null());
  EXPECT_EQ(record("Elsewhere", id)["title"], "Call mom");
  EXPECT_EQ(cd.ok("reminders_delete", {{"id", id}}), nullptr);
  EXPECT_TRUE(record("Elsewhere", id).is_null());

  // Taken after the successful calls and compared once the failing ones and the new lists are
  // through.
  const auto before = changes();
  const std::string missing = kFailed + "해당 미리알림을 찾을 수 없습니다: " + id;
  EXPECT_EQ(cd.error("reminders_delete", {{"id", id}}), missing);
  EXPECT_EQ(cd.error("reminders_update", {{"id", id}, {"title", "x"}}), missing);
  EXPECT_EQ(cd.error("reminders_set_completed", {{"id", id}, {"completed", true}}), missing);
  // The reminder is looked up before the target list is made, so an unknown id must not leave a
  // new list behind.
  EXPECT_EQ(cd.error("reminders_move", {{"id", "no-such-id"}, {"listName", "Not made by a failed move"}}),
            kFailed + "해당 미리알림을 찾을 수 없습니다: no-such-id");
  const json names = list_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Not made by a failed move"), names.end());
  EXPECT_EQ(cd.error("reminders_create_list", {{"name", ""}}), kFailed + "usage: create_list <name>");
  EXPECT_EQ(cd.ok("reminders_create_list", {{"name", "Fresh"}}), nullptr);
  // The second call finds the list of the first by its name and succeeds without making another.
  EXPECT_EQ(cd.ok("reminders_create_list", {{"name", "Fresh"}}), nullptr);
  const json fresh = list_names();
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), "Fresh"), 1);
  EXPECT_EQ(changes(), before) << "failures and new lists announce nothing";

  // Six updates for the six steps, two "completed" for setting and unsetting it, then the move and
  // the deletion. The update refused for its due text has no entry.
  const std::vector<std::pair<std::string, std::string>> want = {
      {id, "updated"}, {id, "updated"}, {id, "updated"}, {id, "updated"}, {id, "updated"}, {id, "updated"},
      {id, "completed"}, {id, "completed"}, {id, "moved"}, {id, "deleted"}};
  auto all = changes();
  ASSERT_GE(all.size(), want.size());
  // Only the tail is compared, because the "created" event of the setup comes before it.
  EXPECT_EQ(std::vector(all.end() - want.size(), all.end()), want);
}

// A consent prompt that answers at once with a fixed value and counts how often it was asked. An
// empty answer stands for a question nobody answered; service, language and time limit are
// ignored.
class AnsweringPrompt final : public pim::ConsentPrompt {
 public:
  explicit AnsweringPrompt(std::optional<bool> answer) : answer_(answer) {}
  std::optional<bool> ask(pim::Service, std::string_view, std::chrono::milliseconds) override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  std::optional<bool> answer_;
};

// Takes the commands through denied, undetermined, refused and allowed consent, and checks that no
// list was made on the way.
TEST_F(Reminders, EveryCommandNeedsTheRemindersConsent) {
  // Each entry is a JSON array of a command name and its arguments. The id "x" belongs to no
  // reminder, so getting the access message instead of "not found" shows that consent is checked
  // before the lookup.
  const json calls[] = {
      {"reminders_lists", json::object()},
      {"reminders_incomplete", json::object()},
      {"reminders_fetch", {{"listName", "Tasks"}}},
      {"reminders_create", {{"listName", "Refused list"}, {"title", "x"}}},
      {"reminders_update", {{"id", "x"}}},
      {"reminders_set_completed", {{"id", "x"}, {"completed", true}}},
      {"reminders_delete", {{"id", "x"}}},
      {"reminders_move", {{"id", "x"}, {"listName", "Refused list"}}},
      {"reminders_create_list", {{"name", "Refused list"}}},
  };
  const std::string access = kFailed + "미리알림 접근 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 미리 알림에서 ORVANE 을 허용하세요.";
  state.consent().record(pim::Service::Reminders, pim::kDenied);
  for (const auto& c : calls) EXPECT_EQ(cd.error(c[0].get<std::string>(), c[1]), access) << c;
  std::ofstream(dir.path() + "/policy.json") << R"({"restricted":["reminders"]})";
  EXPECT_EQ(cd.error("reminders_lists", json::object()), access);
  std::filesystem::remove(dir.path() + "/policy.json");

  // Not determined: asked; unanswered within the limit, the time-out.
  state.consent().record(pim::Service::Reminders, pim::kNotDetermined);
  // This limit is handed to each consent request; a short one keeps the nine unanswered calls from
  // holding up the test.
  state.list_limit = 100ms;
  for (const auto& c : calls) {
    EXPECT_EQ(cd.error(c[0].get<std::string>(), c[1]), kFailed + "미리알림 권한 요청 시간 초과") << c;
  }
  EXPECT_TRUE(changes().empty());
  auto silent = std::make_shared<AnsweringPrompt>(std::nullopt);  // the question went unanswered
  state.set_prompt(silent);
  EXPECT_EQ(cd.error("reminders_lists", json::object()), kFailed + "미리알림 권한 요청 시간 초과");
  // One command asks once: an unanswered question is not repeated within the call.
  EXPECT_EQ(silent->asked, 1);
  auto refuse = std::make_shared<AnsweringPrompt>(false);
  state.set_prompt(refuse);
  EXPECT_EQ(cd.error("reminders_create_list", {{"name", "Refused list"}}), access);
  EXPECT_EQ(refuse->asked, 1);
  // The refusal is recorded, so consent has to be set back to undetermined before the next prompt
  // can be asked.
  EXPECT_EQ(state.consent().status(pim::Service::Reminders), "denied");
  state.consent().record(pim::Service::Reminders, pim::kNotDetermined);
  auto allow = std::make_shared<AnsweringPrompt>(true);
  state.set_prompt(allow);
  EXPECT_TRUE(cd.ok("reminders_lists", json::object()).is_array());
  EXPECT_EQ(allow->asked, 1);
  state.consent().record(pim::Service::Reminders, pim::kAuthorized);
  // Three of the calls would have made "Refused list" had they got past the consent check.
  const json names = list_names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Refused list"), names.end());
  // The same dispatcher answers in English from the next call on, since the language is read anew
  // for each command.
  cd.states.get<UiLangState>().set("en");
  state.consent().record(pim::Service::Reminders, pim::kDenied);
  EXPECT_EQ(cd.error("reminders_lists", json::object()),
            kFailed + "Reminders access is not allowed — allow ORVANE in ORVANE Settings > Privacy > Reminders.");
}

}  // namespace
