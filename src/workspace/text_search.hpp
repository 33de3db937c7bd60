// The full-text search of a workspace root: a SQLite database (FTS5, trigram tokens) in the
// application's data folder holding each note's title, name and body, brought in line with the
// root's listing at each search (a note is read again when its time or size changed, or when the
// folder watcher reported it; a note no longer listed goes), and made anew when the file is
// missing or unreadable. The index only narrows the notes to look at: the ranking is the
// workspace search's own (per term 10 for the title, 5 for the name, plus the occurrences in the
// body, all in lower case; ties in listing order), computed over the candidates' texts, stored
// lower-cased beside the texts as written, so that a search lower-cases nothing but the snippets'
// texts and the page receives the ranked hits and never the texts.
// A key counts few notes: each note's sketch (kept in the database and in memory) and what the
// query before scored (when each term holds the one before) bound every note's score, the notes of
// the best bounds are counted first, then only those whose bound reaches the hits shown; when
// the bounds leave too many, every note is counted (through the index when few notes hold the terms).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/changed_paths.hpp"
#include "workspace/listing.hpp"

struct sqlite3;

namespace orvane::workspace {

// The database file of `root` (its canonical form) in `folder`.
std::filesystem::path text_index_path(const std::filesystem::path& folder, const std::string& canonical_root);

class TextIndex {
 public:
  // `root` exactly as the watcher was given it; `db` the database file (its folder is made).
  TextIndex(std::string root, std::filesystem::path db);
  ~TextIndex();
  TextIndex(const TextIndex&) = delete;
  TextIndex& operator=(const TextIndex&) = delete;

  const std::string& root() const { return root_; }

  // From the folder watcher: these paths changed (none: anything may have). Any thread.
  void changed(const std::vector<std::string>& paths);

  // Brings the database in line with `listed`, reading through `texts` the notes that changed;
  // the listing last brought in, with no change reported since, costs nothing.
  void sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts);

  // The hits of `query`, best first, at most `limit`: [{relPath, name, score, snippet}].
  nlohmann::json search(const std::string& query, std::size_t limit);

  // How many notes were read and written into the database by the last sync (for tests).
  std::size_t last_written() const { return last_written_; }
  // How many notes the last search counted (for tests): all of them, or fewer when it refined
  // the query before it.
  std::size_t last_counted() const { return last_counted_; }

 private:
  struct Db;
  void open();
 public:
  struct Sketch;

 private:
  sqlite3* reader(unsigned i);
  bool few_notes_hold(const std::vector<std::string>& terms, std::size_t n);
  void count_all(const std::vector<std::string>& wanted, const std::string& match, bool narrowed);
  void count_places(std::vector<std::uint32_t>& places, const std::vector<std::string>& wanted);

  const std::string root_;
  const std::filesystem::path path_;
  ChangedPaths changed_;

  std::mutex mutex_;
  std::unique_ptr<Db> db_;
  struct Row {
    std::int64_t id = 0;
    std::uint64_t modified_ms = 0;
    std::uint64_t size = 0;
  };
  std::unordered_map<std::string, Row> rows_;
  struct Place {
    std::size_t place;       // in the listing
    const std::string* rel;  // the key in rows_
  };
  std::unordered_map<std::int64_t, Place> order_;  // by row id
  std::vector<std::int64_t> ids_;                  // row id by listing place
  // The last query's terms and, by listing place, an upper bound of its score (exact for the
  // notes it counted): a bound also of any query with as many terms, each holding the last one's
  // term (a longer text is in fewer places, and never more often). Emptied by a sync that changed
  // anything.
  std::vector<std::string> bound_terms_;
  std::vector<Sketch> sketches_;  // by row id
  std::vector<std::int64_t> bounds_;
  std::size_t last_counted_ = 0;
  std::weak_ptr<const Listed> synced_;             // the listing last brought in
  std::size_t last_written_ = 0;
};

}  // namespace orvane::workspace
