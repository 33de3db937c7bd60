// The Maildir layer and the message reader and writer, on folders made by the tests.
#include "mail/maildir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "mail/message.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace orvane::mail;
namespace fs = std::filesystem;

// Makes missing parents too, so a test can ask for a nested folder such as root/INBOX in one call.
void make_maildir(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

// The stream is a temporary that closes at the end of the statement, so the file is complete for
// the next line. Writing to the same path again replaces the old text, which the loops below rely
// on.
void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Covers the name parsing by itself, without any folder on disk.
TEST(Maildir, TheIdIsTheUniqueNamesAndSurvivesFlagsAndTheMoveToCur) {
  EXPECT_EQ(unique_name("1700000000.M1P2.host:2,S"), "1700000000.M1P2.host");
  EXPECT_EQ(unique_name("1700000000.M1P2.host"), "1700000000.M1P2.host");
  const auto id = message_id("1700000000.M1P2.host");
  EXPECT_EQ(message_id(unique_name("1700000000.M1P2.host:2,FS")), id);
  EXPECT_GE(id, 1);
  EXPECT_LT(id, std::int64_t{1} << 53);
  EXPECT_NE(message_id("1700000000.M1P2.host2"), id);
  // Leading zeros do not matter: "M000123" is 123 microseconds, added to the seconds times
  // 1000000.
  EXPECT_EQ(delivery_time_us("1700000000.M000123P2.host"), 1700000000000123);
  // The second field "42_1" has no "M" part, so only the seconds count.
  EXPECT_EQ(delivery_time_us("1700000000.42_1.host,U=5"), 1700000000000000);
  EXPECT_EQ(delivery_time_us("notes.txt"), 0);
  EXPECT_TRUE(has_flag("a:2,FS", 'S'));
  EXPECT_TRUE(has_flag("a:2,FS", 'F'));
  EXPECT_FALSE(has_flag("a:2,F", 'S'));
  // The name ends in "S" but has no ":2,", so the letter is part of the name and not a flag.
  EXPECT_FALSE(has_flag("aS", 'S'));
}

TEST(Maildir, TheInboxIsTheRootOrOneOfFourNamesPlainOrMaildirPlusPlus) {
  orvane::testing_support::TempDir dir;
  const fs::path base = dir.path();
  struct Case {
    std::string layout;  // the inbox folder under the root ("" = the root itself)
  };
  for (const std::string inbox : {"", "INBOX", ".INBOX", "Inbox", "받은 편지함", ".受信"}) {
    // Each case gets a root of its own; in a shared root, a folder left by an earlier case could
    // be found first.
    const fs::path root = base / ("acct" + std::to_string(std::hash<std::string>{}(inbox)));
    make_maildir(root / inbox);
    const auto found = find_inbox(root);
    ASSERT_TRUE(found) << inbox;
    // root / "" ends in a separator and does not compare equal to root, so the empty case is
    // compared with root itself.
    EXPECT_EQ(*found, inbox.empty() ? root : root / inbox) << inbox;
  }
  // A Maildir under a name that is not one of the inbox names must not be picked, and a root that
  // does not exist gives no inbox instead of an exception.
  make_maildir(base / "none" / "Archive");
  EXPECT_FALSE(find_inbox(base / "none"));
  EXPECT_FALSE(find_inbox(base / "missing"));
}

// Two of the files share the second 1700000003, so their order rests on the microseconds: 7 comes
// before 5. The newest message is in new/ and the others are in cur/, which shows that both
// folders are merged into one order.
TEST(Maildir, NewestEntriesComeFromCurAndNewByDeliveryTime) {
  orvane::testing_support::TempDir dir;
  const fs::path md = dir.path();
  make_maildir(md);
  write(md / "cur" / "1700000003.M5P1.h:2,S", "x");
  write(md / "new" / "1700000009.M1P1.h", "x");
  write(md / "cur" / "1700000003.M7P1.h:2,", "x");
  write(md / "cur" / "1600000000.M1P1.h:2,", "x");
  write(md / "cur" / ".hidden", "x");
  const auto top = newest_entries(md, 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].file_name, "1700000009.M1P1.h");
  EXPECT_EQ(top[1].file_name, "1700000003.M7P1.h:2,");
  EXPECT_EQ(top[2].file_name, "1700000003.M5P1.h:2,S");
  // A limit above the number of messages returns them all: four, as ".hidden" is not counted.
  EXPECT_EQ(newest_entries(md, 100).size(), 4u);
  // The id is made from the name without flags, yet it finds the file whose name carries ":2,".
  const auto found = find_entry(md, message_id("1600000000.M1P1.h"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, md / "cur" / "1600000000.M1P1.h:2,");
}

// Three layouts are tried: a root that is itself a Maildir, a root with a plain INBOX child, and a
// root that already has a ".Drafts" folder.
TEST(Maildir, DraftsGoBesideTheInboxAsTheLayoutHasThem) {
  orvane::testing_support::TempDir dir;
  const fs::path plusplus = fs::path(dir.path()) / "pp", plain = fs::path(dir.path()) / "plain",
                 existing = fs::path(dir.path()) / "existing";
  make_maildir(plusplus);
  make_maildir(plain / "INBOX");
  make_maildir(existing / "INBOX");
  // Only cur/ is made here, so drafts_folder has to recognise the folder and add new/ and tmp/ to
  // it.
  fs::create_directories(existing / ".Drafts" / "cur");
  EXPECT_EQ(drafts_folder(plusplus), plusplus / ".Drafts");
  EXPECT_TRUE(fs::exists(plusplus / ".Drafts" / "maildirfolder"));
  EXPECT_EQ(drafts_folder(plain), plain / "Drafts");
  EXPECT_EQ(drafts_folder(existing), existing / ".Drafts");
  EXPECT_TRUE(is_maildir(existing / ".Drafts") && fs::is_directory(existing / ".Drafts" / "tmp"));

  const std::string unique = deliver_draft(plain / "Drafts", "Subject: x\n\nbody\n");
  const fs::path file = plain / "Drafts" / "cur" / (unique + ":2,D");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file in cur/ is a hard link to the one written in tmp/, so it keeps the mode given there.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::is_empty(plain / "Drafts" / "tmp"));
}

