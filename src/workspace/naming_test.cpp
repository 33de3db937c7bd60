#include "workspace/naming.hpp"

#include <fstream>
#include <sstream>

#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

// The table the front end's own look-up is checked against too: the moves, the names the front
// end sends for them, a note text and whether it may name a moved path.
json cases() {
  std::ifstream in(ORVANE_NAMING_CASES);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

TEST(NameTest, AgreesWithTheFrontEndsLookUp) {
  const json table = cases();
  ASSERT_GT(table.size(), 20u);
  for (const auto& c : table) {
    workspace::NameTest test(c["names"].get<std::vector<std::string>>());
    EXPECT_EQ(test(c["text"].get<std::string>()), c["found"].get<bool>()) << c["what"].get<std::string>();
  }
}

TEST(NameTest, FoldsAndDecodes) {
  EXPECT_EQ(workspace::fold_text("ABC d"), "abc d");
  EXPECT_EQ(workspace::fold_text("E\xcc\x81T\xc3\x89 \xce\xa3\xce\x9f\xce\xa3"),
            "\xc3\xa9t\xc3\xa9 \xcf\x83\xce\xbf\xcf\x83");  // NFC, sigmas
  EXPECT_EQ(workspace::decode_percent_runs("a%20b%C3%A9%FF c%2"), "a b%C3%A9%FF c%2");
  EXPECT_EQ(workspace::decode_percent_runs("%2541"), "%41");
  // An empty name (a path that ends in "/.md") is in every text.
  EXPECT_TRUE(workspace::NameTest({"x", ""})(""));
  EXPECT_FALSE(workspace::NameTest({"x"})(""));
}

class ScanNamingTest : public WorkspaceTest {};

TEST_F(ScanNamingTest, AnswersTheScansEntriesOfTheNotesNamingOne) {
  write_file(at("a.md"), "see [[Old Note]]");
  write_file(at("sub/b.md"), "see [x](../old%20note.md)");
  write_file(at("sub/c.md"), "nothing");
  write_file(at("d.md"), "nothing either");
  write_file(at("bad.md"), "\xff [[Old Note]]");  // not UTF-8: no text, as in the scan
  for (int i = 0; i < 2000; ++i) write_file(at("many/n" + std::to_string(i) + ".md"), i % 500 ? "x" : "[[old note]]");
  const json args{{"root", root}, {"names", {"old note"}}};
  json scan = ok("workspace_scan", json{{"root", root}});
  json want = json::array();
  for (auto& e : scan)
    if (e["text"].get<std::string>().find("[[Old Note]]") != std::string::npos ||
        e["text"].get<std::string>().find("ld%20note") != std::string::npos ||
        e["text"].get<std::string>() == "[[old note]]")
      want.push_back(e);
  EXPECT_EQ(want.size(), 6u);
  EXPECT_EQ(ok("workspace_scan_naming", args), want);
  EXPECT_EQ(commands.streamed("workspace_scan_naming", args), want.dump());
  // none found, in both forms
  const json none{{"root", root}, {"names", {"absent"}}};
  EXPECT_EQ(ok("workspace_scan_naming", none), json::array());
  EXPECT_EQ(commands.streamed("workspace_scan_naming", none), "[]");
  EXPECT_NE(error("workspace_scan_naming", json{{"root", root + "/missing"}, {"names", {"x"}}}), "");
}

}  // namespace
