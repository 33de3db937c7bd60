// The mail commands through the dispatcher, on Maildir folders the tests make, with a fake
// xdg-email on PATH that records its argument list.
#include "mail/commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/ui_lang.hpp"
#include "mail/maildir.hpp"
#include "mail/message.hpp"
#include "mail/state.hpp"
#include "pim/state.hpp"
#include "testing/command_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace orvane;
using nlohmann::json;
namespace fs = std::filesystem;

// These are compared literally, so they hold only while the interface language is "ko", which
// SetUp chooses.
const std::string kDenied = "메일 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 메일에서 허용하세요.";
const std::string kBadInput = "메일 초안 입력값이 올바르지 않습니다.";
const std::string kNeedRecipient = "받는 사람 이메일 주소가 하나 이상 필요합니다.";
const std::string kChooseSender = "보내는 메일 계정과 이메일 주소를 선택하세요.";

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A folder counts as a Maildir by these three subfolders. Tests call this on the account's root or
// on a folder below it, depending on which inbox layout they want.
void make_maildir(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

// A message file: `n` gives its delivery time (1,700,000,000 + n) and its Message-ID.
std::string deliver(const fs::path& dir, int n, const std::string& headers, const std::string& body,
                    const std::string& flags = "", bool in_new = false) {
  // For n = 7 with flags "S" the file is cur/1700000007.M7P1.test:2,S; in new/ it is the bare
  // unique name, and `flags` is ignored.
  const std::string unique = std::to_string(1700000000 + n) + ".M" + std::to_string(n) + "P1.test";
  const std::string name = in_new ? unique : unique + ":2," + flags;
  write(dir / (in_new ? "new" : "cur") / name, headers + "Message-ID: <m" + std::to_string(n) + "@test>\n\n" + body);
  // The id is computed from the unique part alone, so a test can move or reflag the file and still
  // ask for it by this value.
  return std::to_string(mail::message_id(unique));
}

// Header lines without the closing blank line, which deliver() adds after the Message-ID. The Date
// is the same for every n, so an order by date could not produce the newest-first results expected
// below.
std::string plain(int n, const std::string& subject = "") {
  return "From: Sender " + std::to_string(n) + " <s" + std::to_string(n) + "@test>\nTo: me@test\nSubject: " +
         (subject.empty() ? "Message " + std::to_string(n) : subject) + "\nDate: " +
         "Tue, 14 Nov 2023 22:13:20 +0000\n";
}

// A prompt that gives no answer and returns at once, counting how often it was asked, so a test
// can tell a fresh question from a remembered denial.
class NoAnswer : public pim::ConsentPrompt {
 public:
  std::optional<bool> ask(pim::Service, std::string_view, std::chrono::milliseconds) override {
    ++asked;
    return std::nullopt;
  }
  int asked = 0;
};

// Runs the real commands against a temporary directory holding the consent file, the account
// settings, the Maildirs and the fake program. Each test starts with consent given, Korean
// messages and no accounts, and calls accounts() before using a mailbox. PATH is process-wide, so
// TearDown has to put the old value back.
class Mail : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(dir.path());
    pim.set_consent(pim::ConsentStore(root / "privacy-consent.json", root / "policy.json"));
    pim.consent().record(pim::Service::Automation, pim::kAuthorized);
    cd.states.get<UiLangState>().set("ko");
    state.set_accounts_file(root / "mail-accounts.json");
    // Generous for a script that ends at once: run_launcher treats a program still running after
    // its wait as started, which would hide the exit status the failure test needs.
    state.launcher_wait = std::chrono::seconds(10);
    // Replaces the lookup of desktop identities, so that no test depends on the machine's own mail
    // set-up.
    state.identities = [] { return std::vector<mail::Offer>{}; };
    // The fake xdg-email: its arguments, NUL-terminated each, into a file; an exit status and
    // words of its own when told.
    fs::create_directories(root / "bin");
    // Ending each argument with NUL keeps line breaks inside subjects and bodies distinguishable
    // from argument boundaries. The arguments are recorded before the "fail" check, so a failing
    // run leaves a record too.
    write(root / "bin" / "xdg-email",
          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + (root / "argv").string() +
              "\"\nif [ -f \"" + (root / "fail").string() + "\" ]; then echo 'xdg-email: no method available' >&2; "
              "exit 3; fi\n");
    fs::permissions(root / "bin" / "xdg-email", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path = path ? path : "";
    ::setenv("PATH", ((root / "bin").string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path.c_str(), 1); }

  // An account whose Maildir root is `root/<id>`.
  void accounts(const std::vector<std::string>& ids) {
    // Sends the complete list, so a later call has to name the earlier accounts again to keep
    // them.
    json list = json::array();
    for (const auto& id : ids) {
      list.push_back({{"id", id},
                      {"name", "Account " + id},
                      {"fullName", "Kim Min-jun"},
                      {"emailAddresses", {id + "@example.com", "other@example.com"}},
                      {"maildir", (root / id).string()},
                      {"enabled", true}});
    }
    cd.ok("mail_settings_set", {{"accounts", list}});
  }

  // Splits at the NULs: "--utf8\0a@b\0" becomes {"xdg-email", "--utf8", "a@b"}. A missing record
  // reads as empty text and leaves just the program name.
  std::vector<std::string> recorded_argv() {
    std::vector<std::string> out;
    const std::string raw = read(root / "argv");
    std::size_t start = 0;
    out.push_back("xdg-email");  // the script records its arguments, not its name
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\0') {
        out.push_back(raw.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  }

  // A valid draft with whole fields replaced: passing "to" swaps the complete recipient list
  // rather than adding to it, and the fields not named keep their usable values.
  json draft(json changes = json::object()) {
    json input = {{"accountId", "work"}, {"sender", "work@example.com"}, {"to", {"you@example.com"}},
                  {"subject", "Hello"}, {"body", "Text"}};
    input.update(changes);
    return {{"input", input}};
  }

  // Looks in both places because the drafts folder's name depends on where the inbox lies. The
  // order is that of the directory listing, so callers with several drafts must not rely on
  // positions.
  std::vector<fs::path> drafts() {
    std::vector<fs::path> out;
    for (const char* d : {".Drafts", "Drafts"}) {
      if (!fs::is_directory(root / "work" / d / "cur")) continue;
      for (const auto& e : fs::directory_iterator(root / "work" / d / "cur")) out.push_back(e.path());
    }
    return out;
  }

  // Declaration order matters: `pim` and `state` are references into `cd`, so it has to be built
  // before them, and `dir` comes first so that the directory is removed after the dispatcher is
  // gone.
  testing_support::TempDir dir;
  fs::path root;
  std::string old_path;
  testing_support::CommandDispatcher cd{{register_mail_commands}};
  pim::PimState& pim = cd.states.get<pim::PimState>();
  MailState& state = cd.states.get<MailState>();
};

// Checks the limit's bounds, the order and the removal of duplicates on one large inbox, then the
// received date and a file present twice on a small one.
TEST_F(Mail, LimitsPickTheNewestOfTheInboxEachOnceNewestFirst) {
  accounts({"work"});
  make_maildir(root / "work");
  // 120 messages; delivery order differs from the listing order of the folder.
  for (int i = 0; i < 120; ++i) {
    // 37 and 120 share no factor, so each n from 0 to 119 comes up exactly once, but scrambled: 0,
    // 37, 74, 111, 28 and so on.
    const int n = (i * 37) % 120;
    // Multiples of 5 go to new/ and have no flags, so 15 is unread although it is also a multiple
    // of 3.
    deliver(root / "work", n, plain(n), "body", n % 3 == 0 ? "S" : "", n % 5 == 0);
  }
  const auto ids = [&](const json& limit) {
    json args = {{"accountId", " work "}};
    // Null leaves the key out of the request, which is how the default limit is exercised.
    if (!limit.is_null()) args["limit"] = limit;
    return cd.ok("mail_messages", args);
  };
  EXPECT_EQ(ids(0).size(), 1u);
  EXPECT_EQ(ids(0)[0]["subject"], "Message 119");
  EXPECT_EQ(ids(250).size(), 100u);
  const json all = ids(nullptr);
  ASSERT_EQ(all.size(), 100u);
  std::set<std::string> seen;
  // Runs from message 119 down to message 20; the set catches an id that appears twice.
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]["subject"], "Message " + std::to_string(119 - i));
    EXPECT_TRUE(seen.insert(all[i]["id"].get<std::string>()).second);
  }
  const json& first = all[0];
  EXPECT_EQ(first["messageId"], "m119@test");
  EXPECT_EQ(first["sender"], "Sender 119 <s119@test>");
  // This is the Date header's time. The delivery time in the file name, 119 seconds later, would
  // have given 22:15:19, so the name decides the order but not this field.
  EXPECT_EQ(first["dateReceived"], "2023-11-14T22:13:20Z");
  EXPECT_EQ(first["read"], false);
  EXPECT_EQ(first["flagged"], false);
  EXPECT_EQ(first["accountId"], "work");
  EXPECT_GT(first["size"].get<int>(), 50);
  EXPECT_EQ(all[1]["read"], false);  // 118 is in new/? no: 118 % 5 != 0, 118 % 3 != 0
  EXPECT_EQ(all[2]["read"], true);   // 117 % 3 == 0

  // Fewer than the limit: all of them, newest first.
  make_maildir(root / "few" / "INBOX");
  accounts({"work", "few"});
  deliver(root / "few" / "INBOX", 2, plain(2), "b");
  // Received by the server the next day: that is its received date, not the sender's Date.
  deliver(root / "few" / "INBOX", 5,
          "Received: from mx.test by mail.test;\n\tWed, 15 Nov 2023 01:02:03 +0100\nReceived: from a by mx.test; Tue, "
          "14 Nov 2023 23:00:00 +0000\n" + plain(5),
          "b");
  deliver(root / "few" / "INBOX", 1, plain(1), "b");
  deliver(root / "few" / "INBOX", 1, plain(1), "b", "", true);  // in new/ and cur/ at once
  const json few = cd.ok("mail_messages", {{"accountId", "few"}, {"limit", 10}});
  // Four files but three messages: both copies of message 1 have the same unique name and
  // therefore the same id.
  ASSERT_EQ(few.size(), 3u);
  EXPECT_EQ(few[0]["subject"], "Message 5");
  // 01:02:03 at +0100 is 00:02:03 UTC. It comes from the topmost Received header, the last hop;
  // the lower one would have given 23:00:00 on the 14th.
  EXPECT_EQ(few[0]["dateReceived"], "2023-11-15T00:02:03Z");
  EXPECT_EQ(few[2]["subject"], "Message 1");
}

