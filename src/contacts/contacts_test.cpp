// The contacts commands against the tests' own Evolution Data Server (its address books
// "Friends" and the built-in "Personal"), with vCard 3 and vCard 4 cards as other programs write
// them: a picture, Apple's custom labels, a birthday without a year, a property of their own and
// a structured address.
#include "contacts/commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "contacts/state.hpp"
#include "lib/ui_lang.hpp"
#include "pim/state.hpp"
#include "pim/test_books.hpp"
#include "pim/test_eds.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace orvane;
using namespace std::chrono_literals;
using nlohmann::json;
namespace pt = pim::testing;

// A 1 × 1 PNG.
const std::string kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Mixes both ways of labelling a row: TYPE parameters, and item groups with X-ABLabel. The label
// "Lab" must survive as written, while the wrapped _$!<Other>!$_ must read as "other".
std::string v3_card() {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-v3\r\nFN:Dr. Jane Q. Doe Jr.\r\nN:Doe;Jane;Q.;Dr.;Jr.\r\n"
         "NICKNAME:JJ\r\nORG:Acme;R&D\r\nTITLE:Engineer\r\n"
         "TEL;TYPE=HOME,VOICE:+1 555 0100\r\nTEL;TYPE=CELL:+1 555 0101\r\n"
         "item1.TEL:+1 555 0102\r\nitem1.X-ABLabel:Lab\r\n"
         "item2.EMAIL;TYPE=INTERNET:jane@example.org\r\nitem2.X-ABLabel:_$!<Other>!$_\r\n"
         "ADR;TYPE=WORK:;Suite 5;1 Main St;Springfield;IL;62701;USA\r\n"
         "URL:https://example.org/jane\r\nBDAY:1990-01-02\r\nX-ORVANE-TEST:keep me\r\n"
         "PHOTO;ENCODING=b;TYPE=PNG:" +
         kPng + "\r\nEND:VCARD\r\n";
}

// Has no FN, so the full name must be built from N. The phone is a tel: URI whose scheme must be
// dropped, and the picture is a data: URI instead of a base64 property.
std::string v4_card() {
  return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-v4\r\nN:김;민수;;;\r\n"
         "TEL;VALUE=uri;TYPE=cell:tel:+82-10-1234-5678\r\nEMAIL;TYPE=home:minsu@example.kr\r\n"
         "item1.URL:https://minsu.example\r\nitem1.X-ABLabel:_$!<HomePage>!$_\r\n"
         "ADR;TYPE=work:;;1 Jongno;Seoul;;03154;Korea\r\nX-ORVANE-TEST:v4\r\n"
         "BDAY:--0315\r\nPHOTO:data:image/png;base64," +
         kPng + "\r\nEND:VCARD\r\n";
}

// `name` goes into FN and the family name unescaped, so it must not contain a semicolon, comma or
// backslash.
std::string plain_card(const std::string& uid, const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nTITLE:Old\r\nEND:VCARD\r\n";
}

// The address puts the street before the suite, although ADR stores them the other way round. The
// second ORG part becomes the department, and the URL without any label gets an empty one.
const json kV3 = json::parse(R"({
  "id": "c-v3", "fullName": "Dr. Jane Q. Doe Jr.", "givenName": "Jane", "familyName": "Doe", "middleName": "Q.",
  "prefix": "Dr.", "suffix": "Jr.", "nickname": "JJ", "organization": "Acme", "department": "R&D",
  "jobTitle": "Engineer",
  "phones": [{"label": "home", "value": "+1 555 0100"}, {"label": "mobile", "value": "+1 555 0101"},
             {"label": "Lab", "value": "+1 555 0102"}],
  "emails": [{"label": "other", "value": "jane@example.org"}],
  "addresses": [{"label": "work", "value": "1 Main St\nSuite 5\nSpringfield IL 62701\nUSA"}],
  "urls": [{"label": "", "value": "https://example.org/jane"}],
  "birthday": "1990-01-02"
})");

// The missing region must leave no gap: "Seoul 03154", with a single space. The full name here is
// the Korean order, family name first.
const json kV4 = json::parse(R"({
  "id": "c-v4", "fullName": "김민수", "givenName": "민수", "familyName": "김", "middleName": "",
  "prefix": "", "suffix": "", "nickname": "", "organization": "", "department": "", "jobTitle": "",
  "phones": [{"label": "mobile", "value": "+82-10-1234-5678"}],
  "emails": [{"label": "home", "value": "minsu@example.kr"}],
  "addresses": [{"label": "work", "value": "1 Jongno\nSeoul 03154\nKorea"}],
  "urls": [{"label": "homepage", "value": "https://minsu.example"}], "birthday": "--03-15"
})");

