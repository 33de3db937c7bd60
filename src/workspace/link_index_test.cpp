#include "workspace/link_index.hpp"

#include <filesystem>
#include <fstream>
#include <map>

#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

namespace fs = std::filesystem;
using workspace::Heading;
using workspace::link_key;
using workspace::parse_note;
using workspace::wiki_links;

TEST(LinkKey, ComparesAsThePageDoes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Plan", "plan"},
      {"  Projects\\Plan.MD ", "projects/plan"},
      {"./././Projects//Plan.md", "projects/plan"},
      {"Caf%C3%A9%20Notes", "café notes"},
      {"100%/Plan", "100%/plan"},        // a segment that does not decode stays as written
      {"%C3/x", "%c3/x"},                // nor one that decodes to broken UTF-8
      {"Cafe\xCC\x81", "café"},          // NFC
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // İ lower-cases to i and a combining dot
      {"\xE3\x80\x80Note\xC2\xA0", "note"},       // ideographic and no-break blanks trimmed
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(link_key(text), key) << text;
}

TEST(WikiLinks, FindsLinksAndEmbedsAndSkipsTheRest) {
  auto links = wiki_links("[[A]] ![[B.png]] [[ C | see ]] [[ ]] [[D|]] [[E\nF]] [[G|x\ny]] [[[H]] [[I|a|b]]");
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& l : links) got.emplace_back(l.target, l.alias);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"A", ""}, {"B.png", ""}, {"C", "see"}, {"D", ""}, {"[H", ""}, {"I", "a|b"}};
  EXPECT_EQ(got, want);
}

TEST(ParseNote, ReadsTitleHeadingsTagsAndSecrets) {
  auto n = parse_note(
      "\xEF\xBB\xBF---\r\ntitle: 'Quoted'\r\ntags:\r\n  - one\r\n  - \"two\"\r\n---\r\n\r\n# Top #\n"
      "text #three and#not #42 \n```\n# not a heading #nor-tag\n```\n  ## Second\n####### seven\n",
      "file");
  EXPECT_EQ(n.title, "Quoted");
  EXPECT_FALSE(n.secret);
  ASSERT_EQ(n.headings.size(), 2u);
  EXPECT_EQ(n.headings[0].level, 1);
  EXPECT_EQ(n.headings[0].text, "Top");
  EXPECT_EQ(n.headings[1].level, 2);
  EXPECT_EQ(n.headings[1].text, "Second");
  EXPECT_EQ(n.tags, (std::vector<std::string>{"one", "two", "three"}));

  auto secret = parse_note("---\nsecret: enc\ntitle: Vault\n---\n[[Home]] # Head", "v");
  EXPECT_TRUE(secret.secret);
  EXPECT_EQ(secret.title, "Vault");
  EXPECT_TRUE(secret.links.empty());
  EXPECT_TRUE(secret.headings.empty());
  EXPECT_EQ(secret.text_length, 0u);

  // without a closing fence it is all body, and the name is the title
  auto open = parse_note("---\ntitle: x\n[[A]]", "name");
  EXPECT_EQ(open.title, "name");
  EXPECT_EQ(open.links.size(), 1u);
  // the body's length and hash count UTF-16 code units, as the page's signatures do
  EXPECT_EQ(parse_note("a\xF0\x9F\x98\x80", "x").text_length, 3u);
}

class LinkIndexTest : public WorkspaceTest {
 protected:
  json page() { return ok("link_index_page", json{{"root", root}}); }

  json note(const std::string& rel) {
    const json all = page();
    for (const auto& n : all["notes"])
      if (n["relPath"] == rel) return n;
    return nullptr;
  }

