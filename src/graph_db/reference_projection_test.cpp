// The back end's reference projection against the page's: the real-world notes and the notes that
// link to them, a few other files, and the records' part the page sends, as kept in
// e2e/fixtures/reference-projection.json by the page's test (with the rows the page's own builder
// made of the same workspace). Every row must be the page's.
#include "graph_db/reference_projection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "graph_db/test_commands.hpp"
#include "workspace/link_index.hpp"
#include "workspace/listing.hpp"

using nlohmann::json;
namespace fs = std::filesystem;
using namespace orvane;

namespace {

json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

void set_mtime_ms(const fs::path& path, std::uint64_t ms) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

json rows_json(const graph::Rows& rows) {
  json resources = json::array(), references = json::array();
  for (const auto& r : rows.resources) {
    const char* keys[] = {"id", "kind", "locator", "title", "state", "version", "lastSeenAt", "deletedAt"};
    json o = json::object();
    for (std::size_t i = 0; i < 8; ++i) o[keys[i]] = std::string(r.fields[i]);
    resources.push_back(std::move(o));
  }
  for (const auto& r : rows.references) {
    const char* keys[] = {"id", "targetLocator", "kind", "location", "policy", "state"};
    json o = json::object();
    for (std::size_t i = 0; i < 6; ++i) o[keys[i]] = std::string(r.fields[i]);
    o["sourceId"] = std::string(r.source);
    o["targetId"] = std::string(r.target);
    o["metadata"] = json::parse(r.metadata);
    references.push_back(std::move(o));
  }
  auto by_id = [](const json& a, const json& b) { return a["id"].get<std::string>() < b["id"].get<std::string>(); };
  std::sort(resources.begin(), resources.end(), by_id);
  std::sort(references.begin(), references.end(), by_id);
  return json{{"resources", std::move(resources)}, {"references", std::move(references)}};
}

// Row by row, each difference named by its id.
void expect_same_rows(const json& got, const json& want, const char* table) {
  EXPECT_EQ(got.size(), want.size()) << table;
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    EXPECT_EQ(got[i], want[i]) << table << " row " << i;
    if (got[i] != want[i]) break;  // one shift makes every later row differ
  }
}

class ReferenceProjection : public ::testing::Test {
 protected:
  void SetUp() override {
    expected = read_json(std::string(ORVANE_FIXTURES) + "/reference-projection.json");
    root = expected["root"].get<std::string>();
    // the ids hold the root, so every case (of this program or another run beside it) makes its
    // workspace at the same path: one at a time
    lock_fd = ::open((root + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lock_fd, 0);
    ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    fs::remove_all(root);
    fs::create_directories(root);
    std::vector<std::string> notes;
    for (const char* folder : {"markdown", "wikilinks"}) {
      const fs::path base = fs::path(ORVANE_FIXTURES) / folder;
      for (const auto& e : fs::recursive_directory_iterator(base)) {
        if (!e.is_regular_file() || e.path().extension() != ".md") continue;
        const fs::path to = fs::path(root) / fs::relative(e.path(), base);
        fs::create_directories(to.parent_path());
        fs::copy_file(e.path(), to);
        notes.push_back(fs::relative(to, root).string());
      }
    }
    // newest first is path order, the order the page's builder read them in (a later note wins a
    // title or name two notes share)
    std::sort(notes.begin(), notes.end());
    for (std::size_t i = 0; i < notes.size(); ++i) set_mtime_ms(fs::path(root) / notes[i], (1700000000 - i) * 1000);
    for (const json& f : expected["files"]) {
      const fs::path to = fs::path(root) / f["relPath"].get<std::string>();
      fs::create_directories(to.parent_path());
      std::ofstream(to) << "data";
      set_mtime_ms(to, f["modifiedMs"].get<std::uint64_t>());
    }
  }
  void TearDown() override {
    fs::remove_all(root);
    if (lock_fd >= 0) ::close(lock_fd);  // the lock goes with it
  }

  graph::ProjectionRoot projection_root() {
    graph::ProjectionRoot r;
    r.root = root;
    auto index = std::make_shared<workspace::LinkIndex>(root);
    index->sync(workspace::walk_listing(root, workspace::ListKind::Notes, workspace::Links::Follow),
                workspace::NoteTexts(root, workspace::Links::Follow));
    r.index = index;
    r.files = workspace::list_files(root);
    return r;
  }

  json expected;
  std::string root;
  int lock_fd = -1;
};

}  // namespace

TEST_F(ReferenceProjection, TheRealWorldNotesAndRecordsMakeThePagesRows) {
  const graph::ProjectionRoot r = projection_root();
  ASSERT_EQ(r.files.size(), expected["files"].size());
  graph::Rows rows;
  graph::build_reference_rows({r}, expected["part"]["textLinks"], expected["part"]["records"], rows);
  const json got = rows_json(rows);
  const json& want = expected["projection"];
  ASSERT_GT(want["references"].size(), 40u);
  expect_same_rows(got["resources"], want["resources"], "resources");
  expect_same_rows(got["references"], want["references"], "references");
}