// The no-break space stays as U+00A0 because only ASCII white space is collapsed. Head, style and
// script leave nothing behind, block elements and br each start a new line, and pre keeps its
// double space and line break.
TEST(Message, HtmlBecomesItsVisibleText) {
  EXPECT_EQ(html_to_text("<html><head><title>T</title><style>p{}</style></head><body><p>Hello&nbsp;<b>you</b> &amp; "
                         "me</p><div>second<br>line</div><script>x()</script><pre>a  b\n c</pre></body></html>"),
            "Hello\u00a0you & me\nsecond\nline\na  b\n c");
}

// The limit counts only the text that is kept; the added line break and "…" come on top of it.
TEST(Message, TextIsCutAtUtf16UnitsNeverInsideACharacter) {
  EXPECT_EQ(cut_utf16("abc", 3), "abc");
  EXPECT_EQ(cut_utf16("abcd", 3), "abc\n…");
  // "😀" is two UTF-16 units: it does not fit in the last one.
  EXPECT_EQ(cut_utf16("ab😀", 3), "ab\n…");
  // One unit for "a", one for "한" and two for the emoji make exactly 4, so nothing is cut.
  EXPECT_EQ(cut_utf16("a한😀", 4), "a한😀");
}

TEST(Message, ADraftReadsBackByteForByte) {
  orvane::testing_support::TempDir dir;
  // The line break sends this subject through encoded_words, and its length makes more than one
  // word, so the joining of words is tested too.
  const std::string subject = "Re: \"quoted\" \\ back\nslash 한글 " + std::string(80, 'x');
  // The carriage returns and the missing final line break each force base64 in compose_draft.
  const std::string body = "line \"one\"\\\r\nline two\n\nlone\rcr\ttab \n=3D trailing  ";
  const std::string text =
      compose_draft({"Kim \"Ji\" Won", "me@example.com", {"a@example.com", "b@example.com"}, {"c@example.com"},
                     {"d@example.com"}, subject, body});
  EXPECT_NE(text.find("From: "), std::string::npos);
  EXPECT_NE(text.find("Message-Id: <"), std::string::npos) << text;
  EXPECT_NE(text.find("Bcc: d@example.com"), std::string::npos);
  EXPECT_NE(text.find("charset=utf-8"), std::string::npos);
  // No line of the header block breaks the Subject out of its header.
  EXPECT_EQ(text.find("\nslash"), std::string::npos) << text;
  write(fs::path(dir.path()) / "m", text);
  const Parsed back = parse_file(fs::path(dir.path()) / "m", true);
  EXPECT_EQ(back.subject, subject);
  EXPECT_EQ(back.content, body);
  EXPECT_EQ(back.sender, "Kim \"Ji\" Won <me@example.com>");
  ASSERT_EQ(back.to.size(), 2u);
  EXPECT_EQ(back.to[1].address, "b@example.com");

  // Subjects a header would not keep as they are.
  for (const std::string& s : std::vector<std::string>{"  both ends  ", "=?utf-8?q?not_a_word?= literal", "tab\there", std::string(300, 'a') + " b"}) {
    // The first three subjects go through encoded_words; the long one has nothing that needs it
    // and tests GMime's own folding.
    write(fs::path(dir.path()) / "s", compose_draft({"", "me@example.com", {"a@example.com"}, {}, {}, s, "b\n"}));
    EXPECT_EQ(parse_file(fs::path(dir.path()) / "s", false).subject, s);
  }

  // Bodies without a final line break, long lines, white space at line ends, "=".
  for (const std::string& b : std::vector<std::string>{"한글 " + std::string(300, 'y'), std::string("tab\t\nend "), std::string("x = y\n=3D  \n.\n")}) {
    // The first two bodies lack a final line break and go out as base64. The third ends with one,
    // so it tests the encoding GMime picks for "=" and for spaces at line ends.
    write(fs::path(dir.path()) / "l", compose_draft({"", "me@example.com", {"a@example.com"}, {}, {}, "", b}));
    EXPECT_EQ(parse_file(fs::path(dir.path()) / "l", true).content, b);
  }

  // Plain text without a carriage return stays readable (not base64).
  const std::string plain = compose_draft({"", "me@example.com", {"a@example.com"}, {}, {}, "Hi", "Hello\nthere\n"});
  EXPECT_EQ(plain.find("base64"), std::string::npos) << plain;
  write(fs::path(dir.path()) / "p", plain);
  EXPECT_EQ(parse_file(fs::path(dir.path()) / "p", true).content, "Hello\nthere\n");
}

}  // namespace