  // Asks until `check` holds (the watcher's events may come a little after a change) or 5 s pass.
  bool eventually(const std::function<bool()>& check) {
    for (int i = 0; i < 100; ++i) {
      if (check()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return check();
  }
};

// The real-world notes and the notes that link to them, indexed as the page's own builder
// indexed them (its result is kept in e2e/fixtures/link-index.json by the page's test).
TEST_F(LinkIndexTest, RealWorldNotesIndexAsThePageIndexedThem) {
  std::vector<std::string> rels;
  for (const char* folder : {"markdown", "wikilinks"}) {
    const fs::path base = fs::path(ORVANE_FIXTURES) / folder;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      if (!e.is_regular_file() || e.path().extension() != ".md") continue;
      const std::string rel = fs::relative(e.path(), base).string();
      fs::create_directories(fs::path(at(rel)).parent_path());
      fs::copy_file(e.path(), at(rel));
      rels.push_back(rel);
    }
  }
  std::sort(rels.begin(), rels.end());
  // newest first is path order
  for (std::size_t i = 0; i < rels.size(); ++i) set_mtime(at(rels[i]), 1700000000 - static_cast<long>(i));

  std::ifstream in(std::string(ORVANE_FIXTURES) + "/link-index.json");
  const json expected = json::parse(in);
  const json got = page();
  ASSERT_EQ(got["total"], expected["notes"].size());
  for (std::size_t i = 0; i < expected["notes"].size(); ++i) {
    const json& want = expected["notes"][i];
    json mine = got["notes"][i];
    for (const char* key : {"downloaded", "modifiedMs", "headings", "tags"}) mine.erase(key);
    EXPECT_EQ(mine, want) << want["relPath"];
  }
  for (const auto& [target, from] : expected["backlinks"].items())
    EXPECT_EQ(ok("link_index_backlinks", args(target)), from) << target;
  EXPECT_EQ(ok("link_index_backlinks", args("react-readme.md")), json::array({"Links.md"}));
  EXPECT_EQ(ok("link_index_backlinks", args("postcss-readme.md")), json::array());

  // what the page never had: headings and tags
  const json hub = note("Links.md");
  EXPECT_EQ(hub["headings"], json::parse(R"([{"level":1,"text":"Links to the real-world notes"},
                                             {"level":2,"text":"Second heading"}])"));
  EXPECT_EQ(hub["tags"], json::parse(R"(["index","links","tagged","일본語"])"));

  // bounded pages cover the index once, in order
  json joined = json::array();
  for (std::size_t offset = 0;; offset += 7) {
    json part = ok("link_index_page", json{{"root", root}, {"offset", offset}, {"limit", 7}});
    EXPECT_EQ(part["version"], got["version"]);
    if (part["notes"].empty()) break;
    for (auto& n : part["notes"]) joined.push_back(n["relPath"]);
  }
  ASSERT_EQ(joined.size(), rels.size());
  for (std::size_t i = 0; i < rels.size(); ++i) EXPECT_EQ(joined[i], rels[i]);

  // completion names and broken links
  EXPECT_EQ(ok("link_index_names", json{{"root", root}, {"query", "nested ONE"}}),
            json::parse(R"([{"relPath":"sub/Nested Note.md","name":"Nested Note","title":"The Nested One"}])"));
  EXPECT_EQ(ok("link_index_names", json{{"root", root}, {"limit", 3}}).size(), 3u);
  const json broken = ok("link_index_broken", json{{"root", root}});
  json targets = json::array();
  for (const auto& l : broken["links"]) targets.push_back(l["target"]);
  EXPECT_EQ(targets, json::parse(R"(["No Such Note","ghost#part","inside code","\"styled-jsx/babel\", { \"optimizeForSpeed\": true }"])"))
      << broken.dump();
  EXPECT_EQ(broken["total"], 4);
}

TEST_F(LinkIndexTest, RenamesDeletesAndEditsSeenThroughTheWatcher) {
  write_file(at("A.md"), "to [[B]] and [[C]]");
  write_file(at("B.md"), "bee");
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  EXPECT_EQ(note("A.md")["links"][0]["relPath"], "B.md");
  EXPECT_EQ(ok("link_index_backlinks", args("B.md")), json::array({"A.md"}));
  const auto version = page()["version"];
  EXPECT_EQ(page()["version"], version) << "read again with nothing changed";

  // renamed outside the application: the link to B breaks, the one to C resolves
  fs::rename(at("B.md"), at("C.md"));
  ASSERT_TRUE(eventually([&] { return note("A.md")["links"][1]["relPath"] == "C.md"; }));
  EXPECT_EQ(note("A.md")["links"][0]["relPath"], nullptr);
  EXPECT_EQ(ok("link_index_backlinks", args("C.md")), json::array({"A.md"}));
  EXPECT_EQ(ok("link_index_backlinks", args("B.md")), json::array());
  EXPECT_NE(page()["version"], version);

  // an edit that keeps the size and the time is seen by the watcher's report alone
  const auto before = fs::last_write_time(at("A.md"));
  write_file(at("A.md"), "to [[B]] and [[D]]");
  fs::last_write_time(at("A.md"), before);
  ASSERT_TRUE(eventually([&] { return note("A.md")["links"][1]["target"] == "D"; }));

  // deleted: its note and its backlinks go, the link to it is broken
  write_file(at("A.md"), "to [[C]]");
  ASSERT_TRUE(eventually([&] { return note("A.md")["links"].size() == 1; }));
  fs::remove(at("C.md"));
  ASSERT_TRUE(eventually([&] { return note("C.md").is_null(); }));
  EXPECT_EQ(ok("link_index_broken", json{{"root", root}})["links"],
            json::parse(R"([{"from":"A.md","target":"C"}])"));
  EXPECT_EQ(page()["total"], 1);
}

TEST_F(LinkIndexTest, AnUnwatchedRootIsReadAgainByTimeAndSize) {
  write_file(at("A.md"), "[[B]]");
  EXPECT_EQ(note("A.md")["links"][0]["relPath"], nullptr);
  write_file(at("B.md"), "b");
  EXPECT_EQ(note("A.md")["links"][0]["relPath"], "B.md");
  set_mtime(at("A.md"), 1800000000);
  write_file(at("A.md"), "[[B]] [[A]]");
  EXPECT_EQ(note("A.md")["links"].size(), 2u);
  EXPECT_EQ(error("link_index_page", json{{"root", root + "/missing"}}),
            "workspace root is not a directory: " + root + "/missing");
}

// The digest an overview of the notes reads: blank bodies as the page's trim() takes them (a
// secret note's envelope is no blank body), secret notes by their front matter, bodies that may be
// sealed by their fence, and each body's hash as the full page gives it.
TEST_F(LinkIndexTest, TheDigestTellsBlankSecretAndSealedBodies) {
  const std::string envelope = "> notice\n\n```orvane-secret\n{\"v\":1}\n```\n";
  const std::vector<std::pair<std::string, std::string>> notes = {
      {"blank.md", "---\ntitle: Blank\n---\n \t\r\n\xC2\xA0\xE3\x80\x80\n"},
      {"empty.md", ""},
      {"full.md", "---\ntitle: Full\n---\nbody [[blank]]"},
      {"secret.md", "---\nsecret: enc\n---\n" + envelope},
      {"sealed.md", envelope},
      {"zero-width.md", "\xE2\x80\x8B"},
  };
  for (const auto& [rel, text] : notes) write_file(at(rel), text);
  const json digest = ok("link_index_digest", json{{"root", root}});
  const json full = page();
  ASSERT_EQ(digest["total"], notes.size());
  ASSERT_EQ(digest["version"], full["version"]);
  std::map<std::string, json> by;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const json& d = digest["notes"][i];
    EXPECT_EQ(d["relPath"], full["notes"][i]["relPath"]);
    EXPECT_EQ(d["textHash"], full["notes"][i]["textHash"]);
    EXPECT_EQ(d["modifiedMs"], full["notes"][i]["modifiedMs"]);
    EXPECT_EQ(d["title"], full["notes"][i]["title"]);
    by[d["relPath"]] = d;
  }
  auto flags = [&](const std::string& rel) {
    const json& d = by.at(rel);
    return std::vector<bool>{d["blank"].get<bool>(), d["secret"].get<bool>(), d["envelope"].get<bool>()};
  };
  EXPECT_EQ(flags("blank.md"), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(flags("empty.md"), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(flags("full.md"), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(flags("secret.md"), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(flags("sealed.md"), (std::vector<bool>{false, false, true}));
  // U+200B is no white space to trim()
  EXPECT_EQ(flags("zero-width.md"), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(by.at("full.md")["title"], "Full");
  // bounded like the pages
  const json part = ok("link_index_digest", json{{"root", root}, {"offset", 4}, {"limit", 5}});
  EXPECT_EQ(part["notes"].size(), 2u);
  EXPECT_EQ(part["offset"], 4);
}

}  // namespace