TEST_F(ReferenceProjection, RecordsOfTheWrongShapeAreRefusedAndNothingIsMade) {
  const graph::ProjectionRoot r = projection_root();
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "reference records are not a list"},
      {json::parse(R"([{"other": {}}])"), "reference records: an entry is neither resource, source nor pointer"},
      {json::parse(R"([{"pointer": {"sourceId": "a", "kind": "k", "location": "l", "policy": "follow"}}])"),
       "reference records: a pointer has no target"},
      {json::parse(R"([{"resource": {"id": 7, "kind": "goal", "locator": "g", "version": ""}}])"),
       "reference records: id is not a text"},
  };
  for (const auto& [records, message] : cases) {
    graph::Rows rows;
    try {
      graph::build_reference_rows({r}, json::array(), records, rows);
      ADD_FAILURE() << "accepted " << records.dump();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(ReferenceIds, AreThePagesIds) {
  // as web/lib/mirrors/projection.test.ts pins them: 64-bit FNV-1a over UTF-16 code units
  EXPECT_EQ(graph::document_resource_id("/w/", "./x.md"), graph::document_resource_id("/w", "x.md"));
  EXPECT_EQ(graph::document_resource_id("/w", "x.md"), "document:" + graph::hash_text64(std::string("/w\0x.md", 7)));
  EXPECT_EQ(graph::hash_text64(""), "cbf29ce484222325");
  EXPECT_EQ(graph::hash_text64("a"), "af63dc4c8601ec8c");
  EXPECT_NE(graph::document_resource_id("/w", "A.md"), graph::document_resource_id("/w", "a.md"));
  EXPECT_EQ(graph::normalize_ref_path("  .\\Cafe\xCC\x81\\x.md\xE3\x80\x80"), "Caf\xC3\xA9/x.md");
}

namespace {

class ReferenceWorkspace : public orvane::graph::testing::GraphCommandsTest {
 protected:
  void SetUp() override {
    folder = tmp.path() + "/notes";
    fs::create_directories(folder);
    write("a.md", "[[b]] and [[Gone]]\n");
    write("b.md", "text\n");
    open(folder);
  }
  void write(const std::string& rel, const std::string& text) { std::ofstream(fs::path(folder) / rel) << text; }
  json ingest(const std::string& signature, json records = json::array()) {
    return ok("graphdb_ingest_reference_workspace", args(signature, std::move(records)));
  }
  json args(const std::string& signature, json records) {
    return {{"root", folder}, {"roots", json::array({folder})}, {"records", std::move(records)},
            {"textLinks", json::array()}, {"reset", true}, {"signature", signature}};
  }
  json states() { return rows("MATCH (o:RefOccurrence) RETURN o.targetLocator, o.state ORDER BY o.targetLocator"); }

  std::string folder;
};

}  // namespace

TEST_F(ReferenceWorkspace, WritesTheNotesLinksFromTheIndexAndNothingWhileTheSignatureHolds) {
  EXPECT_EQ(ingest("s1"), (json{{"resources", 3}, {"references", 2}, {"documents", 3}}));
  EXPECT_EQ(states(), json::array({json::array({folder + "::Gone.md", "dangling"}), json::array({folder + "::b.md", "live"})}));
  EXPECT_EQ(ok("graphdb_list_dangling_references", {{"root", folder}, {"limit", 10}}).size(), 1u);

  // the missing note made: the link is live at the next signature
  write("Gone.md", "here\n");
  ingest("s2");
  EXPECT_EQ(states(), json::array({json::array({folder + "::Gone.md", "live"}), json::array({folder + "::b.md", "live"})}));
  // the same signature again writes nothing, whatever the notes are now
  fs::remove(fs::path(folder) / "a.md");
  EXPECT_EQ(ingest("s2")["unchanged"], true);
  EXPECT_EQ(rows("MATCH (o:RefOccurrence) RETURN count(o)"), json::parse("[[2]]"));

  // a record's pointer at a note, merged with the notes' part; records of the wrong shape are
  // refused and the graph keeps what it held
  const json goal = json::parse(R"([{"resource": {"id": "goal:g", "kind": "goal", "locator": "g", "title": "G", "version": ""}},
      {"pointer": {"sourceId": "goal:g", "kind": "goal-doc", "location": "doc", "policy": "follow", "document": {"root": ")" +
                                folder + R"(", "path": "./b.md"}}}])");
  EXPECT_EQ(ingest("s3", goal)["references"], 1);
  EXPECT_EQ(states(), json::array({json::array({folder + "::b.md", "live"})}));
  EXPECT_EQ(error("graphdb_ingest_reference_workspace", args("s4", json::parse(R"([{"nothing": 1}])"))),
            "reference records: an entry is neither resource, source nor pointer");
  EXPECT_EQ(states(), json::array({json::array({folder + "::b.md", "live"})}));
}
