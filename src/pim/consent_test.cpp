// The consent store and the permission commands, with a fake question.
#include "pim/consent.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "pim/commands.hpp"
#include "pim/state.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace orvane;
using namespace orvane::pim;
using namespace std::chrono_literals;
using testing_support::CommandDispatcher;
using testing_support::TempDir;

// Answers with `answer` (none: waits out the limit, as a user who never answers).
class FakePrompt final : public ConsentPrompt {
 public:
  explicit FakePrompt(std::optional<bool> answer) : answer_(answer) {}
  std::optional<bool> ask(Service, std::string_view, std::chrono::milliseconds limit) override {
    ++asked;
    // Sleeps for the whole limit before giving no answer, so that a test can measure that the
    // request lasted that long.
    if (!answer_) std::this_thread::sleep_for(limit);
    return answer_;
  }
  std::atomic<int> asked{0};

 private:
  std::optional<bool> answer_;
};

// Member order matters: store and policy are built from dir, and state refers into cd.states, so
// each comes after what it uses. The fixture creates neither JSON file.
struct Fixture {
  TempDir dir;
  std::string store = dir.path() + "/data/privacy-consent.json";
  std::string policy = dir.path() + "/privacy-policy.json";
  CommandDispatcher cd{{register_pim_commands}};
  PimState& state = cd.states.get<PimState>();

  Fixture() { state.set_consent(ConsentStore(store, policy)); }
  // Replaces the state's prompt and hands back the same object, so that the test can read its
  // count of questions while the state uses it.
  std::shared_ptr<FakePrompt> prompt(std::optional<bool> answer) {
    auto p = std::make_shared<FakePrompt>(answer);
    state.set_prompt(p);
    return p;
  }
};

TEST(Consent, StoredAnswersAreKeptPrivatelyAndPolicyRestrictionWins) {
  Fixture f;
  ConsentStore store = f.state.consent();
  for (Service s : kServices) EXPECT_EQ(store.status(s), "notDetermined") << service_key(s);
  store.record(Service::Calendar, kAuthorized);
  store.record(Service::Contacts, kDenied);
  EXPECT_EQ(store.status(Service::Calendar), "authorized");
  EXPECT_EQ(store.status(Service::Contacts), "denied");
  struct stat st{};
  ASSERT_EQ(::stat(f.store.c_str(), &st), 0);
  // The mask leaves the permission bits: 0600 is read and write for the owner, nothing for group
  // or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the store itself is left in its folder.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(f.store).parent_path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "privacy-consent.json");
  }
  EXPECT_EQ(files, 1);

  store.record(Service::Calendar, kNotDetermined);  // ask again
  EXPECT_EQ(store.status(Service::Calendar), "notDetermined");

  // Written only after the store has already answered: the policy has to be read when a status is
  // asked, not once when the store is made. Contacts, recorded as denied above, must now read as
  // restricted, while Calendar is not listed and keeps its own entry.
  std::ofstream(f.policy) << R"({"restricted": ["contacts", "appManagement"]})";
  EXPECT_EQ(store.status(Service::Contacts), "restricted");
  EXPECT_EQ(store.status(Service::AppManagement), "restricted");
  EXPECT_EQ(store.status(Service::Calendar), "notDetermined");
  // Two separate refusals: no answer can be recorded for a service the policy restricts, and
  // "restricted" cannot be recorded even for Calendar, which the policy leaves free.
  EXPECT_THROW(store.record(Service::Contacts, kAuthorized), ConsentError);
  EXPECT_THROW(store.record(Service::Calendar, "restricted"), ConsentError);
}