// Each account has its inbox under a different name: the Maildir root itself, a dotted folder, and
// Korean and Japanese folder names. "none" has a valid Maildir that is not an inbox, which must be
// an error and not an empty list.
TEST_F(Mail, EveryInboxNameIsServedAndAnAccountWithoutOneIsRefused) {
  accounts({"root", "upper", "korean", "japanese", "none"});
  make_maildir(root / "root");
  make_maildir(root / "upper" / ".INBOX");
  make_maildir(root / "korean" / "받은 편지함");
  make_maildir(root / "japanese" / "受信");
  make_maildir(root / "none" / "Archive");
  deliver(root / "root", 1, plain(1), "b");
  deliver(root / "upper" / ".INBOX", 1, plain(1), "b");
  deliver(root / "korean" / "받은 편지함", 1, plain(1), "b");
  deliver(root / "japanese" / "受信", 1, plain(1), "b");
  for (const char* id : {"root", "upper", "korean", "japanese"}) {
    EXPECT_EQ(cd.ok("mail_messages", {{"accountId", id}}).size(), 1u) << id;
  }
  EXPECT_EQ(cd.error("mail_messages", {{"accountId", "none"}}),
            "선택한 계정의 받은편지함을 찾지 못했습니다. 메일 프로그램의 동기화 상태와 계정의 Maildir 폴더를 "
            "확인하세요.");
  EXPECT_EQ(cd.error("mail_messages", {{"accountId", "gone"}}),
            "선택한 메일 계정을 더 이상 찾을 수 없습니다. 계정 목록을 새로고침하세요.");
  // Blank ids are trimmed to nothing and get the request to choose an account, unlike "gone",
  // which names an account that does not exist.
  EXPECT_EQ(cd.error("mail_messages", {{"accountId", "  "}}), "메일 계정을 선택하세요.");
  // The language is read when a command runs, so the change shows in the very next error.
  cd.states.get<UiLangState>().set("en");
  EXPECT_EQ(cd.error("mail_messages", {{"accountId", ""}}), "Choose a mail account.");
}

