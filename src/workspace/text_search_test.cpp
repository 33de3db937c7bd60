#include "workspace/text_search.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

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

// An SQL statement on the database file `db` alone; its first column's text, if any.
std::string on_file(const std::string& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  std::string out;
  char* message = nullptr;
  const int rc = sqlite3_exec(
      handle, sql.c_str(),
      [](void* into, int, char** values, char**) {
        if (values[0]) *static_cast<std::string*>(into) = values[0];
        return 0;
      },
      &out, &message);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(handle);
  return out;
}

// The trigram index is filled after the texts are written, a few rows at a time, while notes
// change: until it holds every row the stored texts answer, with the same hits as an index filled
// whole; the rows it holds are kept in line with their notes; once filled it holds each note's
// text as it is now.
TEST_F(TextSearchTest, AnswersTheSameWhileItsTrigramIndexIsFilled) {
  const char* words[] = {"orbit", "lantern", "quartz", "meadow", "ember"};
  for (int i = 0; i < 12; ++i) {
    std::string body;
    for (int w = 0; w <= i % 5; ++w) body += std::string(words[(i + w) % 5]) + " note " + std::to_string(i) + "\n";
    write_file(at("n" + std::to_string(i) + ".md"), (i % 4 == 0 ? "---\ntitle: Quartz " + std::to_string(i) + "\n---\n" : "") + body);
    set_mtime(at("n" + std::to_string(i) + ".md"), 1700000000 - i);
  }
  const std::vector<std::string> queries = {"quartz", "ember orbit", "lan", "me", "note 1", "zzz", "changed"};
  const std::string db = tmp.path() + "/filling.sqlite";
  workspace::TextIndex index(root, db, /*fill_later=*/false);
  auto sync = [&](workspace::TextIndex& i) {
    i.sync(workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow),
           workspace::NoteTexts(root, workspace::Links::Follow));
  };
  // the same notes in an index filled whole before it answers
  auto expected = [&] {
    fs::remove(tmp.path() + "/whole.sqlite");
    workspace::TextIndex whole(root, tmp.path() + "/whole.sqlite", false);
    sync(whole);
    while (!whole.fill_some(5)) {
    }
    EXPECT_TRUE(whole.filled());
    std::vector<json> out;
    for (const auto& q : queries) out.push_back(whole.search(q, 30));
    return out;
  };
  auto answers = [&] {
    std::vector<json> out;
    for (const auto& q : queries) out.push_back(index.search(q, 30));
    return out;
  };
  sync(index);
  EXPECT_EQ(index.last_written(), 12u);
  EXPECT_FALSE(index.filled());
  EXPECT_EQ(answers(), expected());
  EXPECT_FALSE(index.fill_some(4));  // the rows of the first four notes listed

  // changed meanwhile: notes the index holds and notes it does not yet, one gone, one new
  write_file(at("n0.md"), "changed quartz text");     // listed first: held
  write_file(at("n11.md"), "changed lantern text");   // listed last: not held yet
  fs::remove(at("n1.md"));
  write_file(at("new.md"), "a new orbit note");
  index.changed({at("n0.md"), at("n11.md"), at("n1.md"), at("new.md")});
  sync(index);
  EXPECT_EQ(index.last_written(), 3u);
  EXPECT_EQ(answers(), expected());
  while (!index.fill_some(3)) {
  }
  EXPECT_TRUE(index.filled());
  EXPECT_EQ(answers(), expected());
  // the trigram index holds exactly the stored texts
  EXPECT_EQ(on_file(db, "INSERT INTO fts(fts, rank) VALUES ('integrity-check', 1); SELECT 'ok'"), "ok");
  // and keeps them after a change
  write_file(at("n2.md"), "changed again");
  index.changed({at("n2.md")});
  sync(index);
  EXPECT_EQ(answers(), expected());
  EXPECT_EQ(on_file(db, "INSERT INTO fts(fts, rank) VALUES ('integrity-check', 1); SELECT 'ok'"), "ok");
}

// A file left half made (its first sync cut short) is made anew at the next open.
TEST_F(TextSearchTest, AFileLeftHalfMadeIsMadeAnew) {
  write_file(at("a.md"), "alpha");
  write_file(at("b.md"), "beta");
  const std::string db = tmp.path() + "/half.sqlite";
  auto listed = workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow);
  {
    workspace::TextIndex index(root, db, false);
    index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
  }
  // its version is written last: a file without it was never whole
  on_file(db, "PRAGMA user_version = 0");
  workspace::TextIndex index(root, db, false);
  index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
  EXPECT_EQ(index.last_written(), 2u);
  EXPECT_EQ(index.search("beta", 30).size(), 1u);
}