TEST(Consent, AnUnreadableStoreIsKeptAsideNotLost) {
  Fixture f;
  std::filesystem::create_directories(std::filesystem::path(f.store).parent_path());
  std::ofstream(f.store) << "{not json";
  ConsentStore store = f.state.consent();
  // Text that is not JSON reads as no answer instead of throwing; after the next record the old
  // bytes must be found under the .unreadable name.
  EXPECT_EQ(store.status(Service::Calendar), "notDetermined");
  store.record(Service::Calendar, kDenied);
  EXPECT_EQ(store.status(Service::Calendar), "denied");
  std::ifstream aside(f.store + ".unreadable");
  std::string text((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(text, "{not json");
}

TEST(PermissionCommands, ADeterminedStatusAnswersAtOnceAndAnUnansweredOneStaysUndetermined) {
  Fixture f;
  f.state.request_limit = 200ms;
  auto silent = f.prompt(std::nullopt);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(f.cd.ok("calendar_request_access", {}), "notDetermined");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 200ms);
  EXPECT_EQ(silent->asked, 1);
  // A question that ran out of time is not stored as a refusal, so a later request can ask again.
  EXPECT_EQ(f.cd.ok("calendar_authorization_status", {}), "notDetermined");

  auto allow = f.prompt(true);
  EXPECT_EQ(f.cd.ok("contacts_request_access", {}), "authorized");
  EXPECT_EQ(f.cd.ok("contacts_authorization_status", {}), "authorized");
  // Determined: no second question.
  EXPECT_EQ(f.cd.ok("contacts_request_access", {}), "authorized");
  EXPECT_EQ(allow->asked, 1);

  // Recorded without the prompt: the request must give back "denied" although the prompt in place
  // would answer yes, and its count stays at 1.
  f.state.consent().record(Service::Calendar, kDenied);
  EXPECT_EQ(f.cd.ok("calendar_request_access", {}), "denied");
  EXPECT_EQ(allow->asked, 1);

  std::ofstream(f.policy) << R"({"restricted": ["calendar"]})";
  EXPECT_EQ(f.cd.ok("calendar_request_access", {}), "restricted");
  // App Management is the user's entry in the store; nothing is probed.
  EXPECT_EQ(f.cd.ok("app_management_authorization_status", {}), "notDetermined");
  EXPECT_EQ(f.cd.ok("privacy_consent_set", {{"service", "appManagement"}, {"status", "denied"}}), "denied");
  // Calendar is restricted by the policy despite its stored "denied", contacts was allowed through
  // the prompt, appManagement was set by the command just above, and the other two were never
  // asked or set.
  EXPECT_EQ(f.cd.ok("privacy_consent_status", {}),
            nlohmann::json({{"calendar", "restricted"},
                            {"contacts", "authorized"},
                            {"reminders", "notDetermined"},
                            {"automation", "notDetermined"},
                            {"appManagement", "denied"}}));
  EXPECT_EQ(f.cd.error("privacy_consent_set", {{"service", "calendar"}, {"status", "authorized"}}),
            "이 권한은 관리자 정책으로 제한돼 있습니다.");
  // Service keys are case-sensitive, and the error repeats the key as it was given.
  EXPECT_EQ(f.cd.error("privacy_consent_set", {{"service", "Calendar"}, {"status", "authorized"}}),
            "알 수 없는 권한 항목: Calendar");
}

TEST(PermissionCommands, OpenPrivacySettingsKnowsTheFivePanesExactly) {
  Fixture f;
  std::vector<std::string> opened;
  f.state.open_privacy_settings = [&](const std::string& pane) { opened.push_back(pane); };
  // Pane names are not the service keys: the calendar pane is "calendars", so the key "calendar"
  // is among the refused names below.
  for (const char* pane : {"contacts", "calendars", "reminders", "automation", "appManagement"}) {
    EXPECT_EQ(f.cd.ok("open_privacy_settings", {{"pane", pane}}), nullptr) << pane;
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"contacts", "calendars", "reminders", "automation", "appManagement"}));
  for (const char* pane : {"Contacts", "calendar", "", "privacy"}) {
    EXPECT_EQ(f.cd.error("open_privacy_settings", {{"pane", pane}}), std::string("알 수 없는 설정 항목: ") + pane);
  }
  // An exception of the opener becomes a command error, its what() placed after the fixed prefix.
  f.state.open_privacy_settings = [](const std::string&) { throw std::runtime_error("주 창이 없습니다"); };
  EXPECT_EQ(f.cd.error("open_privacy_settings", {{"pane", "contacts"}}), "시스템 설정을 열지 못했습니다: 주 창이 없습니다");
}

}  // namespace