// Covers the length limit, the decoding of headers and bodies, and the id's independence from
// folder and flags, followed by the ids that are refused.
TEST_F(Mail, AMessageReadsItsTextAndRecipientsAndKeepsItsIdWhenRead) {
  accounts({"work"});
  make_maildir(root / "work");
  // Exactly at the limit the text must come back untouched; one more letter must bring the cut and
  // its marker.
  const std::string exact(200000, 'a');
  const std::string id_exact = deliver(root / "work", 1, plain(1), exact);
  const std::string id_over = deliver(root / "work", 2, plain(2), exact + "b");
  const std::string id_html =
      deliver(root / "work", 3,
              "From: a@test\nTo: me@test\nSubject: html\nMIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n",
              "<html><body><p>Hello <b>there</b></p><p>second</p></body></html>");
  // Several decoding rules at once: the comma inside the quoted name must not split the recipient,
  // the blank between two adjacent encoded words is dropped (the space in "Café 한글" comes from the
  // "_"), and the plain part wins although the HTML part comes first.
  const std::string id_words = deliver(
      root / "work", 4,
      "From: =?utf-8?b?6rmA66+87KSA?= <minjun@test>\nTo: \"Lee, Ji\" <ji@test>, =?iso-8859-1?q?J=F6rg?= "
      "<joerg@test>, plain@test\nSubject: =?utf-8?q?Caf=C3=A9_?= =?utf-8?b?7ZWc6riA?=\nMIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=X\n",
      "--X\nContent-Type: text/html\n\n<p>html part</p>\n--X\nContent-Type: text/plain; charset=iso-8859-1\n"
      "Content-Transfer-Encoding: quoted-printable\n\nGr=FC=DFe\n--X--\n",
      "", true);

  const auto message = [&](const std::string& id) {
    // Ids come back from the commands as strings, but the request takes a number, hence the
    // conversion.
    return cd.ok("mail_message", {{"accountId", "work"}, {"messageId", std::stoll(id)}});
  };
  EXPECT_EQ(message(id_exact)["content"], exact);
  const std::string over = message(id_over)["content"];
  EXPECT_EQ(over, std::string(200000, 'a') + "\n…");
  // HTML is reduced to text: inline tags vanish and the second paragraph starts a new line.
  EXPECT_EQ(message(id_html)["content"], "Hello there\nsecond");
  const json words = message(id_words);
  EXPECT_EQ(words["subject"], "Café 한글");
  EXPECT_EQ(words["sender"], "김민준 <minjun@test>");
  EXPECT_EQ(words["content"], "Grüße");
  EXPECT_EQ(words["to"], json::parse(R"([{"name":"Lee, Ji","address":"ji@test"},{"name":"Jörg","address":"joerg@test"},
                                          {"name":"","address":"plain@test"}])"));
  EXPECT_EQ(words["read"], false);

  // The mail program reads it: the file moves to cur/ with S; the id is the same.
  const std::string unique = "1700000004.M4P1.test";
  fs::rename(root / "work" / "new" / unique, root / "work" / "cur" / (unique + ":2,S"));
  const json after = message(id_words);
  EXPECT_EQ(after["id"], id_words);
  EXPECT_EQ(after["read"], true);

  // Zero, a negative id and a blank account share one message; 12345 further down is well formed
  // and fails at the lookup instead.
  for (const json& args : {json{{"accountId", "work"}, {"messageId", 0}}, json{{"accountId", "work"}, {"messageId", -4}},
                           json{{"accountId", " "}, {"messageId", 1}}}) {
    EXPECT_EQ(cd.error("mail_message", args), "메일 메시지 식별자가 올바르지 않습니다.");
  }
  EXPECT_EQ(cd.error("mail_message", {{"accountId", "work"}, {"messageId", 12345}}),
            "선택한 메일을 더 이상 찾을 수 없습니다. 받은편지함을 새로고침하세요.");
}

