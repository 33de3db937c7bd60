#include "workspace/text_search.hpp"

#include <filesystem>
#include <fstream>

#include "workspace/test_support.hpp"
#include "workspace/watcher_state.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

namespace fs = std::filesystem;

class TextSearchTest : public WorkspaceTest {
 protected:
  TextSearchTest() { states.get<WatcherState>().search_dir = tmp.path() + "/search"; }

  json search(const std::string& query, int limit = 30) {
    return ok("workspace_search", json{{"root", root}, {"query", query}, {"limit", limit}});
  }

  // Writes the notes with times falling in their order, so that the listing (newest first) is theirs.
  void write_notes(const json& notes) {
    long t = 1700000000;
    for (const auto& n : notes) {
      write_file(at(n["relPath"]), n["file"].get<std::string>());
      set_mtime(at(n["relPath"]), t--);
    }
  }

  bool eventually(const std::function<bool()>& check) {
    for (int i = 0; i < 100; ++i) {
      if (check()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return check();
  }

  static json expected() {
    std::ifstream in(std::string(ORVANE_FIXTURES) + "/search-cases.json");
    return json::parse(in);
  }
};

// The page's own search over the same notes (kept by its test in e2e/fixtures/search-cases.json):
// the same hits, scores, snippets and order, narrowed by the index or read whole.
TEST_F(TextSearchTest, AnswersThePageSearchsHits) {
  const json cases = expected();
  int n = 0;
  for (const auto& set : cases["sets"]) {
    root = tmp.path() + "/set" + std::to_string(n++);
    fs::create_directories(root);
    write_notes(set["notes"]);
    for (const auto& q : set["queries"])
      EXPECT_EQ(search(q["query"], q["limit"]), q["hits"]) << q["query"] << " over " << set["notes"].dump().substr(0, 80);
  }
}

TEST_F(TextSearchTest, AnswersThePageSearchsHitsOnRealWorldNotes) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(ORVANE_FIXTURES) / "markdown"))
    if (e.path().extension() == ".md") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  long t = 1700000000;
  for (const auto& name : names) {
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "markdown" / name, at(name));
    set_mtime(at(name), t--);
  }
  for (const auto& q : expected()["fixtures"]) EXPECT_EQ(search(q["query"], q["limit"]), q["hits"]) << q["query"];
}

TEST_F(TextSearchTest, KeptInTheDataFolderAndUpdatedThroughTheWatcher) {
  write_file(at("a.md"), "alpha note");
  write_file(at("b.md"), "beta note");
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  EXPECT_EQ(search("alpha").size(), 1u);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(tmp.path() + "/search"))
    if (e.path().extension() == ".sqlite") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);

  // an edit keeping size and time is seen through the watcher's report
  const auto before = fs::last_write_time(at("a.md"));
  write_file(at("a.md"), "gamma note");
  fs::last_write_time(at("a.md"), before);
  ASSERT_TRUE(eventually([&] { return search("gamma").size() == 1; }));
  EXPECT_EQ(search("alpha"), json::array());

  // renamed and deleted outside the application
  fs::rename(at("b.md"), at("renamed.md"));
  ASSERT_TRUE(eventually([&] { return search("beta") == json::parse(R"([{"relPath":"renamed.md","name":"renamed","score":1,"snippet":"beta note"}])"); }));
  fs::remove(at("renamed.md"));
  ASSERT_TRUE(eventually([&] { return search("beta").empty(); }));

  // the database removed (or broken) is made anew from the notes
  EXPECT_EQ(ok("workspace_unwatch", json{{"root", root}}), nullptr);
  fs::remove(files[0]);
  EXPECT_EQ(search("gamma").size(), 1u);
  EXPECT_TRUE(fs::exists(files[0]));
}

TEST_F(TextSearchTest, AStoredIndexIsReusedAndABrokenOneRebuilt) {
  const std::string db = tmp.path() + "/one.sqlite";
  write_file(at("a.md"), "---\ntitle: Alpha\n---\nthe body");
  write_file(at("s.md"), "---\nsecret: enc\n---\nsecret words");
  auto listed = workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow);
  {
    workspace::TextIndex index(root, db);
    index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
    EXPECT_EQ(index.last_written(), 2u);
    EXPECT_EQ(index.search("alpha body", 30)[0]["score"], 11);
    EXPECT_EQ(index.search("secret", 30), json::array());  // a secret note's body is not searched
  }
  {
    workspace::TextIndex index(root, db);
    index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
    EXPECT_EQ(index.last_written(), 0u);  // nothing read again
    EXPECT_EQ(index.search("body", 30).size(), 1u);
    // a watch begun ("anything may have changed") compares times and sizes, reading none again
    index.changed({});
    index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
    EXPECT_EQ(index.last_written(), 0u);
    // a note the watcher names is read again
    index.changed({root + "/a.md"});
    index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
    EXPECT_EQ(index.last_written(), 1u);
  }
  std::ofstream(db, std::ios::trunc) << "not a database";
  fs::remove(db + "-wal");
  fs::remove(db + "-shm");
  workspace::TextIndex index(root, db);
  index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
  EXPECT_EQ(index.last_written(), 2u);
  EXPECT_EQ(index.search("body", 30).size(), 1u);
}

}  // namespace
