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
// A first sync writes the texts and sketches alone (the notes read and lower-cased on several
// threads, the file unjournaled until it is whole); the trigram index is filled afterwards on a
// thread of its own, a few rows at a time (waiting while keys are typed), and read only once it
// holds every row: until then the bounds and the stored texts answer, exactly as the index would.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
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
  // `fill_later`: the trigram index is filled by a thread of its own after each sync that left it
  // short (false: only by fill_some, for tests).
  TextIndex(std::string root, std::filesystem::path db, bool fill_later = true);
  ~TextIndex();
  TextIndex(const TextIndex&) = delete;
  TextIndex& operator=(const TextIndex&) = delete;

  const std::string& root() const { return root_; }

  // From the folder watcher: these paths changed (none: anything may have). Any thread.
  void changed(const std::vector<std::string>& paths);

  // Brings the database in line with `listed`, reading through `texts` the notes that changed;
  // the listing last brought in, with no change reported since, costs nothing.
  void sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts);

  // A sync on a thread of its own, at low priority, with the listing `list` answers then (none:
  // nothing to do); one at a time, a later one skipped while it runs.
  void sync_later(std::function<std::shared_ptr<const Listed>()> list, Links links);

  // Adds up to `rows` stored texts to the trigram index; true once it holds them all.
  bool fill_some(std::size_t rows);
  // Whether the trigram index holds every stored text (searches read it only then).
  bool filled() const { return filled_.load(); }
  // Waits for the thread filling the index or syncing (for tests and benchmarks).
  void wait_idle();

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
  void stop_worker();
  void start_filling();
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

  const bool fill_later_;
  bool fresh_ = false;                  // the file made anew, unjournaled until its first sync ends
  std::atomic<bool> filled_{false};     // the trigram index holds every stored text
  std::atomic<bool> stop_{false};       // going: the threads stop at their next step
  std::atomic<bool> stop_fill_{false};  // the filling stops at its next step
  std::atomic<std::int64_t> last_search_ms_{-1000000};  // when the last search began (steady clock)
  std::mutex worker_mutex_;
  // under worker_mutex_:
  bool filling_ = false;  // worker_ fills the trigram index
  bool syncing_ = false;  // syncer_ syncs
  std::thread worker_;    // fills the trigram index
  std::thread syncer_;    // sync_later's
};

}  // namespace orvane::workspace