// Runs a table of single changes to a valid draft. A refused row must leave neither a new draft
// nor a recorded launch, so a check moved behind the writing or the hand-off shows up here.
TEST_F(Mail, DraftChecksRefuseBeforeAnythingIsWrittenOrRun) {
  accounts({"work"});
  make_maildir(root / "work");
  const std::vector<std::string> many = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 150; ++i) v.push_back("r" + std::to_string(i) + "@example.com");
    return v;
  }();
  struct Row {
    json changes;
    std::string error;  // "" = accepted
  };
  // Limits are tried at the edge: a subject of 998 passes and 999 does not, and 310 letters plus
  // "@example.com" make 322 bytes, over the 320 allowed. The bad recipients stand without a usable
  // one beside them, since they are dropped silently and the error comes from the empty list. The
  // subject with a NUL needs its explicit length, or the string would end at "a".
  const std::vector<Row> rows = {
      {{{"subject", std::string(998, 's')}}, ""},
      {{{"subject", std::string(999, 's')}}, "메일 제목이 너무 깁니다."},
      {{{"body", std::string(1000001, 'b')}}, "메일 본문은 1MB 이하여야 합니다."},
      {{{"to", {"nobody", "line@x\nbreak"}}}, kNeedRecipient},
      {{{"to", {"-x@y"}}}, kNeedRecipient},
      {{{"to", {"mailto:a@b?attach=/etc/passwd"}}}, kNeedRecipient},
      {{{"to", {std::string(310, 'a') + "@example.com"}}}, kNeedRecipient},
      {{{"sender", "  "}}, kChooseSender},
      {{{"sender", "-work@example.com"}}, kChooseSender},
      {{{"accountId", ""}}, kChooseSender},
      {{{"sender", "stranger@example.com"}}, kBadInput},
      {{{"accountId", "gone"}}, "선택한 메일 계정을 더 이상 찾을 수 없습니다. 계정 목록을 새로고침하세요."},
      {{{"subject", std::string("a\0b", 3)}}, "메일 초안에 올바르지 않은 문자가 있습니다."},
  };
  for (const auto& row : rows) {
    // Clears the previous row's record, so that the file's existence speaks for this row alone.
    fs::remove(root / "argv");
    // Compared as a difference, because the accepted row leaves its draft in the folder.
    const std::size_t before = drafts().size();
    if (row.error.empty()) {
      EXPECT_EQ(cd.ok("mail_create_draft", draft(row.changes))["opened"], true) << row.changes.dump().substr(0, 80);
      EXPECT_EQ(drafts().size(), before + 1);
      EXPECT_TRUE(fs::exists(root / "argv"));
    } else {
      EXPECT_EQ(cd.error("mail_create_draft", draft(row.changes)), row.error) << row.changes.dump().substr(0, 80);
      EXPECT_EQ(drafts().size(), before) << row.changes.dump().substr(0, 80);
      EXPECT_FALSE(fs::exists(root / "argv")) << row.changes.dump().substr(0, 80);
    }
  }
  // 150 usable To addresses: the first 100 reach the mail program; one without "@" is skipped.
  json to = many;
  // The unusable address comes first to show that it does not use up one of the 100 places: r0 to
  // r99 are passed. With subject and body empty, the addresses directly follow "--utf8".
  to.insert(to.begin(), "no-at-sign");
  cd.ok("mail_create_draft", draft({{"to", to}, {"subject", ""}, {"body", ""}}));
  std::vector<std::string> want = {"xdg-email", "--utf8"};
  want.insert(want.end(), many.begin(), many.begin() + 100);
  EXPECT_EQ(recorded_argv(), want);
}