// Stands in for the consent question: true allows, false refuses, nullopt means nobody answered.
// It replies at once, so the unanswered case costs no waiting.
class FakePrompt final : public pim::ConsentPrompt {
 public:
  explicit FakePrompt(std::optional<bool> answer) : answer_(answer) {}
  std::optional<bool> ask(pim::Service, std::string_view, std::chrono::milliseconds) override {
    ++asked;
    return answer_;
  }
  // Atomic because a command may ask from a thread other than the test's.
  std::atomic<int> asked{0};

 private:
  std::optional<bool> answer_;
};

// Gives each test one card per book, consent already granted and Korean as the UI language.
class Contacts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = pt::eds_missing()) GTEST_SKIP() << *why;
    // Cleared before each test rather than after, so cards left by an aborted run cannot change
    // the results.
    for (const char* book : {"book-friends", "system-address-book"}) pt::clear_book(book);
    pt::add_vcards("book-friends", {v3_card()});
    pt::add_vcards("system-address-book", {v4_card()});
    // The consent file lives in the test's temporary folder, so decisions do not carry over
    // between tests.
    pim.set_consent(pim::ConsentStore(dir.path() + "/privacy-consent.json", dir.path() + "/policy.json"));
    pim.consent().record(pim::Service::Contacts, pim::kAuthorized);
    cd.states.get<UiLangState>().set("ko");
  }

  // Sends the payload as JSON text, the way the command takes it, and returns the saved contact.
  json update(const std::string& id, const json& payload) {
    return cd.ok("contacts_update", {{"id", id}, {"payload", payload.dump()}});
  }

  testing_support::TempDir dir;
  testing_support::CommandDispatcher cd{{register_contacts_commands}};
  // Refers into `cd`, so it must stay declared after it: members are initialised in declaration
  // order.
  pim::PimState& pim = cd.states.get<pim::PimState>();
};

// contacts_get adds the picture that contacts_list leaves out. The parameter is a copy, so the
// shared expectation stays unchanged.
json with_thumb(json d) {
  d["thumbBase64"] = kPng;
  return d;
}

TEST_F(Contacts, ListAndGetReadVCard3And4) {
  EXPECT_EQ(cd.ok("contacts_list", json::object()), json::array({kV3, kV4}));
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "c-v3"}}), with_thumb(kV3));
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "c-v4"}}), with_thumb(kV4));
  // The name parts in the UI language's order when the card has no full name.
  cd.states.get<UiLangState>().set("en");
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "c-v4"}})["fullName"], "민수 김");

  // A picture named by a file outside EDS's own folders is not read.
  pt::add_vcards("book-friends", {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-file\r\nFN:File\r\n"
                                  "PHOTO;VALUE=uri:file:///etc/passwd\r\nEND:VCARD\r\n"});
  // Only the picture is withheld; the rest of the card still reads normally.
  const json file = cd.ok("contacts_get", {{"id", "c-file"}});
  EXPECT_EQ(file["fullName"], "File");
  EXPECT_FALSE(file.contains("thumbBase64")) << file.dump();

  // An empty identifier gets the store's "bad-id" message, which differs from the one checked_id
  // gives for a NUL below.
  EXPECT_EQ(cd.error("contacts_get", {{"id", ""}}), "잘못된 연락처 식별자입니다.");
  EXPECT_EQ(cd.error("contacts_get", {{"id", "gone"}}), "해당 연락처를 찾을 수 없습니다.");
  // The length 6 is explicit: four characters, the NUL and the x. Without it the string would end
  // at the NUL and name the existing c-v3.
  EXPECT_EQ(cd.error("contacts_get", {{"id", std::string("c-v3\0x", 6)}}), "잘못된 연락처 식별자");
  EXPECT_EQ(cd.error("contacts_delete", {{"id", std::string("c-v3\0x", 6)}}), "잘못된 연락처 식별자");
  // A change reports a missing contact with the general prefix and the identifier, unlike the
  // reading command above.
  EXPECT_EQ(cd.error("contacts_update", {{"id", "gone"}, {"payload", "{}"}}),
            "연락처 연동 실패: 해당 연락처를 찾을 수 없습니다: gone");
  // Valid JSON that is not an object is refused too; the contact exists, so the payload alone
  // causes the error.
  EXPECT_EQ(cd.error("contacts_update", {{"id", "c-v3"}, {"payload", "[1]"}}),
            "연락처 연동 실패: 연락처 수정 데이터를 해석할 수 없습니다");
}

