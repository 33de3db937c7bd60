#include "workspace/text_search.hpp"

#include <sqlite3.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "workspace/link_index.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The database's layout; a file of another version is made anew.
constexpr int kSchemaVersion = 3;
// A search looks at this many rows or more in parts, each on a thread of its own.
constexpr std::int64_t kRowsPerPart = 2000;
constexpr unsigned kMostParts = 4;
constexpr std::int32_t kSnippetLength = 120;
constexpr std::int32_t kSnippetBefore = 40;

struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw SqliteError(std::string("search index: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // true while a row is there
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError(std::string("search index: ") + sqlite3_errmsg(db_));
  }
  void run() {
    step();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string_view text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string_view{};
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw SqliteError("search index: " + text);
  }
}

// ---- the workspace search's matching, in UTF-16 code units as the page counted them ----------

bool js_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

icu::UnicodeString utf16(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

icu::UnicodeString lowered(icu::UnicodeString s) {
  s.toLower(icu::Locale::getRoot());
  return s;
}

icu::UnicodeString trimmed(const icu::UnicodeString& s) {
  int32_t begin = 0, end = s.length();
  while (begin < end && js_space(s.charAt(begin))) ++begin;
  while (end > begin && js_space(s.charAt(end - 1))) --end;
  return icu::UnicodeString(s, begin, end - begin);
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The query's terms: trimmed, lower-cased, split at white space.
std::vector<icu::UnicodeString> query_terms(const std::string& query) {
  icu::UnicodeString q = lowered(trimmed(utf16(query)));
  std::vector<icu::UnicodeString> out;
  int32_t i = 0;
  while (i < q.length()) {
    while (i < q.length() && js_space(q.charAt(i))) ++i;
    int32_t j = i;
    while (j < q.length() && !js_space(q.charAt(j))) ++j;
    if (j > i) out.emplace_back(q, i, j - i);
    i = j;
  }
  return out;
}

// Non-overlapping occurrences of `term` in `text`, each search resuming after the last one. On
// UTF-8 this counts what the same search on UTF-16 counts: a match of whole characters begins and
// ends at characters in both.
std::int64_t occurrences(std::string_view text, std::string_view term) {
  std::int64_t n = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (const void* found = ::memmem(at, static_cast<std::size_t>(end - at), term.data(), term.size())) {
    ++n;
    at = static_cast<const char*>(found) + term.size();
  }
  return n;
}

std::string snippet(const icu::UnicodeString& text, const icu::UnicodeString* lower, const icu::UnicodeString& term) {
  const int32_t at = lower ? lower->indexOf(term) : -1;
  if (at < 0) return utf8(trimmed(icu::UnicodeString(text, 0, kSnippetLength)));
  const int32_t start = std::max(0, at - kSnippetBefore);
  const int32_t end = start + kSnippetLength;
  const icu::UnicodeString window(text, start, kSnippetLength);
  icu::UnicodeString collapsed;
  for (int32_t i = 0; i < window.length();) {
    if (js_space(window.charAt(i))) {
      collapsed.append(static_cast<char16_t>(' '));
      while (i < window.length() && js_space(window.charAt(i))) ++i;
    } else {
      collapsed.append(window.charAt(i++));
    }
  }
  std::string out = start > 0 ? "\xE2\x80\xA6" : "";
  out += utf8(trimmed(collapsed));
  if (end < text.length()) out += "\xE2\x80\xA6";
  return out;
}

std::string hex16(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

struct TextIndex::Db {
  sqlite3* handle = nullptr;
  // connections that only read, one for each part of a search run at once (made when first used)
  std::vector<sqlite3*> readers;
  ~Db() {
    for (sqlite3* r : readers) sqlite3_close(r);
    sqlite3_close(handle);
  }
};

fs::path text_index_path(const fs::path& folder, const std::string& canonical_root) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : canonical_root) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return folder / (hex16(h) + ".sqlite");
}

TextIndex::TextIndex(std::string root, fs::path db) : root_(std::move(root)), path_(std::move(db)), changed_(root_) {}
TextIndex::~TextIndex() = default;

void TextIndex::changed(const std::vector<std::string>& paths) { changed_.add(paths); }

void TextIndex::open() {
  rows_.clear();
  order_.clear();
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  auto attempt = [&]() -> std::unique_ptr<Db> {
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(path_.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      throw SqliteError("search index: cannot open " + path_.string());
    sqlite3_busy_timeout(db->handle, 5000);
    // larger pages keep most notes off overflow pages; a page size only takes on a new file
    exec(db->handle, "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     " PRAGMA cache_size=-16384;");
    Statement version(db->handle, "PRAGMA user_version");
    version.step();
    const auto found = version.integer(0);
    version.reset();
    if (found != kSchemaVersion) {
      exec(db->handle,
           "DROP TABLE IF EXISTS docs; DROP TABLE IF EXISTS fts; DROP TABLE IF EXISTS texts;"
           "CREATE TABLE docs(rel_path TEXT PRIMARY KEY, id INTEGER NOT NULL, modified_ms INTEGER NOT NULL,"
           " size INTEGER NOT NULL) WITHOUT ROWID;"
           "DROP TABLE IF EXISTS shown;"
           // title, name and body in lower case (what is matched and counted), and apart from them
           // (not read by the search's pass) the name and body as written (what a hit shows)
           "CREATE TABLE texts(id INTEGER PRIMARY KEY, title TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL);"
           "CREATE TABLE shown(id INTEGER PRIMARY KEY, name TEXT NOT NULL, body TEXT NOT NULL);"
           "CREATE VIRTUAL TABLE fts USING fts5(title, name, body, content='texts', content_rowid='id',"
           " tokenize='trigram');");
      exec(db->handle, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    }
    Statement rows(db->handle, "SELECT rel_path, id, modified_ms, size FROM docs");
    while (rows.step())
      rows_[std::string(rows.text(0))] = Row{rows.integer(1), static_cast<std::uint64_t>(rows.integer(2)),
                                             static_cast<std::uint64_t>(rows.integer(3))};
    return db;
  };
  try {
    db_ = attempt();
  } catch (const SqliteError&) {
    // an unreadable file is set aside for a new one
    rows_.clear();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_.string() + suffix, ec);
    db_ = attempt();
  }
}

void TextIndex::sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts) {
  auto [pending, all] = changed_.take();
  std::lock_guard lock(mutex_);
  // a database removed from under us is made anew and filled again
  if (db_ && !fs::exists(path_)) db_.reset();
  // the listing already brought in, with nothing reported since: nothing to do
  if (db_ && !all && pending.empty() && synced_.lock() == listed) return;
  if (!db_) open();
  sqlite3* db = db_->handle;
  synced_.reset();

  std::unordered_map<std::string, std::size_t> last;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < listed->notes.size(); ++i) {
    const auto& rel = listed->notes[i].record->rel_path;
    if (last.emplace(rel, i).second) order.push_back(rel);
    else last[rel] = i;
  }
  last_written_ = 0;
  exec(db, "BEGIN IMMEDIATE");
  try {
    Statement old_text(db, "SELECT title, name, body FROM texts WHERE id = ?");
    Statement unindex(db, "INSERT INTO fts(fts, rowid, title, name, body) VALUES ('delete', ?, ?, ?, ?)");
    Statement remove_text(db, "DELETE FROM texts WHERE id = ?");
    Statement remove_shown(db, "DELETE FROM shown WHERE id = ?");
    Statement add_text(db, "INSERT INTO texts(title, name, body) VALUES (?, ?, ?)");
    Statement add_shown(db, "INSERT INTO shown(id, name, body) VALUES (?, ?, ?)");
    Statement index_text(db, "INSERT INTO fts(rowid, title, name, body) VALUES (?, ?, ?, ?)");
    Statement put_doc(db, "INSERT OR REPLACE INTO docs(rel_path, id, modified_ms, size) VALUES (?, ?, ?, ?)");
    Statement remove_doc(db, "DELETE FROM docs WHERE rel_path = ?");
    // a row's text out of the full-text index (which needs the values it indexed), then out of the table
    auto drop = [&](std::int64_t id) {
      old_text.bind(1, id);
      if (old_text.step()) {
        unindex.bind(1, id).bind(2, old_text.text(0)).bind(3, old_text.text(1)).bind(4, old_text.text(2)).run();
      }
      old_text.reset();
      remove_text.bind(1, id).run();
      remove_shown.bind(1, id).run();
    };
    std::string text;
    for (const auto& rel : order) {
      const auto& ref = listed->notes[last[rel]];
      const walk::Note& w = *ref.record;
      auto row = rows_.find(rel);
      // "anything may have changed" (a watch begun, events lost) compares every note's time and
      // size, as a look-up without a watcher does; a note is read again for its report alone only
      // when the watcher named it (an edit that kept both)
      if (row != rows_.end() && !pending.count(rel) && row->second.modified_ms == w.modified_ms &&
          row->second.size == w.size)
        continue;
      texts.read(ref, text);
      std::string_view name = file_name_of(rel);
      name.remove_suffix(std::min<std::size_t>(3, name.size()));
      const TitleAndBody note = title_and_body(text, name);
      if (row != rows_.end()) drop(row->second.id);
      const std::string title_lower = utf8(lowered(utf16(note.title)));
      const std::string name_lower = utf8(lowered(utf16(name)));
      const std::string body_lower = utf8(lowered(utf16(note.body)));
      add_text.bind(1, title_lower).bind(2, name_lower).bind(3, body_lower).run();
      const std::int64_t id = sqlite3_last_insert_rowid(db);
      add_shown.bind(1, id).bind(2, name).bind(3, note.body).run();
      index_text.bind(1, id).bind(2, title_lower).bind(3, name_lower).bind(4, body_lower).run();
      put_doc.bind(1, rel)
          .bind(2, id)
          .bind(3, static_cast<std::int64_t>(w.modified_ms))
          .bind(4, static_cast<std::int64_t>(w.size))
          .run();
      rows_[rel] = Row{id, w.modified_ms, w.size};
      ++last_written_;
      if (text.capacity() > (1u << 20)) std::string().swap(text);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
      if (last.count(it->first)) {
        ++it;
        continue;
      }
      drop(it->second.id);
      remove_doc.bind(1, it->first).run();
      it = rows_.erase(it);
    }
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // what the database holds is read again at the next sync
    db_.reset();
    throw;
  }
  order_.clear();
  order_.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto row = rows_.find(order[i]);
    order_[row->second.id] = Place{i, &row->first};
  }
  synced_ = listed;
}