// Follows one awkward draft through both outputs, the stored file and the argument list, then
// tries the body's size limit from both sides.
TEST_F(Mail, ADraftIsWrittenExactlyAndHandedOverAsArguments) {
  accounts({"work"});
  make_maildir(root / "work" / "INBOX");
  // Quotes, a backslash, a line break, CRLF and shell syntax all have to survive unchanged, both
  // when the file is parsed back and as single arguments.
  const std::string subject = "Re: \"q\" \\ back\nslash";
  const std::string body = "He said \"hi\" \\o/\r\nsecond line\nthird $(id) `id` ; rm -rf ~";
  const json answer = cd.ok("mail_create_draft", draft({{"to", {" you@example.com ", "\"odd \\\" name\"@example.com"}},
                                                        {"cc", {"cc@example.com"}},
                                                        {"bcc", {"bcc@example.com"}},
                                                        {"subject", subject},
                                                        {"body", body}}));
  EXPECT_EQ(answer["opened"], true);
  const auto files = drafts();
  ASSERT_EQ(files.size(), 1u);
  // The drafts folder follows the inbox's layout: INBOX below the root gets a sibling "Drafts",
  // while an inbox at the root itself gets ".Drafts", as the failure test expects.
  EXPECT_EQ(files[0].parent_path(), root / "work" / "Drafts" / "cur");  // beside INBOX
  EXPECT_TRUE(files[0].filename().string().ends_with(":2,D"));
  // The draft's id is formed like a message's, from the unique name without the ":2,D" ending.
  EXPECT_EQ(answer["draftId"], std::to_string(mail::message_id(mail::unique_name(files[0].filename().string()))));
  struct stat st {};
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  // Readable and writable by the owner alone, since a draft holds private text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const mail::Parsed back = mail::parse_file(files[0], true);
  EXPECT_EQ(back.subject, subject);
  EXPECT_EQ(back.content, body);
  EXPECT_EQ(back.sender, "Kim Min-jun <work@example.com>");
  ASSERT_EQ(back.to.size(), 2u);
  EXPECT_EQ(back.to[0].address, "you@example.com");
  const std::string text = read(files[0]);
  EXPECT_NE(text.find("\nCc: cc@example.com\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nBcc: bcc@example.com\n"), std::string::npos);
  EXPECT_NE(text.find("Date: "), std::string::npos);

  auto argv = recorded_argv();
  // The first recipient was given with blanks around it and arrives trimmed. The To addresses
  // stand last, without an option name.
  EXPECT_EQ(argv, (std::vector<std::string>{"xdg-email", "--utf8", "--cc", "cc@example.com", "--bcc", "bcc@example.com",
                                            "--subject", subject, "--body", body, "you@example.com",
                                            "\"odd \\\" name\"@example.com"}));

  // A body longer than an argument may be stays off the command line; Drafts has it whole.
  const std::string big(100001, 'x');
  // Letters count once each, so this body is one over the limit of 100,000.
  cd.ok("mail_create_draft", draft({{"body", big}}));
  argv = recorded_argv();
  EXPECT_EQ(std::find(argv.begin(), argv.end(), "--body"), argv.end());
  EXPECT_EQ(argv.back(), "you@example.com");
  std::vector<std::string> contents;
  // Two drafts exist by now in no fixed order, so all are parsed and the long body is searched
  // for.
  for (const auto& f : drafts()) contents.push_back(mail::parse_file(f, true).content);
  EXPECT_NE(std::find(contents.begin(), contents.end(), big), contents.end());
  // At the limit it is still passed; text xdg-email writes as "%XX" counts three times.
  cd.ok("mail_create_draft", draft({{"body", std::string(100000, 'x')}}));
  argv = recorded_argv();
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--body"), argv.end());
  // 40,000 spaces count as 120,000, so the body is left out although its raw size is well below
  // the limit.
  cd.ok("mail_create_draft", draft({{"body", std::string(40000, ' ')}}));
  argv = recorded_argv();
  EXPECT_EQ(std::find(argv.begin(), argv.end(), "--body"), argv.end());
}