// Watching a root brings its index in line in the background: the first search reads nothing.
TEST_F(TextSearchTest, AWatchBringsTheIndexInLineBeforeTheFirstSearch) {
  write_file(at("a.md"), "alpha note");
  write_file(at("b/c.md"), "gamma note");
  EXPECT_EQ(ok("workspace_watch", json{{"root", root}}), nullptr);
  std::shared_ptr<workspace::TextIndex> index;
  {
    auto& state = states.get<WatcherState>();
    std::lock_guard lock(state.mutex);
    ASSERT_EQ(state.text_indexes.size(), 1u);
    index = state.text_indexes.begin()->second;
  }
  index->wait_idle();
  EXPECT_TRUE(index->filled());
  EXPECT_EQ(index->last_written(), 2u);
  EXPECT_EQ(search("gamma"), json::parse(R"([{"relPath":"b/c.md","name":"c","score":1,"snippet":"gamma note"}])"));
  EXPECT_EQ(index->last_written(), 2u);  // no sync since: the search found the listing brought in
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

// A query typed key by key is counted from the bounds of the query before it: every prefix gives
// the hits, scores and order of the same query asked afresh, and the later keys count fewer notes.
TEST_F(TextSearchTest, AQueryTypedKeyByKeyAnswersAsAskedAfresh) {
  static const char* kWords[] = {"graph", "garden", "meadow", "ember", "lumen", "signal", "paper", "grain"};
  std::mt19937 rng(7);
  constexpr int kNotes = 900;
  // each note's path, lower-cased title, name and body, as scored by hand below
  struct Written {
    std::string rel, title, name, body;
  };
  std::vector<Written> written;
  for (int i = 0; i < kNotes; ++i) {
    const std::string name = std::string(i % 11 ? "note-" : "graph-") + std::to_string(i);
    const std::string title = i % 7 == 0 ? "graph meadow " + std::to_string(i) : name;
    std::string body;
    const std::size_t words = 5 + rng() % 120;
    for (std::size_t w = 0; w < words; ++w) body += std::string(kWords[rng() % 8]) + (rng() % 9 ? " " : "\n");
    const std::string rel = (i % 3 ? "a/" : "") + name + ".md";
    write_file(at(rel), (i % 7 == 0 ? "---\ntitle: Graph meadow " + std::to_string(i) + "\n---\n" : "") + body);
    set_mtime(at(rel), 1700000000 - i);
    written.push_back({rel, title, name, body});
  }
  // the hits' scores as counted over every note, best first
  const auto by_hand = [&](const std::string& query, std::size_t limit) {
    std::vector<std::string> terms;
    std::istringstream words(query);
    for (std::string t; words >> t;) terms.push_back(t);
    std::map<std::string, std::int64_t> scores;
    for (const auto& w : written) {
      std::int64_t score = 0;
      for (const auto& t : terms) {
        score += (w.title.find(t) != std::string::npos ? 10 : 0) + (w.name.find(t) != std::string::npos ? 5 : 0);
        for (std::size_t at = w.body.find(t); at != std::string::npos; at = w.body.find(t, at + t.size())) ++score;
      }
      if (score > 0) scores[w.rel] = score;
    }
    return scores;
  };
  const auto sound = [&](const json& hits, const std::string& query, std::size_t limit) {
    const auto scores = by_hand(query, limit);
    std::vector<std::int64_t> best;
    for (const auto& [rel, score] : scores) best.push_back(score);
    std::sort(best.rbegin(), best.rend());
    best.resize(std::min(best.size(), limit));
    std::vector<std::int64_t> got;
    for (const auto& h : hits) {
      got.push_back(h["score"]);
      EXPECT_EQ(scores.count(h["relPath"]) ? scores.at(h["relPath"]) : 0, h["score"]) << h["relPath"] << " for " << query;
    }
    EXPECT_EQ(got, best) << query << " limit " << limit;
  };
  auto listed = workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow);
  workspace::TextIndex index(root, tmp.path() + "/typed.sqlite");
  index.sync(listed, workspace::NoteTexts(root, workspace::Links::Follow));
  // a query of another number of terms is never refined: what follows it is counted afresh
  const auto fresh = [&](const std::string& q, std::size_t limit) {
    index.search("zq1 zq2 zq3 zq4", limit);
    return index.search(q, limit);
  };
  const std::vector<std::vector<std::string>> typed = {
      {"g", "gr", "gra", "grap", "graph"},
      {"m", "me", "mea", "mead", "meadow"},
      {"e", "em", "emb", "ember"},
      {"a", "ra", "rap", "raph", "graph"},       // grown at both ends
      {"gr m", "gra m", "gra me", "grai mea"},  // two terms
  };
  for (const std::size_t limit : {1u, 5u, 50u}) {
    for (const auto& keys : typed) {
      index.search("zq1 zq2 zq3 zq4", limit);
      std::vector<json> answers;
      std::vector<std::size_t> counted;
      for (const auto& k : keys) {
        answers.push_back(index.search(k, limit));
        counted.push_back(index.last_counted());
      }
      for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(answers[i], fresh(keys[i], limit)) << keys[i] << " limit " << limit;
        sound(answers[i], keys[i], limit);
        EXPECT_FALSE(answers[i].empty()) << keys[i];
      }
      // some key after the first was counted from the bounds
      if (limit < 50)
        EXPECT_LT(*std::min_element(counted.begin() + 1, counted.end()), static_cast<std::size_t>(kNotes))
            << keys.back() << " limit " << limit;
    }
  }
  // a change brought in drops the bounds: the next key sees the note as it is now
  index.search("gra", 1);
  write_file(at("top.md"), "---\ntitle: Graph\n---\n" + std::string(400, ' ') + [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "graph ";
    return s;
  }());
  index.sync(workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow),
             workspace::NoteTexts(root, workspace::Links::Follow));
  const json top = index.search("grap", 1);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]["relPath"], "top.md");
  EXPECT_EQ(top[0]["score"], 310);
}

}  // namespace