json TextIndex::search(const std::string& query, std::size_t limit) {
  const auto terms = query_terms(query);
  json out = json::array();
  if (terms.empty() || limit == 0) return out;
  std::lock_guard lock(mutex_);
  if (!db_) open();
  sqlite3* db = db_->handle;

  // The index holds the texts in lower case, so a term of three characters or more is found by
  // its trigrams in every note whose lower-cased text holds it; a shorter term is looked for in
  // every note. The index only narrows: each candidate is counted exactly below.
  const bool narrowed = std::all_of(terms.begin(), terms.end(), [](const auto& t) { return t.countChar32() >= 3; });
  std::vector<std::string> wanted;
  for (const auto& t : terms) wanted.push_back(utf8(t));
  std::string sql = "SELECT rowid, title, name, body FROM ";
  std::string match;
  if (narrowed) {
    for (const auto& t : wanted) {
      if (!match.empty()) match += " OR ";
      match += '"';
      for (char c : t) {
        if (c == '"') match += '"';
        match += c;
      }
      match += '"';
    }
    sql += "fts WHERE fts MATCH ?1 AND rowid BETWEEN ?2 AND ?3";
  } else {
    sql += "texts WHERE id BETWEEN ?2 AND ?3";
  }

  struct Hit {
    std::size_t place;
    std::int64_t score;
    std::int64_t id;
  };
  // The rows' ids in parts of about equal size, each part read and scored on a thread of its own
  // through a connection of its own (the database's committed state: syncs wait for this lock).
  std::int64_t low = 0, high = -1;
  {
    Statement range(db, "SELECT min(id), max(id) FROM texts");
    if (range.step()) {
      low = range.integer(0);
      high = range.integer(1);
    }
  }
  const std::int64_t span = high - low + 1;
  const unsigned parts = span <= 0 ? 0
                                   : static_cast<unsigned>(std::clamp<std::int64_t>(
                                         span / kRowsPerPart, 1,
                                         std::min<unsigned>(kMostParts, std::max(1u, std::thread::hardware_concurrency()))));
  while (db_->readers.size() < parts) {
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(reader);
      throw SqliteError("search index: cannot open " + path_.string());
    }
    sqlite3_busy_timeout(reader, 5000);
    exec(reader, "PRAGMA cache_size=-8192;");
    db_->readers.push_back(reader);
  }
  std::vector<std::vector<Hit>> found(parts);
  std::vector<std::exception_ptr> failed(parts);
  auto score_part = [&](unsigned part) {
    try {
      Statement rows(db_->readers[part], sql.c_str());
      if (narrowed) rows.bind(1, match);
      rows.bind(2, low + span * part / parts).bind(3, low + span * (part + 1) / parts - 1);
      while (rows.step()) {
        const auto place = order_.find(rows.integer(0));
        if (place == order_.end()) continue;
        const std::string_view title = rows.text(1), name = rows.text(2), body = rows.text(3);
        std::int64_t score = 0;
        for (const auto& term : wanted) {
          if (title.find(term) != std::string_view::npos) score += 10;
          if (name.find(term) != std::string_view::npos) score += 5;
          score += occurrences(body, term);
        }
        if (score > 0) found[part].push_back(Hit{place->second.place, score, rows.integer(0)});
      }
    } catch (...) {
      failed[part] = std::current_exception();
    }
  };
  {
    std::vector<std::thread> threads;
    for (unsigned part = 1; part < parts; ++part) threads.emplace_back(score_part, part);
    if (parts > 0) score_part(0);
    for (auto& t : threads) t.join();
  }
  for (auto& f : failed)
    if (f) std::rethrow_exception(f);
  std::vector<Hit> hits;
  for (auto& f : found) hits.insert(hits.end(), f.begin(), f.end());
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.place < b.place; });
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  if (hits.size() > limit) hits.resize(limit);

  Statement one(db, "SELECT s.name, s.body, t.body FROM shown s JOIN texts t ON t.id = s.id WHERE s.id = ?");
  for (const auto& h : hits) {
    one.bind(1, h.id);
    if (!one.step()) {
      one.reset();
      continue;
    }
    const icu::UnicodeString text = utf16(one.text(1));
    // the snippet's place is counted in the lower-cased text's UTF-16 units, as the page counted it
    const icu::UnicodeString lower = utf16(one.text(2));
    out.push_back(json{{"relPath", *order_.at(h.id).rel},
                       {"name", std::string(one.text(0))},
                       {"score", h.score},
                       {"snippet", snippet(text, &lower, terms.front())}});
    one.reset();
  }
  return out;
}

}  // namespace orvane::workspace