// The draft is stored before the program starts, so both kinds of failure, a bad exit status and a
// missing program, report an error yet leave the message in the drafts folder.
TEST_F(Mail, AFailingMailProgramIsReportedAndTheDraftStays) {
  accounts({"work"});
  make_maildir(root / "work");
  write(root / "fail", "");
  // The text after the prefix is what the script wrote to stderr, without its line break; the exit
  // status 3 is not mentioned because there were words to show.
  EXPECT_EQ(cd.error("mail_create_draft", draft()), "메일 연동 실패: xdg-email: no method available");
  EXPECT_EQ(drafts().size(), 1u);
  EXPECT_EQ(drafts()[0].parent_path(), root / "work" / ".Drafts" / "cur");
  // Removing the fake is not enough: PATH is also cut down to this directory, or a real xdg-email
  // on the machine could be found and started.
  fs::remove(root / "bin" / "xdg-email");
  ::setenv("PATH", (root / "bin").string().c_str(), 1);
  EXPECT_EQ(cd.error("mail_create_draft", draft()),
            "메일 연동 실패: xdg-email: No such file or directory (os error 2)");
  EXPECT_EQ(drafts().size(), 2u);
}

// Goes through the consent states in turn: denied, not yet asked, and authorized again on the same
// dispatcher.
TEST_F(Mail, WithoutTheConsentEveryCommandIsDenied) {
  accounts({"work"});
  make_maildir(root / "work");
  const std::string id = deliver(root / "work", 1, plain(1), "b");
  // Uses valid arguments throughout, so the denial cannot be mistaken for an input error, and also
  // checks that the draft command left nothing behind.
  const auto all_denied = [&] {
    EXPECT_EQ(cd.error("mail_accounts", json::object()), kDenied);
    EXPECT_EQ(cd.error("mail_messages", {{"accountId", "work"}}), kDenied);
    EXPECT_EQ(cd.error("mail_message", {{"accountId", "work"}, {"messageId", std::stoll(id)}}), kDenied);
    EXPECT_EQ(cd.error("mail_create_draft", draft()), kDenied);
    EXPECT_TRUE(drafts().empty());
    EXPECT_FALSE(fs::exists(root / "argv"));
  };
  pim.consent().record(pim::Service::Automation, pim::kDenied);
  all_denied();
  // Not asked yet: each command asks; unanswered counts as denied, and is asked again next time.
  pim.consent().record(pim::Service::Automation, pim::kNotDetermined);
  auto prompt = std::make_shared<NoAnswer>();
  pim.set_prompt(prompt);
  pim.request_limit = std::chrono::milliseconds(50);
  all_denied();
  // One question for each of the four commands: an unanswered prompt is not stored as a denial,
  // otherwise the count would stop at 1.
  EXPECT_EQ(prompt->asked, 4);
  cd.states.get<UiLangState>().set("ja");
  EXPECT_EQ(cd.error("mail_accounts", json::object()),
            "メールへのアクセスが拒否されています — ORVANE の設定 > プライバシー > メールで許可してください。");

  pim.consent().record(pim::Service::Automation, pim::kAuthorized);
  // The answer has no "maildir", although the account was saved with one; the settings command
  // does return it.
  EXPECT_EQ(cd.ok("mail_accounts", json::object()),
            json::parse(R"([{"id":"work","name":"Account work","fullName":"Kim Min-jun",
                            "emailAddresses":["work@example.com","other@example.com"],"enabled":true}])"));
}