TEST_F(Contacts, AnUpdateReplacesTheRowsAndKeepsWhatItDoesNotName) {
  // The rows cover label handling: 집, 자택 and HOME must all come back as "home", while 自宅, Lab and
  // 블로그 stay as typed. The mobile row has an empty value and must vanish.
  const json saved = update("c-v3", {{"givenName", "Janet"},
                                     {"familyName", "Doe"},
                                     {"middleName", "Q."},
                                     {"organization", "Acme"},
                                     {"jobTitle", "Lead"},
                                     {"phones",
                                      {{{"label", "집"}, {"value", "+1 555 0200"}},
                                       {{"label", "Lab"}, {"value", "+1 555 0102"}},
                                       {{"label", "自宅"}, {"value", "+1 555 0300"}},
                                       {{"label", "mobile"}, {"value", ""}}}},
                                     {"emails", {{{"label", "HOME"}, {"value", "jane@home.org"}}}},
                                     {"addresses",
                                      {{{"label", "work"}, {"value", "1 Main St\nSuite 5\nSpringfield IL 62701\nUSA"}},
                                       {{"label", "자택"}, {"value", "2 Side Rd\nTown"}}}},
                                     {"urls", {{{"label", "블로그"}, {"value", "https://blog.example.org"}}}},
                                     {"birthday", "1990/01/02"}});
  json want = with_thumb(kV3);
  want["givenName"] = "Janet";
  // Rebuilt from the parts with the family name first, as the UI language is Korean. Prefix and
  // suffix were not sent and come from the stored card.
  want["fullName"] = "Dr. Doe Janet Q. Jr.";
  want["jobTitle"] = "Lead";
  want["phones"] = json::parse(R"([{"label":"home","value":"+1 555 0200"},{"label":"Lab","value":"+1 555 0102"},
                                   {"label":"自宅","value":"+1 555 0300"}])");
  want["emails"] = json::parse(R"([{"label":"home","value":"jane@home.org"}])");
  want["addresses"][1] = {{"label", "home"}, {"value", "2 Side Rd\nTown"}};
  want["urls"] = json::parse(R"([{"label":"블로그","value":"https://blog.example.org"}])");
  // The birthday was sent with slashes; the expected result is no birthday, neither an error nor
  // the old date.
  want.erase("birthday");
  EXPECT_EQ(saved, want);
  // Reads again, to show that the returned contact matches what was stored.
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "c-v3"}}), want);

  // The untouched address keeps its parts, the card its own property; the replaced e-mail's
  // label goes with it.
  const std::string card = pt::stored_vcard("book-friends", "c-v3");
  // The row went out as display text equal to the stored address, so its separate ADR parts must
  // survive instead of collapsing into one.
  EXPECT_NE(card.find(":;Suite 5;1 Main St;Springfield;IL;62701;USA"), std::string::npos) << card;
  // A new free-text address goes whole into the street part, its line break escaped as a backslash
  // and n.
  EXPECT_NE(card.find(":;;2 Side Rd\\nTown;;;;"), std::string::npos) << card;
  EXPECT_NE(card.find("X-ORVANE-TEST:keep me"), std::string::npos) << card;
  EXPECT_EQ(card.find("_$!<Other>!$_"), std::string::npos) << card;

  // All-empty phone rows remove the phones; a birthday without a year; rows not sent stay.
  const json again = update("c-v3", {{"givenName", "Janet"},
                                     {"familyName", "Doe"},
                                     {"middleName", "Q."},
                                     {"phones", {{{"label", "home"}, {"value", ""}}}},
                                     {"birthday", "--02-29"}});
  EXPECT_EQ(again["phones"], json::array());
  EXPECT_EQ(again["emails"], want["emails"]);
  EXPECT_EQ(again["birthday"], "--02-29");
  // Absence does not mean the same for every field: the organization not sent is emptied, while
  // the department and the e-mail rows stay.
  EXPECT_EQ(again["organization"], "");
  EXPECT_EQ(again["department"], "R&D");
  EXPECT_EQ(again["fullName"], want["fullName"]);
}

