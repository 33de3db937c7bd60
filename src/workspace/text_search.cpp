#include "workspace/text_search.hpp"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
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
constexpr int kSchemaVersion = 4;
// A search looks at this many rows or more in parts, each on a thread of its own.
constexpr std::int64_t kRowsPerPart = 2000;
constexpr unsigned kMostParts = 8;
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
  Statement& bind_blob(int i, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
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
  bool null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string_view blob(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string_view{};
  }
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

// ---- what bounds a note's score without its text -------------------------------------------

constexpr int kLetters = 36;  // a–z, 0–9
constexpr int kPairBuckets = 128;
constexpr std::uint16_t kMostChars = 0xFFFF;
constexpr std::uint8_t kMostPairs = 0xFF;

int letter_slot(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return -1;
}
// one bit per letter or digit, the other bytes sharing the rest
std::uint64_t byte_bit(unsigned char c) {
  const int slot = letter_slot(c);
  return std::uint64_t{1} << (slot >= 0 ? slot : kLetters + c % (64 - kLetters));
}
// a pair's bucket in each of two rows of buckets, hashed apart: a pair is bounded by the fuller
// of its buckets' counts in neither row
std::array<unsigned, 2> pair_buckets(unsigned char a, unsigned char b) {
  const std::uint32_t x = (static_cast<std::uint32_t>(a) << 8) | b;
  return {(x * 2654435761u) >> (32 - 6), kPairBuckets / 2 + ((x * 0x85EBCA6Bu + 0x9E3779B9u) >> (32 - 6))};
}
std::uint64_t bytes_mask(std::string_view s) {
  std::uint64_t m = 0;
  for (unsigned char c : s) m |= byte_bit(c);
  return m;
}

}  // namespace

// Per note: the body's length in bytes, how often each letter and digit is in it, how often its
// pairs of letters and digits fall in each of a few buckets, in two rows hashed apart (both saturating: the most says "not known"), and
// which bytes its title and name hold. A term is at most as often in the body as its rarest
// letter or pair allows, and in a title only when all its bytes are.
struct TextIndex::Sketch {
  std::uint32_t body = 0;
  bool known = false;
  std::uint16_t letters[kLetters] = {};
  std::uint8_t pairs[kPairBuckets] = {};
  std::uint64_t title = 0;
  std::uint64_t name = 0;
};

namespace {

TextIndex::Sketch make_sketch(std::string_view title, std::string_view name, std::string_view body) {
  TextIndex::Sketch s;
  s.known = true;
  s.body = static_cast<std::uint32_t>(std::min<std::size_t>(body.size(), 0xFFFFFFFFu));
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (const int slot = letter_slot(c); slot >= 0 && s.letters[slot] < kMostChars) ++s.letters[slot];
    if (i + 1 < body.size() && letter_slot(c) >= 0 && letter_slot(static_cast<unsigned char>(body[i + 1])) >= 0) {
      for (const unsigned b : pair_buckets(c, static_cast<unsigned char>(body[i + 1])))
        if (s.pairs[b] < kMostPairs) ++s.pairs[b];
    }
  }
  s.title = bytes_mask(title);
  s.name = bytes_mask(name);
  return s;
}

// What of a term a sketch is asked about: its letters and digits and their pairs' buckets, each with how many times
// the term holds it, and the bytes a title holding it has.
struct TermShape {
  std::size_t length;
  std::uint64_t mask;
  std::vector<std::pair<int, int>> letters, pairs;
};

TermShape shape_of(std::string_view term) {
  TermShape t{term.size(), bytes_mask(term), {}, {}};
  int letters[kLetters] = {}, pairs[kPairBuckets] = {};
  for (std::size_t i = 0; i < term.size(); ++i) {
    const auto c = static_cast<unsigned char>(term[i]);
    if (const int slot = letter_slot(c); slot >= 0) ++letters[slot];
    if (i + 1 < term.size() && letter_slot(c) >= 0 && letter_slot(static_cast<unsigned char>(term[i + 1])) >= 0)
      for (const unsigned b : pair_buckets(c, static_cast<unsigned char>(term[i + 1]))) ++pairs[b];
  }
  for (int i = 0; i < kLetters; ++i)
    if (letters[i]) t.letters.emplace_back(i, letters[i]);
  for (int i = 0; i < kPairBuckets; ++i)
    if (pairs[i]) t.pairs.emplace_back(i, pairs[i]);
  return t;
}

constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max() / 4;

std::int64_t sketch_bound(const TextIndex::Sketch& s, const std::vector<TermShape>& terms) {
  if (!s.known) return kUnbounded;
  std::int64_t bound = 0;
  for (const auto& t : terms) {
    std::int64_t body = s.body / t.length;
    for (const auto& [slot, times] : t.letters)
      if (s.letters[slot] < kMostChars) body = std::min<std::int64_t>(body, s.letters[slot] / times);
    for (const auto& [bucket, times] : t.pairs)
      if (s.pairs[bucket] < kMostPairs) body = std::min<std::int64_t>(body, s.pairs[bucket] / times);
    bound += body + ((s.title & t.mask) == t.mask ? 10 : 0) + ((s.name & t.mask) == t.mask ? 5 : 0);
  }
  return bound;
}

std::string sketch_bytes(const TextIndex::Sketch& s) {
  return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

}  // namespace

struct TextIndex::Db {
  sqlite3* handle = nullptr;
  // connections that only read, one for each part of a search run at once (made when first used)
  std::vector<sqlite3*> readers;
  bool vocabulary = false;  // the index's terms made readable on `handle`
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

namespace {

// Runs `work(part)` for parts 0 … parts - 1, each but the first on a thread of its own; the first
// failure is thrown once all are done.
template <typename Work>
void in_parts(unsigned parts, Work&& work) {
  std::vector<std::exception_ptr> failed(parts);
  auto run = [&](unsigned part) {
    try {
      work(part);
    } catch (...) {
      failed[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) threads.emplace_back(run, part);
  if (parts > 0) run(0);
  for (auto& t : threads) t.join();
  for (auto& f : failed)
    if (f) std::rethrow_exception(f);
}

// The value of the trigram index's mark when it holds every stored text.
constexpr std::int64_t kAllFilled = std::numeric_limits<std::int64_t>::max();
// Notes read and lower-cased at once by a sync (on several threads), while the batch before is written.
constexpr std::size_t kReadBatch = 256;
// Rows added to the trigram index per transaction by its filling: a sync that waits for one
// waits a few tens of milliseconds.
constexpr std::size_t kFillRows = 200;
// The filling gives way to the keys typed: it waits while a search came this recently.
constexpr std::chrono::milliseconds kQuietBeforeFilling{1500};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lower case as the page's toLowerCase (ICU's root locale); a text of ASCII alone without ICU.
std::string lower_case(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return utf8(lowered(utf16(s)));
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// One note as a sync writes it.
struct Prepared {
  std::string title, name, body;  // lower-cased
  std::string shown;              // the body as written
  TextIndex::Sketch sketch;
};

std::string_view note_stem(std::string_view rel) {
  std::string_view name = file_name_of(rel);
  name.remove_suffix(std::min<std::size_t>(3, name.size()));
  return name;
}

// The index's file and its log's.
void remove_index_files(const fs::path& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
}

void lower_priority() {
  // this thread alone (on Linux a thread's nice value is its own); threads it starts inherit it
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("search index: stopped") {}
};

}  // namespace

TextIndex::TextIndex(std::string root, fs::path db, bool fill_later)
    : root_(std::move(root)), path_(std::move(db)), changed_(root_), fill_later_(fill_later) {}

TextIndex::~TextIndex() {
  stop_ = true;
  std::thread syncer, filler;
  {
    std::lock_guard lock(worker_mutex_);
    syncer = std::move(syncer_);
    filler = std::move(worker_);
  }
  if (syncer.joinable()) syncer.join();
  if (filler.joinable()) filler.join();
  // a filling the last sync started before it saw the stop
  {
    std::lock_guard lock(worker_mutex_);
    filler = std::move(worker_);
  }
  if (filler.joinable()) filler.join();
}

void TextIndex::changed(const std::vector<std::string>& paths) { changed_.add(paths); }

void TextIndex::stop_worker() {
  std::thread filler;
  {
    std::lock_guard lock(worker_mutex_);
    filler = std::move(worker_);
    stop_fill_ = true;
  }
  if (filler.joinable()) filler.join();
  std::lock_guard lock(worker_mutex_);
  stop_fill_ = false;
  filling_ = false;
}

void TextIndex::start_filling() {
  if (!fill_later_ || filled_ || stop_) return;
  std::lock_guard lock(worker_mutex_);
  if (filling_) return;
  if (worker_.joinable()) worker_.join();  // ended
  filling_ = true;
  worker_ = std::thread([this] {
    lower_priority();
    int failures = 0;
    while (!stop_ && !stop_fill_) {
      if (now_ms() - last_search_ms_.load() < kQuietBeforeFilling.count()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      try {
        if (fill_some(kFillRows)) break;
        failures = 0;
      } catch (const std::exception&) {
        // busy past the timeout, or the file made anew meanwhile: tried again a little later
        if (++failures > 20) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    std::lock_guard lock(worker_mutex_);
    filling_ = false;
  });
}

bool TextIndex::fill_some(std::size_t rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw SqliteError("search index: cannot open " + path_.string());
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> owned(db, sqlite3_close);
  sqlite3_busy_timeout(db, 5000);
  exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192;");
  {
    Statement version(db, "PRAGMA user_version");
    // a file being made (its version set last) is filled once whole
    if (!version.step() || version.integer(0) != kSchemaVersion) throw SqliteError("search index: not ready");
  }
  exec(db, "BEGIN IMMEDIATE");
  try {
    std::int64_t upto = 0;
    {
      Statement mark(db, "SELECT value FROM state WHERE key = 'filled'");
      if (mark.step()) upto = mark.integer(0);
    }
    bool done = upto == kAllFilled;
    if (!done) {
      std::int64_t last = 0;
      {
        Statement next(db, "SELECT max(id) FROM (SELECT id FROM texts WHERE id > ? ORDER BY id LIMIT ?)");
        next.bind(1, upto).bind(2, static_cast<std::int64_t>(rows));
        done = !next.step() || next.null(0);
        if (!done) last = next.integer(0);
      }
      if (!done) {
        Statement add(db,
                      "INSERT INTO fts(rowid, title, name, body) SELECT id, title, name, body FROM texts"
                      " WHERE id > ? AND id <= ?");
        add.bind(1, upto).bind(2, last).run();
      }
      Statement set(db, "UPDATE state SET value = ? WHERE key = 'filled'");
      set.bind(1, done ? kAllFilled : last).run();
    }
    exec(db, "COMMIT");
    if (done) filled_ = true;
    return done;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void TextIndex::sync_later(std::function<std::shared_ptr<const Listed>()> list, Links links) {
  std::lock_guard lock(worker_mutex_);
  if (syncing_ || stop_) return;
  if (syncer_.joinable()) syncer_.join();  // ended
  syncing_ = true;
  syncer_ = std::thread([this, list = std::move(list), links] {
    lower_priority();
    try {
      if (auto listed = list(); listed && !stop_) sync(listed, NoteTexts(root_, links));
    } catch (const std::exception&) {
      // the next search syncs again and tells what fails
    }
    std::lock_guard lock(worker_mutex_);
    syncing_ = false;
  });
}

void TextIndex::wait_idle() {
  for (;;) {
    std::thread syncer, filler;
    {
      std::lock_guard lock(worker_mutex_);
      if (!syncing_ && !filling_) return;
      if (syncing_) syncer = std::move(syncer_);
      else filler = std::move(worker_);
    }
    if (syncer.joinable()) syncer.join();
    if (filler.joinable()) filler.join();
  }
}

void TextIndex::open() {
  stop_worker();
  rows_.clear();
  sketches_.clear();
  order_.clear();
  ids_.clear();
  bound_terms_.clear();
  bounds_.clear();
  filled_ = false;
  fresh_ = false;
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  auto connect = [&](Db& db) {
    if (sqlite3_open_v2(path_.c_str(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      throw SqliteError("search index: cannot open " + path_.string());
    sqlite3_busy_timeout(db.handle, 5000);
    // larger pages keep most notes off overflow pages; a page size only takes on a new file
    exec(db.handle, "PRAGMA page_size=16384; PRAGMA cache_size=-16384;");
  };
  auto attempt = [&]() -> std::unique_ptr<Db> {
    auto db = std::make_unique<Db>();
    connect(*db);
    Statement version(db->handle, "PRAGMA user_version");
    version.step();
    const auto found = version.integer(0);
    version.reset();
    if (found != kSchemaVersion) {
      // Made anew in a new file, written without a journal or syncs until its first sync ends:
      // its version is set last, so that a file left half made is made anew again.
      sqlite3_close(db->handle);
      db->handle = nullptr;
      remove_index_files(path_);
      connect(*db);
      exec(db->handle, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
      exec(db->handle,
           "CREATE TABLE docs(rel_path TEXT PRIMARY KEY, id INTEGER NOT NULL, modified_ms INTEGER NOT NULL,"
           " size INTEGER NOT NULL) WITHOUT ROWID;"
           // title, name and body in lower case (what is matched and counted), and apart from them
           // (not read by the search's pass) the name and body as written (what a hit shows)
           "CREATE TABLE texts(id INTEGER PRIMARY KEY, title TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL);"
           "CREATE TABLE shown(id INTEGER PRIMARY KEY, name TEXT NOT NULL, body TEXT NOT NULL);"
           // what bounds each note's score without reading its text (TextIndex::Sketch)
           "CREATE TABLE sketches(id INTEGER PRIMARY KEY, sketch BLOB NOT NULL);"
           "CREATE VIRTUAL TABLE fts USING fts5(title, name, body, content='texts', content_rowid='id',"
           " tokenize='trigram');"
           // the trigram index holds the texts of the rows up to `filled` (all of them at kAllFilled)
           "CREATE TABLE state(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
           "INSERT INTO state VALUES ('filled', 0);");
      fresh_ = true;
      return db;
    }
    exec(db->handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    {
      Statement mark(db->handle, "SELECT value FROM state WHERE key = 'filled'");
      filled_ = mark.step() && mark.integer(0) == kAllFilled;
    }
    Statement rows(db->handle, "SELECT rel_path, id, modified_ms, size FROM docs");
    while (rows.step())
      rows_[std::string(rows.text(0))] = Row{rows.integer(1), static_cast<std::uint64_t>(rows.integer(2)),
                                             static_cast<std::uint64_t>(rows.integer(3))};
    Statement sketches(db->handle, "SELECT id, sketch FROM sketches");
    while (sketches.step()) {
      const std::string_view bytes = sketches.blob(1);
      const std::int64_t id = sketches.integer(0);
      if (bytes.size() != sizeof(Sketch) || id < 0) continue;  // not known: that note is read
      if (static_cast<std::size_t>(id) >= sketches_.size()) sketches_.resize(id + 1);
      std::memcpy(&sketches_[id], bytes.data(), sizeof(Sketch));
    }
    return db;
  };
  try {
    db_ = attempt();
  } catch (const SqliteError&) {
    // an unreadable file is set aside for a new one
    rows_.clear();
    sketches_.clear();
    filled_ = false;
    db_.reset();
    remove_index_files(path_);
    db_ = attempt();
  }
}

void TextIndex::sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts) {
  auto [pending, all] = changed_.take();
  std::lock_guard lock(mutex_);

  // a database removed from under us is made anew and filled again
  if (db_ && !fs::exists(path_)) {
    stop_worker();
    db_.reset();
  }
  // the listing already brought in, with nothing reported since: nothing to do
  if (db_ && !all && pending.empty() && synced_.lock() == listed) {
    start_filling();  // one that gave up goes on
    return;
  }
  if (!db_) open();
  sqlite3* db = db_->handle;
  synced_.reset();
  bound_terms_.clear();
  bounds_.clear();

  std::unordered_map<std::string, std::size_t> last;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < listed->notes.size(); ++i) {
    const auto& rel = listed->notes[i].record->rel_path;
    if (last.emplace(rel, i).second) order.push_back(rel);
    else last[rel] = i;
  }
  // "anything may have changed" (a watch begun, events lost) compares every note's time and
  // size, as a look-up without a watcher does; a note is read again for its report alone only
  // when the watcher named it (an edit that kept both)
  struct ToRead {
    const std::string* rel;
    std::size_t place;  // in the listing
  };
  std::vector<ToRead> todo;
  for (const auto& rel : order) {
    const std::size_t place = last.at(rel);
    const walk::Note& w = *listed->notes[place].record;
    auto row = rows_.find(rel);
    if (row == rows_.end() || pending.count(rel) || row->second.modified_ms != w.modified_ms ||
        row->second.size != w.size)
      todo.push_back({&rel, place});
  }
  last_written_ = 0;
  const bool fresh = fresh_;
  exec(db, "BEGIN IMMEDIATE");
  try {
    // the rows the trigram index holds (the others are added by its filling)
    std::int64_t filled_upto = 0;
    {
      Statement mark(db, "SELECT value FROM state WHERE key = 'filled'");
      if (mark.step()) filled_upto = mark.integer(0);
    }
    Statement old_text(db, "SELECT title, name, body FROM texts WHERE id = ?");
    Statement unindex(db, "INSERT INTO fts(fts, rowid, title, name, body) VALUES ('delete', ?, ?, ?, ?)");
    Statement remove_text(db, "DELETE FROM texts WHERE id = ?");
    Statement remove_shown(db, "DELETE FROM shown WHERE id = ?");
    Statement remove_sketch(db, "DELETE FROM sketches WHERE id = ?");
    Statement add_sketch(db, "INSERT OR REPLACE INTO sketches(id, sketch) VALUES (?, ?)");
    Statement add_text(db, "INSERT INTO texts(title, name, body) VALUES (?, ?, ?)");
    Statement add_shown(db, "INSERT INTO shown(id, name, body) VALUES (?, ?, ?)");
    Statement index_text(db, "INSERT INTO fts(rowid, title, name, body) VALUES (?, ?, ?, ?)");
    Statement put_doc(db, "INSERT OR REPLACE INTO docs(rel_path, id, modified_ms, size) VALUES (?, ?, ?, ?)");
    Statement remove_doc(db, "DELETE FROM docs WHERE rel_path = ?");
    // a row's text out of the full-text index (which needs the values it indexed), then out of the table
    auto drop = [&](std::int64_t id) {
      if (id <= filled_upto) {
        old_text.bind(1, id);
        if (old_text.step()) {
          unindex.bind(1, id).bind(2, old_text.text(0)).bind(3, old_text.text(1)).bind(4, old_text.text(2)).run();
        }
        old_text.reset();
      }
      remove_text.bind(1, id).run();
      remove_shown.bind(1, id).run();
      remove_sketch.bind(1, id).run();
      if (id >= 0 && static_cast<std::size_t>(id) < sketches_.size()) sketches_[id] = Sketch{};
    };
    auto write = [&](const ToRead& at, Prepared& note) {
      const std::string& rel = *at.rel;
      const walk::Note& w = *listed->notes[at.place].record;
      auto row = rows_.find(rel);
      if (row != rows_.end()) drop(row->second.id);
      add_text.bind(1, note.title).bind(2, note.name).bind(3, note.body).run();
      const std::int64_t id = sqlite3_last_insert_rowid(db);
      add_shown.bind(1, id).bind(2, note_stem(rel)).bind(3, note.shown).run();
      add_sketch.bind(1, id).bind_blob(2, sketch_bytes(note.sketch)).run();
      if (static_cast<std::size_t>(id) >= sketches_.size()) sketches_.resize(id + 1);
      sketches_[id] = note.sketch;
      if (id <= filled_upto) index_text.bind(1, id).bind(2, note.title).bind(3, note.name).bind(4, note.body).run();
      put_doc.bind(1, rel)
          .bind(2, id)
          .bind(3, static_cast<std::int64_t>(w.modified_ms))
          .bind(4, static_cast<std::int64_t>(w.size))
          .run();
      rows_[rel] = Row{id, w.modified_ms, w.size};
      ++last_written_;
    };
    // The notes read, parsed, lower-cased and sketched in batches on several threads, each batch
    // while the one before is written.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
    auto prepare = [&](std::size_t from, std::vector<Prepared>& out) {
      const std::size_t to = std::min(todo.size(), from + kReadBatch);
      out.clear();
      out.resize(to - from);
      const auto parts = static_cast<unsigned>(std::min<std::size_t>(threads, to - from));
      in_parts(parts, [&](unsigned part) {
        std::string text;
        for (std::size_t i = from + part; i < to; i += parts) {
          texts.read(listed->notes[todo[i].place], text);
          const std::string_view name = note_stem(*todo[i].rel);
          TitleAndBody note = title_and_body(text, name);
          Prepared& p = out[i - from];
          p.title = lower_case(note.title);
          p.name = lower_case(name);
          p.body = lower_case(note.body);
          p.shown = std::move(note.body);
          p.sketch = make_sketch(p.title, p.name, p.body);
          if (text.capacity() > (1u << 20)) std::string().swap(text);
        }
      });
    };
    std::vector<Prepared> ready, next;
    if (!todo.empty()) prepare(0, ready);
    for (std::size_t from = 0; from < todo.size(); from += kReadBatch) {
      if (stop_) throw Stopped();
      std::future<void> ahead;
      if (from + kReadBatch < todo.size())
        ahead = std::async(std::launch::async, [&, at = from + kReadBatch] { prepare(at, next); });
      try {
        for (std::size_t i = 0; i < ready.size(); ++i) write(todo[from + i], ready[i]);
      } catch (...) {
        if (ahead.valid()) ahead.wait();
        throw;
      }
      if (ahead.valid()) ahead.get();
      std::swap(ready, next);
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
    // a file made anew is whole from here
    if (fresh) exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    exec(db, "COMMIT");
  } catch (...) {
    if (!fresh) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // what the database holds is read again at the next sync (a file being made, made anew)
    db_.reset();
    if (fresh) remove_index_files(path_);
    throw;
  }
  if (fresh) {
    fresh_ = false;
    Statement wal(db, "PRAGMA journal_mode=WAL");
    const bool journaled = wal.step() && wal.text(0) == "wal";
    wal.reset();
    exec(db, "PRAGMA synchronous=NORMAL;");
    // still unjournaled (another connection held it): opened again as written, journaled
    if (!journaled) db_.reset();
  }
  order_.clear();
  order_.reserve(order.size());
  ids_.assign(order.size(), 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto row = rows_.find(order[i]);
    order_[row->second.id] = Place{i, &row->first};
    ids_[i] = row->second.id;
  }
  synced_ = listed;
  start_filling();
}

sqlite3* TextIndex::reader(unsigned i) {
  while (db_->readers.size() <= i) {
    sqlite3* r = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &r, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(r);
      throw SqliteError("search index: cannot open " + path_.string());
    }
    sqlite3_busy_timeout(r, 5000);
    exec(r, "PRAGMA cache_size=-8192;");
    db_->readers.push_back(r);
  }
  return db_->readers[i];
}

namespace {

// The score of one note by its lower-cased title, name and body.
std::int64_t score_of(std::string_view title, std::string_view name, std::string_view body,
                      const std::vector<std::string>& wanted) {
  std::int64_t score = 0;
  for (const auto& term : wanted) {
    if (title.find(term) != std::string_view::npos) score += 10;
    if (name.find(term) != std::string_view::npos) score += 5;
    score += term.size() == 1 ? std::count(body.begin(), body.end(), term[0]) : occurrences(body, term);
  }
  return score;
}

unsigned parts_for(std::int64_t rows) {
  if (rows <= 0) return 0;
  return static_cast<unsigned>(std::clamp<std::int64_t>(
      rows / kRowsPerPart, 1, std::min<unsigned>(kMostParts, std::max(1u, std::thread::hardware_concurrency()))));
}

}  // namespace

// Every note counted, read in parts of about equal size, each on a thread of its own through a
// connection of its own (the database's committed state: syncs wait for this lock); a note the
// index does not find scores 0.
void TextIndex::count_all(const std::vector<std::string>& wanted, const std::string& match, bool narrowed) {
  std::fill(bounds_.begin(), bounds_.end(), 0);
  last_counted_ = ids_.size();
  std::int64_t low = 0, high = -1;
  {
    Statement range(db_->handle, "SELECT min(id), max(id) FROM texts");
    if (range.step()) {
      low = range.integer(0);
      high = range.integer(1);
    }
  }
  const std::int64_t span = high - low + 1;
  const unsigned parts = parts_for(span);
  for (unsigned i = 0; i < parts; ++i) reader(i);
  const std::string sql = std::string("SELECT rowid, title, name, body FROM ") +
                          (narrowed ? "fts WHERE fts MATCH ?1 AND rowid BETWEEN ?2 AND ?3"
                                    : "texts WHERE id BETWEEN ?2 AND ?3");
  in_parts(parts, [&](unsigned part) {
    Statement rows(db_->readers[part], sql.c_str());
    if (narrowed) rows.bind(1, match);
    rows.bind(2, low + span * part / parts).bind(3, low + span * (part + 1) / parts - 1);
    while (rows.step()) {
      const auto place = order_.find(rows.integer(0));
      if (place == order_.end()) continue;
      bounds_[place->second.place] = score_of(rows.text(1), rows.text(2), rows.text(3), wanted);
    }
  });
}

// The notes at `places` counted exactly (in row order, in parts on threads of their own).
void TextIndex::count_places(std::vector<std::uint32_t>& places, const std::vector<std::string>& wanted) {
  last_counted_ += places.size();
  std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) { return ids_[a] < ids_[b]; });
  const unsigned parts = parts_for(static_cast<std::int64_t>(places.size()));
  for (unsigned i = 0; i < parts; ++i) reader(i);
  in_parts(parts, [&](unsigned part) {
    Statement row(db_->readers[part], "SELECT title, name, body FROM texts WHERE id = ?");
    const std::size_t from = places.size() * part / parts, to = places.size() * (part + 1) / parts;
    for (std::size_t i = from; i < to; ++i) {
      row.bind(1, ids_[places[i]]);
      bounds_[places[i]] = row.step() ? score_of(row.text(0), row.text(1), row.text(2), wanted) : 0;
      row.reset();
    }
  });
}

// Whether the notes holding any of `terms` (each of three characters or more) are likely a small
// part of `n`: each term is in at most as many notes as the rarest of its trigrams.
bool TextIndex::few_notes_hold(const std::vector<std::string>& terms, std::size_t n) {
  if (!db_->vocabulary) {
    exec(db_->handle, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fts_terms USING fts5vocab(main, 'fts', 'row')");
    db_->vocabulary = true;
  }
  Statement notes(db_->handle, "SELECT doc FROM temp.fts_terms WHERE term = ?");
  std::int64_t most = 0;
  for (const auto& term : terms) {
    const icu::UnicodeString t = utf16(term);
    std::int64_t rarest = static_cast<std::int64_t>(n);
    for (int32_t at = 0, next = 0; at < t.length(); at = next) {
      next = t.moveIndex32(at, 1);
      const int32_t end = t.moveIndex32(at, 3);
      if (t.countChar32(at, end - at) < 3) break;
      notes.bind(1, utf8(icu::UnicodeString(t, at, end - at)));
      rarest = std::min(rarest, notes.step() ? notes.integer(0) : 0);
      notes.reset();
    }
    most += rarest;
  }
  return most * 4 < static_cast<std::int64_t>(n);
}

json TextIndex::search(const std::string& query, std::size_t limit) {
  last_search_ms_ = now_ms();
  const auto terms = query_terms(query);
  json out = json::array();
  if (terms.empty() || limit == 0) return out;
  std::lock_guard lock(mutex_);
  if (!db_) open();
  sqlite3* db = db_->handle;
  std::vector<std::string> wanted;
  for (const auto& t : terms) wanted.push_back(utf8(t));
  const std::size_t n = ids_.size();

  // Each note's score is bounded by its sketch, and by what the last query scored when each term
  // holds the last one's; the notes are counted best bound first, and no further once the hits
  // shown are sure.
  bool refined = bounds_.size() == n && bound_terms_.size() == wanted.size();
  for (std::size_t i = 0; refined && i < wanted.size(); ++i)
    refined = wanted[i].find(bound_terms_[i]) != std::string::npos;
  std::vector<TermShape> shapes;
  for (const auto& t : wanted) shapes.push_back(shape_of(t));
  if (!refined) bounds_.assign(n, kUnbounded);
  for (std::size_t p = 0; p < n; ++p) {
    const auto id = static_cast<std::size_t>(ids_[p]);
    if (id < sketches_.size()) bounds_[p] = std::min(bounds_[p], sketch_bound(sketches_[id], shapes));
  }
  std::vector<std::uint32_t> counted;
  bool bounded_enough = true;
  {
    last_counted_ = 0;
    auto better = [&](std::uint32_t a, std::uint32_t b) { return bounds_[a] != bounds_[b] ? bounds_[a] > bounds_[b] : a < b; };
    std::vector<std::uint32_t> bounded;
    for (std::uint32_t p = 0; p < n; ++p)
      if (bounds_[p] > 0) bounded.push_back(p);
    // first the notes of the best bounds, a few times as many as are shown
    const std::size_t first = std::min(bounded.size(), std::max<std::size_t>(limit * 4, 64));
    if (first < bounded.size()) std::nth_element(bounded.begin(), bounded.begin() + first, bounded.end(), better);
    counted.assign(bounded.begin(), bounded.begin() + first);
    count_places(counted, wanted);
    // the lowest score a hit shown can have, as far as these tell: the limit-th best counted
    std::vector<std::int64_t> best;
    for (auto p : counted)
      if (bounds_[p] > 0) best.push_back(bounds_[p]);
    std::int64_t least = 1;
    if (best.size() >= limit) {
      std::nth_element(best.begin(), best.begin() + (limit - 1), best.end(), std::greater<>());
      least = best[limit - 1];
    }
    // then every other note whose bound reaches it; a note below it cannot be shown
    std::vector<std::uint32_t> rest;
    for (std::size_t i = first; i < bounded.size(); ++i)
      if (bounds_[bounded[i]] >= least) rest.push_back(bounded[i]);
    if (rest.size() > n / 4) {
      bounded_enough = false;  // about as dear as counting them all, which reads in row order
    } else {
      count_places(rest, wanted);
      counted.insert(counted.end(), rest.begin(), rest.end());
    }
  }
  if (!bounded_enough) {
    // The index holds the texts in lower case, so a term of three characters or more is found by
    // its trigrams in every note whose lower-cased text holds it; a shorter term is looked for in
    // every note. The index only narrows: each candidate is counted exactly.
    // The index is read only when it holds every note (until its filling ends the texts are read
    // whole) and narrows to a fraction of the notes: finding most of them through it costs more
    // than reading them all in row order.
    const bool narrowed =
        filled_ && std::all_of(terms.begin(), terms.end(), [](const auto& t) { return t.countChar32() >= 3; }) &&
        few_notes_hold(wanted, n);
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
    }
    bounds_.assign(n, 0);
    count_all(wanted, match, narrowed);
    counted.clear();
    for (std::uint32_t p = 0; p < n; ++p)
      if (bounds_[p] > 0) counted.push_back(p);
  }
  bound_terms_ = wanted;

  // the hits: best score first, in listing order among equal scores
  std::vector<std::uint32_t> hits;
  for (auto p : counted)
    if (bounds_[p] > 0) hits.push_back(p);
  auto ranked = [&](std::uint32_t a, std::uint32_t b) { return bounds_[a] != bounds_[b] ? bounds_[a] > bounds_[b] : a < b; };
  const std::size_t shown = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + shown, hits.end(), ranked);
  hits.resize(shown);

  Statement one(db, "SELECT s.name, s.body, t.body FROM shown s JOIN texts t ON t.id = s.id WHERE s.id = ?");
  for (const auto p : hits) {
    const std::int64_t id = ids_[p];
    one.bind(1, id);
    if (!one.step()) {
      one.reset();
      continue;
    }
    const icu::UnicodeString text = utf16(one.text(1));
    // the snippet's place is counted in the lower-cased text's UTF-16 units, as the page counted it
    const icu::UnicodeString lower = utf16(one.text(2));
    out.push_back(json{{"relPath", *order_.at(id).rel},
                       {"name", std::string(one.text(0))},
                       {"score", bounds_[p]},
                       {"snippet", snippet(text, &lower, terms.front())}});
    one.reset();
  }
  return out;
}

}  // namespace orvane::workspace