// Checks that an offer disappears once its address belongs to an account, that offers depend on
// the consent, and that a refused list leaves the saved one as it was.
TEST_F(Mail, SettingsKeepTheAccountsAndOfferTheDesktopsIdentities) {
  state.identities = [] {
    return std::vector<mail::Offer>{{"id-1", "Personal", "Kim", "kim@example.com", std::string("/home/kim/Maildir")},
                                    {"id-2", "Work", "Kim", "work@example.com", std::nullopt}};
  };
  EXPECT_EQ(cd.ok("mail_settings_get", json::object()), json::parse(R"({"accounts":[],"offered":[
    {"id":"id-1","name":"Personal","fullName":"Kim","address":"kim@example.com","maildir":"/home/kim/Maildir"},
    {"id":"id-2","name":"Work","fullName":"Kim","address":"work@example.com","maildir":null}]})"));
  accounts({"work"});
  const json got = cd.ok("mail_settings_get", json::object());
  ASSERT_EQ(got["accounts"].size(), 1u);
  EXPECT_EQ(got["accounts"][0]["maildir"], (root / "work").string());
  ASSERT_EQ(got["offered"].size(), 1u);  // work@example.com is an account's address now
  EXPECT_EQ(got["offered"][0]["id"], "id-1");
  struct stat st {};
  ASSERT_EQ(::stat((root / "mail-accounts.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Without the consent nothing of the desktop's is offered.
  pim.consent().record(pim::Service::Automation, pim::kDenied);
  // The call still succeeds without consent; the offers are simply empty, unlike the mail
  // commands, which fail.
  EXPECT_TRUE(cd.ok("mail_settings_get", json::object())["offered"].empty());

  const auto refused = [&](json account) {
    return cd.error("mail_settings_set", {{"accounts", json::array({account})}});
  };
  EXPECT_EQ(refused({{"id", " "}, {"maildir", "/m"}}), "메일 계정 식별자가 비어 있습니다.");
  EXPECT_EQ(refused({{"id", "a"}, {"maildir", "relative/m"}}), "메일 계정의 Maildir 폴더는 절대 경로여야 합니다: relative/m");
  // Both entries are valid alone, so the repeated id is the sole reason for the refusal.
  EXPECT_EQ(cd.error("mail_settings_set", {{"accounts", {{{"id", "a"}, {"maildir", "/m"}}, {{"id", "a"}, {"maildir", "/n"}}}}}),
            "메일 계정 식별자가 중복됩니다: a");
  // Still the one account saved earlier: the list is checked as a whole before anything is
  // replaced.
  EXPECT_EQ(cd.ok("mail_settings_get", json::object())["accounts"].size(), 1u);  // unchanged
}

}  // namespace
