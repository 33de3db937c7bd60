#include "workspace/text_search.hpp"

#include <sqlite3.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "workspace/link_index.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The database's layout; a file of another version is made anew.
constexpr int kSchemaVersion = 1;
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

std::int64_t occurrences(const icu::UnicodeString& text, const icu::UnicodeString& term) {
  std::int64_t n = 0;
  for (int32_t at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length())) ++n;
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

bool ascii(const icu::UnicodeString& s) {
  for (int32_t i = 0; i < s.length(); ++i)
    if (s.charAt(i) >= 0x80) return false;
  return true;
}

std::string hex16(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

struct TextIndex::Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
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
    exec(db->handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    Statement version(db->handle, "PRAGMA user_version");
    version.step();
    const auto found = version.integer(0);
    version.reset();
    if (found != kSchemaVersion) {
      exec(db->handle,
           "DROP TABLE IF EXISTS docs; DROP TABLE IF EXISTS fts;"
           "CREATE TABLE docs(rel_path TEXT PRIMARY KEY, id INTEGER NOT NULL, modified_ms INTEGER NOT NULL,"
           " size INTEGER NOT NULL) WITHOUT ROWID;"
           "CREATE VIRTUAL TABLE fts USING fts5(title, name, body, tokenize='trigram');");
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

void TextIndex::sync(const Listed& listed, const NoteTexts& texts) {
  auto [pending, all] = changed_.take();
  std::lock_guard lock(mutex_);
  // a database removed from under us is made anew and filled again
  if (db_ && !fs::exists(path_)) db_.reset();
  if (!db_) open();
  sqlite3* db = db_->handle;

  std::unordered_map<std::string, std::size_t> last;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < listed.notes.size(); ++i) {
    const auto& rel = listed.notes[i].record->rel_path;
    if (last.emplace(rel, i).second) order.push_back(rel);
    else last[rel] = i;
  }
  last_written_ = 0;
  exec(db, "BEGIN IMMEDIATE");
  try {
    Statement remove_text(db, "DELETE FROM fts WHERE rowid = ?");
    Statement add_text(db, "INSERT INTO fts(title, name, body) VALUES (?, ?, ?)");
    Statement put_doc(db, "INSERT OR REPLACE INTO docs(rel_path, id, modified_ms, size) VALUES (?, ?, ?, ?)");
    Statement remove_doc(db, "DELETE FROM docs WHERE rel_path = ?");
    std::string text;
    for (const auto& rel : order) {
      const auto& ref = listed.notes[last[rel]];
      const walk::Note& w = *ref.record;
      auto row = rows_.find(rel);
      if (row != rows_.end() && !all && !pending.count(rel) && row->second.modified_ms == w.modified_ms &&
          row->second.size == w.size)
        continue;
      texts.read(ref, text);
      std::string_view name = file_name_of(rel);
      name.remove_suffix(std::min<std::size_t>(3, name.size()));
      const TitleAndBody note = title_and_body(text, name);
      if (row != rows_.end()) remove_text.bind(1, row->second.id).run();
      add_text.bind(1, note.title).bind(2, name).bind(3, note.body).run();
      const std::int64_t id = sqlite3_last_insert_rowid(db);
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
      remove_text.bind(1, it->second.id).run();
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
  for (std::size_t i = 0; i < order.size(); ++i) order_[rows_.at(order[i]).id] = i;
}

json TextIndex::search(const std::string& query, std::size_t limit) {
  const auto terms = query_terms(query);
  json out = json::array();
  if (terms.empty() || limit == 0) return out;
  std::lock_guard lock(mutex_);
  if (!db_) open();
  sqlite3* db = db_->handle;

  // The index narrows to the notes that hold some term (a trigram match finds any text of three
  // characters or more, case folded); a shorter or non-ASCII term is looked for in every note.
  const bool narrowed = std::all_of(terms.begin(), terms.end(), [](const auto& t) { return t.length() >= 3 && ascii(t); });
  std::string sql = "SELECT rowid, title, name, body FROM fts";
  std::string match;
  if (narrowed) {
    for (const auto& t : terms) {
      if (!match.empty()) match += " OR ";
      match += '"';
      for (char c : utf8(t)) {
        if (c == '"') match += '"';
        match += c;
      }
      match += '"';
    }
    sql += " WHERE fts MATCH ?";
  }
  Statement rows(db, sql.c_str());
  if (narrowed) rows.bind(1, match);

  struct Hit {
    std::size_t place;
    std::int64_t score;
    std::int64_t id;
  };
  std::vector<Hit> hits;
  while (rows.step()) {
    const auto place = order_.find(rows.integer(0));
    if (place == order_.end()) continue;
    const icu::UnicodeString title = lowered(utf16(rows.text(1)));
    const icu::UnicodeString name = lowered(utf16(rows.text(2)));
    const std::string_view body = rows.text(3);
    std::optional<icu::UnicodeString> lower;
    std::int64_t score = 0;
    for (const auto& term : terms) {
      if (title.indexOf(term) >= 0) score += 10;
      if (name.indexOf(term) >= 0) score += 5;
      if (!lower) lower = lowered(utf16(body));
      score += occurrences(*lower, term);
    }
    if (score > 0) hits.push_back(Hit{place->second, score, rows.integer(0)});
  }
  rows.reset();
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.place < b.place; });
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  if (hits.size() > limit) hits.resize(limit);

  Statement one(db, "SELECT name, body FROM fts WHERE rowid = ?");
  std::unordered_map<std::int64_t, std::string> paths;
  for (const auto& [rel, row] : rows_) paths.emplace(row.id, rel);
  for (const auto& h : hits) {
    one.bind(1, h.id);
    if (!one.step()) {
      one.reset();
      continue;
    }
    const icu::UnicodeString text = utf16(one.text(1));
    const icu::UnicodeString lower = lowered(text);
    out.push_back(json{{"relPath", paths[h.id]},
                       {"name", std::string(one.text(0))},
                       {"score", h.score},
                       {"snippet", snippet(text, &lower, terms.front())}});
    one.reset();
  }
  return out;
}

}  // namespace orvane::workspace
