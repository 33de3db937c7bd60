/*
 * Checks the source list functions on literal strings, without a database. Written lists are
 * compared as text, so key order and the absence of spaces are checked along with the content.
 */
#include "graph_db/sources.hpp"

#include <gtest/gtest.h>

namespace orvane::graph {
namespace {

TEST(SourceLists, ReadTheStoredForms) {
  struct Case {
    const char* stored;
    std::vector<OntologySource> sources;
  };
  // The entry {"kind":"note"} lacks a ref, so the valid entry before it is lost as well. "[not
  // json" begins like an array and is therefore not taken for a path.
  const Case cases[] = {
      {"  ", {}},
      {" notes/a.md ", {{"note", "notes/a.md", "a"}}},
      {"plain", {{"note", "plain", "plain"}}},
      {"dir/A.MD", {{"note", "dir/A.MD", "A.MD"}}},
      {R"([{"kind":"file","ref":"b.pdf"}])", {{"file", "b.pdf", ""}}},
      {R"([{"kind":"file","ref":"b.pdf","title":"B"},{"kind":"note"}])", {}},
      {"[not json", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_sources(c.stored), c.sources) << c.stored;
}

TEST(SourceLists, MergeKeepsIdentityAndStopsAtTwentyFive) {
  const OntologySource a{"note", "a.md", "A"};
  const auto once = merge_source_json("", a);
  EXPECT_EQ(once, R"([{"kind":"note","ref":"a.md","title":"A"}])");
  // The same kind and ref under another title leave the text unchanged, while the next call
  // differs in kind alone and adds a second source.
  EXPECT_EQ(merge_source_json(once, {"note", "a.md", "other title"}), once);
  EXPECT_EQ(merge_source_json(once, {"file", "a.md", ""}),
            R"([{"kind":"note","ref":"a.md","title":"A"},{"kind":"file","ref":"a.md","title":""}])");
  std::string list;
  // The list grows from empty text, one entry per call. The calls with i from 25 to 29 find 25
  // entries and add nothing, so the last one kept is 24.md.
  for (int i = 0; i < 30; ++i) list = merge_source_json(list, {"note", std::to_string(i) + ".md", ""});
  const auto kept = parse_sources(list);
  ASSERT_EQ(kept.size(), 25u);
  EXPECT_EQ(kept.back().ref, "24.md");
  EXPECT_EQ(merge_source_json("notes/a.md", {"file", "b.pdf", ""}),
            R"([{"kind":"note","ref":"notes/a.md","title":"a"},{"kind":"file","ref":"b.pdf","title":""}])");
}

TEST(SourceLists, MatchRemoveAndRename) {
  const OntologySource note{"note", "projects/a.md", ""};
  EXPECT_TRUE(source_matches(note, "", "projects/a.md", false));
  EXPECT_TRUE(source_matches(note, "note", "projects", true));
  EXPECT_FALSE(source_matches(note, "file", "projects", true));
  EXPECT_FALSE(source_matches(note, "", "projects", false));
  EXPECT_FALSE(source_matches({"note", "projects-old/c.md", ""}, "", "projects", true));

  EXPECT_FALSE(remove_source_json(R"([{"kind":"note","ref":"x.md","title":""}])", "", "y.md", false));
  auto gone = remove_source_json("x.md", "", "x.md", false);
  ASSERT_TRUE(gone);
  // Removing the last source still gives a value, with "[]" as its text; nullopt is kept for the
  // case without a match.
  EXPECT_EQ(gone->text, "[]");
  EXPECT_FALSE(gone->any_left);
  EXPECT_FALSE(remove_source_json("x.md", "", "other.md", false));

  const std::string both = R"([{"kind":"note","ref":"b.md","title":"B"},{"kind":"note","ref":"a.md","title":"A"}])";
  EXPECT_EQ(rename_source_json(both, "", "a.md", "b.md"), R"([{"kind":"note","ref":"b.md","title":"B"}])");
  EXPECT_EQ(rename_source_json(both, "file", "a.md", "c.md"), std::nullopt);
  // Renaming compares the whole ref, so giving a folder's name does not move the notes under it.
  EXPECT_EQ(rename_source_json(R"([{"kind":"note","ref":"notes/a.md","title":""}])", "", "notes", "archive"),
            std::nullopt);
}

}  // namespace
}  // namespace orvane::graph