// Changes two cards of the same book from two threads, then deletes one of them.
TEST_F(Contacts, TwoUpdatesAtOnceBothLandAndDeleteRemoves) {
  pt::add_vcards("book-friends", {plain_card("p-1", "One"), plain_card("p-2", "Two")});
  const auto in_turn = [&](const std::string& id, const std::string& title) {
    // launch::async forces real threads; the default policy could defer both calls to get() and
    // run them one after the other. `id` and `title` are captured by value because they are
    // references to arguments that may be gone before the thread reads them.
    return std::async(std::launch::async, [&, id, title] {
      return update(id, {{"familyName", id == "p-1" ? "One" : "Two"}, {"jobTitle", title}});
    });
  };
  auto a = in_turn("p-1", "First"), b = in_turn("p-2", "Second");
  EXPECT_EQ(a.get()["jobTitle"], "First");
  EXPECT_EQ(b.get()["jobTitle"], "Second");
  // Read only after both updates have finished, so a write that undid the other would show here.
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "p-1"}})["jobTitle"], "First");
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "p-2"}})["jobTitle"], "Second");

  EXPECT_EQ(cd.ok("contacts_delete", {{"id", "p-1"}}), nullptr);
  EXPECT_EQ(cd.error("contacts_get", {{"id", "p-1"}}), "해당 연락처를 찾을 수 없습니다.");
  // Deleting a contact twice is an error, not a silent success.
  EXPECT_EQ(cd.error("contacts_delete", {{"id", "p-1"}}), "연락처 연동 실패: 해당 연락처를 찾을 수 없습니다: p-1");
  // Two cards from SetUp plus two added here, less the deleted one, leaves 3.
  EXPECT_EQ(cd.ok("contacts_list", json::object()).size(), 3u);
}

TEST_F(Contacts, ReadingNeverAsksAndChangingAsksFirst) {
  // This prompt would agree if asked, so the refusals below can only mean that reading did not
  // ask.
  auto never = std::make_shared<FakePrompt>(true);
  pim.set_prompt(never);
  pim.consent().record(pim::Service::Contacts, pim::kNotDetermined);
  const std::string undetermined = "연락처 권한이 아직 허용되지 않았습니다 — 연락처 아이콘을 다시 눌러 권한을 허용하세요.";
  EXPECT_EQ(cd.error("contacts_list", json::object()), undetermined);
  EXPECT_EQ(cd.error("contacts_get", {{"id", "c-v3"}}), undetermined);
  EXPECT_EQ(never->asked, 0);
  // A change asks; the answer is kept.
  EXPECT_EQ(update("c-v4", {{"familyName", "김"}, {"givenName", "민수"}, {"jobTitle", "Chef"}})["jobTitle"], "Chef");
  EXPECT_EQ(never->asked, 1);
  // The yes was recorded, so a later command finds the consent granted.
  EXPECT_EQ(pim.consent().status(pim::Service::Contacts), pim::kAuthorized);
  EXPECT_NE(pt::stored_vcard("system-address-book", "c-v4").find("X-ORVANE-TEST:v4"), std::string::npos);

  // Unanswered: the request timed out, nothing changed.
  pim.consent().record(pim::Service::Contacts, pim::kNotDetermined);
  // nullopt stands for a question nobody answered.
  pim.set_prompt(std::make_shared<FakePrompt>(std::nullopt));
  EXPECT_EQ(cd.error("contacts_delete", {{"id", "c-v4"}}), "연락처 연동 실패: 연락처 권한 요청 시간 초과");

  const std::string refused = "연락처 연동 실패: 연락처 접근 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 연락처에서 허용하세요.";
  pim.set_prompt(std::make_shared<FakePrompt>(false));
  EXPECT_EQ(cd.error("contacts_update", {{"id", "c-v4"}, {"payload", "{}"}}), refused);
  EXPECT_EQ(cd.error("contacts_delete", {{"id", "c-v4"}}), refused);
  // Listing does not ask, so this message shows that the refusal given to the changes above was
  // recorded.
  EXPECT_EQ(cd.error("contacts_list", json::object()),
            "연락처 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 연락처에서 허용하세요.");
  cd.states.get<UiLangState>().set("ja");
  EXPECT_EQ(cd.error("contacts_get", {{"id", "c-v4"}}),
            "連絡先へのアクセスが拒否されています — ORVANE の設定 > プライバシー > 連絡先で許可してください。");
  cd.states.get<UiLangState>().set("en");
  // Only the part that says where to allow access follows the UI language; the prefix stays
  // Korean.
  EXPECT_EQ(cd.error("contacts_delete", {{"id", "c-v4"}}),
            "연락처 연동 실패: ORVANE may not change your contacts — allow it in ORVANE Settings > Privacy > Contacts.");

  pim.consent().record(pim::Service::Contacts, pim::kAuthorized);
  // Still the title from the one permitted update: neither the unanswered nor the refused changes
  // reached the card.
  EXPECT_EQ(cd.ok("contacts_get", {{"id", "c-v4"}})["jobTitle"], "Chef");
}

}  // namespace
