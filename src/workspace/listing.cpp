#include "workspace/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "workspace/atomic_write.hpp"
#include "workspace/json_text.hpp"
#include "workspace/naming.hpp"
#include "workspace/paths.hpp"
#include "workspace/tree.hpp"

namespace orvane::workspace {

namespace {

constexpr std::array<std::string_view, 30> kIgnoredDotNames = {
    ".git",        ".hg",           ".svn",        ".obsidian",     ".orvane",     ".claude",     ".codex", ".files",
    ".next",       ".turbo",        ".cache",      ".parcel-cache", ".nuxt",       ".svelte-kit", ".astro", ".angular",
    ".docusaurus", ".vercel",       ".netlify",    ".expo",         ".gradle",     ".dart_tool",  ".venv",  ".tox",
    ".mypy_cache", ".pytest_cache", ".ruff_cache", ".terraform",    ".serverless", ".yarn"};

constexpr std::string_view kCacheMarker = "CACHEDIR.TAG";

unsigned walk_threads() { return walk::threads(); }

// Reads the rest of an open file; false on a read failure.
bool read_fd(int fd, std::size_t size_hint, std::string& out) {
  out.clear();
  out.resize(size_hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2 + 4096);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return true;
}

// The file name of a note on disk: the last component of its relative path.
std::string_view disk_name(const walk::Note& note) {
  const char* begin = note.rel_path.data();
  const char* p = begin + note.rel_path.size();
  while (p > begin && p[-1] != '/') --p;
  return std::string_view(p, static_cast<std::size_t>(begin + note.rel_path.size() - p));
}

// Where the notes' texts are read from: the root as given, and for a confined tree the tree.
struct TextSource {
  std::string root;
  std::unique_ptr<InsideTree> inside;

  TextSource(std::string r, Links links) : root(std::move(r)) {
    if (links == Links::StayInside) inside = std::make_unique<InsideTree>(root);
  }

  // The note's whole text into `text`; false (and `text` empty) when it cannot be read as UTF-8.
  bool read(const walk::Contents& folder, const walk::Note& note, std::string& text) const {
    text.clear();
    if (!note.downloaded) return false;
    std::string sys = folder.sys.empty() ? std::string(disk_name(note)) : join(folder.sys, disk_name(note));
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    if (!inside) {
      fd = ::open(join(root, sys).c_str(), flags);
    } else {
      try {
        fd = note.link ? inside->open(sys, flags).release() : inside->open_without_links(sys, flags).release();
      } catch (const std::exception&) {
        fd = -1;
      }
    }
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_fd(fd, static_cast<std::size_t>(st.st_size), text) &&
              utf8_valid(text);
    ::close(fd);
    if (!ok) text.clear();
    return ok;
  }
};

std::string_view note_name(const walk::Note& note) {
  std::string_view shown = disk_name(note);
  return shown.substr(0, shown.size() - 3);  // without ".md"
}

// One entry of the notes' answer, as notes_json writes it.
void append_note(std::string& out, const walk::Note& note, const std::string* text) {
  out.append("{\"downloaded\":");
  json_text::append_bool(out, note.downloaded);
  out.append(",\"modifiedMs\":");
  json_text::append_number(out, note.modified_ms);
  out.append(",\"name\":");
  json_text::append_string(out, note_name(note));
  out.append(",\"relPath\":");
  json_text::append_string(out, note.rel_path);
  if (text) {
    out.append(",\"text\":");
    json_text::append_string(out, *text, true);
  }
  out.push_back('}');
}

void append_file(std::string& out, const walk::File& file) {
  out.append("{\"downloaded\":true,\"modifiedMs\":");
  json_text::append_number(out, file.modified_ms);
  out.append(",\"relPath\":");
  json_text::append_string(out, file.rel_path);
  out.append(",\"size\":");
  json_text::append_number(out, file.size);
  out.push_back('}');
}

// The pieces a stream hands out at a time, in bytes (a piece ends after the entry that passes it).
constexpr std::size_t kPiece = 256 * 1024;

class ListStream final : public AnswerStream {
 public:
  ListStream(std::shared_ptr<const Listed> listed, ListKind kind) : listed_(std::move(listed)), kind_(kind) {}

  // The records are in answer order (newest first), scattered over the folders' contents: the
  // ones a few entries ahead, and then their paths, are fetched into the cache while the current
  // one is written.
  template <class Record>
  static void prefetch(const std::vector<Listed::Ref<Record>>& refs, std::size_t i) {
    if (i + 16 < refs.size()) __builtin_prefetch(refs[i + 16].record);
    if (i + 8 < refs.size()) __builtin_prefetch(refs[i + 8].record->rel_path.data());
  }

  bool next(std::string& out) override {
    if (done_) return false;
    const std::size_t count = kind_ == ListKind::Notes   ? listed_->notes.size()
                              : kind_ == ListKind::Files ? listed_->files.size()
                                                         : listed_->folders.size();
    const std::size_t start = out.size();
    if (next_ == 0) out.push_back('[');
    while (next_ < count && out.size() - start < kPiece) {
      if (next_ > 0) out.push_back(',');
      switch (kind_) {
        case ListKind::Notes:
          prefetch(listed_->notes, next_);
          append_note(out, *listed_->notes[next_].record, nullptr);
          break;
        case ListKind::Files:
          prefetch(listed_->files, next_);
          append_file(out, *listed_->files[next_].record);
          break;
        case ListKind::Folders:
          json_text::append_string(out, *listed_->folders[next_]);
          break;
      }
      ++next_;
    }
    if (next_ == count) {
      out.push_back(']');
      done_ = true;
    }
    return true;
  }

 private:
  std::shared_ptr<const Listed> listed_;
  ListKind kind_;
  std::size_t next_ = 0;
  bool done_ = false;
};

// The scan's answer: the notes are read and written out a little ahead of the reader, by several
// threads, in runs of consecutive notes, in answer order. A thread takes the next run only while
// the text taken but not yet handed out stays within the budget (or none is), so memory stays
// within the budget plus a few times the largest note. With a name test, only the notes whose
// text passes it are written out.
class ScanStream final : public AnswerStream {
 public:
  ScanStream(std::shared_ptr<const Listed> listed, std::string root, Links links, std::shared_ptr<const NameTest> test)
      : listed_(std::move(listed)), source_(std::move(root), links), test_(std::move(test)) {}

  ~ScanStream() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (auto& t : threads_) t.join();
  }

  bool next(std::string& out) override {
    if (done_) return false;
    const std::size_t count = listed_->notes.size();
    const std::size_t start = out.size();
    if (handed_ == 0) {
      out.push_back('[');
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(walk_threads(), count));
      for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    std::string run;
    const auto began = std::chrono::steady_clock::now();
    while (handed_ < count && out.size() - start < kPiece) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !window_.empty() && window_.front().ready; });
        Run& front = window_.front();
        run.swap(front.text);
        handed_ = front.last;
        taken_bytes_ -= front.cost;
        window_.pop_front();
      }
      room_.notify_one();
      if (run.empty()) continue;
      if (written_) out.push_back(',');
      written_ = true;
      out.append(run);
      run.clear();
      // the few notes that pass a name test go out as found, not a piece's worth at a time
      if (test_ && (!next_ready() || std::chrono::steady_clock::now() - began > kFound)) break;
    }
    if (handed_ == count) {
      out.push_back(']');
      done_ = true;
    }
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kFound{5};  // found notes are held no longer than this
  static constexpr std::size_t kBudget = 8u << 20;
  static constexpr std::size_t kRunBytes = 256u << 10;
  static constexpr std::size_t kRunNotes = 64;
  static constexpr std::size_t kMaxAhead = 256;

  // Consecutive notes [first, last) of the answer, their entries joined by ','.
  struct Run {
    std::size_t last = 0;
    std::size_t cost = 0;
    std::string text;
    bool ready = false;
  };

  bool next_ready() {
    std::lock_guard lock(mutex_);
    return !window_.empty() && window_.front().ready;
  }

  std::size_t cost(std::size_t i) const {
    const walk::Note& n = *listed_->notes[i].record;
    return (n.downloaded ? n.size : 0) + n.rel_path.size() + 64;
  }

  void work() {
    std::string text, entries;
    const std::size_t count = listed_->notes.size();
    for (;;) {
      std::size_t first, last;
      Run* run;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
          return stop_ || taken_ == count ||
                 (window_.size() < kMaxAhead && (taken_bytes_ == 0 || taken_bytes_ + cost(taken_) <= kBudget));
        });
        if (stop_ || taken_ == count) return;
        first = last = taken_;
        std::size_t bytes = 0;
        do {
          bytes += cost(last++);
        } while (last < count && last - first < kRunNotes && bytes + cost(last) <= kRunBytes &&
                 taken_bytes_ + bytes + cost(last) <= kBudget);
        taken_ = last;
        taken_bytes_ += bytes;
        run = &window_.emplace_back();  // a deque keeps its elements in place as it grows
        run->last = last;
        run->cost = bytes;
      }
      entries.clear();
      for (std::size_t i = first; i < last; ++i) {
        const auto& ref = listed_->notes[i];
        source_.read(*ref.folder, *ref.record, text);
        if (test_ && !(*test_)(text)) continue;
        if (!entries.empty()) entries.push_back(',');
        append_note(entries, *ref.record, &text);
      }
      if (text.capacity() > (1u << 20)) std::string().swap(text);  // a large note's buffer goes with it
      bool front;
      {
        std::lock_guard lock(mutex_);
        run->text.swap(entries);
        run->ready = true;
        front = run == &window_.front();
      }
      if (front) ready_.notify_one();
      if (entries.capacity() > (4u << 20)) std::string().swap(entries);
    }
  }

  std::shared_ptr<const Listed> listed_;
  TextSource source_;
  std::shared_ptr<const NameTest> test_;  // null: every note
  std::mutex mutex_;
  std::condition_variable ready_;  // the reader waits for the next run
  std::condition_variable room_;   // the threads wait for room in the budget
  std::deque<Run> window_;         // the runs taken and not yet handed out, in answer order
  std::size_t handed_ = 0;         // notes handed out
  std::size_t taken_ = 0;          // notes taken by the threads
  std::size_t taken_bytes_ = 0;    // the cost of the notes taken but not handed out
  bool stop_ = false;
  bool done_ = false;
  bool written_ = false;  // an entry has been handed out
  std::vector<std::thread> threads_;
};

// Builds the JSON array of `records`, a few threads at once for long lists.
template <class Record, class Convert>
nlohmann::json json_array(std::vector<Record>& records, Convert convert) {
  nlohmann::json::array_t array(records.size());
  auto fill = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) array[i] = convert(std::move(records[i]));
  };
  constexpr std::size_t kChunk = 8192;
  std::size_t parts = std::min<std::size_t>(walk_threads(), (records.size() + kChunk - 1) / kChunk);
  if (parts <= 1) {
    fill(0, records.size());
  } else {
    std::vector<std::thread> threads;
    std::size_t step = (records.size() + parts - 1) / parts;
    for (std::size_t p = 1; p < parts; ++p) {
      threads.emplace_back(fill, p * step, std::min(records.size(), (p + 1) * step));
    }
    fill(0, step);
    for (auto& t : threads) t.join();
  }
  records.clear();
  return nlohmann::json(std::move(array));
}

// An object built in its keys' sorted order, so every insertion lands at the end.
class ObjectBuilder {
 public:
  ObjectBuilder() : value_(nlohmann::json::value_t::object), map_(value_.get_ref<nlohmann::json::object_t&>()) {}
  template <class V>
  ObjectBuilder& add(const char* key, V&& v) {
    map_.emplace_hint(map_.end(), key, std::forward<V>(v));
    return *this;
  }
  nlohmann::json take() { return std::move(value_); }

 private:
  nlohmann::json value_;
  nlohmann::json::object_t& map_;
};

}  // namespace

bool is_ignored_dir_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() != '.') return name == "node_modules";
  return std::find(kIgnoredDotNames.begin(), kIgnoredDotNames.end(), name) != kIgnoredDotNames.end();
}

bool is_junk_file(std::string_view name) {
  if (name == ".DS_Store" || name == "Thumbs.db" || name == "desktop.ini") return true;
  if (name.size() >= 2 && name.starts_with("~$")) return true;
  return name.size() >= 7 && name.starts_with(".~lock.") && name.ends_with("#");
}

bool has_cache_marker(const std::string& path) { return is_regular_file(join(path, kCacheMarker)); }

bool keep_walk_dir(const std::string& path, std::string_view name) {
  return !is_ignored_dir_name(name) && !has_cache_marker(path);
}

void check_workspace_root(const std::string& root) {
  check_no_nul(root);
  if (!is_directory(root)) throw std::runtime_error("workspace root is not a directory: " + root);
}

std::shared_ptr<const Listed> walk_listing(const std::string& root, ListKind kind, Links links) {
  check_workspace_root(root);
  auto inside = links == Links::StayInside ? std::make_unique<InsideTree>(root) : nullptr;
  const walk::Want want = kind == ListKind::Notes   ? walk::Want::Notes
                          : kind == ListKind::Files ? walk::Want::Files
                                                    : walk::Want::Folders;
  walk::Walker walker(root, want, inside.get());
  std::unique_ptr<walk::Folder> top = walker.read_all();
  auto listed = std::make_shared<Listed>();
  std::vector<const walk::Folder*> folders;
  folders.push_back(top.get());
  walk::in_walk_order(
      *top, [&](const walk::Folder& f) { folders.push_back(&f); },
      [&](const walk::Contents& c, const walk::Note& n) {
        listed->notes.push_back({&n, &c});
      },
      [&](const walk::Contents& c, const walk::File& f) {
        listed->files.push_back({&f, &c});
      });
  listed->keep.reserve(folders.size());
  for (const walk::Folder* f : folders) listed->keep.push_back(f->contents);
  if (kind == ListKind::Folders) {
    listed->folders.reserve(folders.size() - 1);
    for (std::size_t i = 1; i < folders.size(); ++i) listed->folders.push_back(&folders[i]->contents->rel);
  }
  auto newest = [](const auto& a, const auto& b) { return a.record->modified_ms > b.record->modified_ms; };
  std::stable_sort(listed->notes.begin(), listed->notes.end(), newest);
  std::stable_sort(listed->files.begin(), listed->files.end(), newest);
  return listed;
}

struct NoteTexts::Source : TextSource {
  using TextSource::TextSource;
};

NoteTexts::NoteTexts(std::string root, Links links) : source_(std::make_unique<Source>(std::move(root), links)) {}
NoteTexts::~NoteTexts() = default;

bool NoteTexts::read(const Listed::Ref<walk::Note>& note, std::string& text) const {
  return source_->read(*note.folder, *note.record, text);
}

std::vector<NoteRecord> note_records(const Listed& listed, bool with_text, const std::string& root, Links links) {
  std::unique_ptr<TextSource> source;
  if (with_text) source = std::make_unique<TextSource>(root, links);
  std::vector<NoteRecord> out;
  out.reserve(listed.notes.size());
  for (const auto& ref : listed.notes) {
    NoteRecord r;
    r.rel_path = ref.record->rel_path;
    r.name = std::string(note_name(*ref.record));
    r.modified_ms = ref.record->modified_ms;
    r.downloaded = ref.record->downloaded;
    if (source) source->read(*ref.folder, *ref.record, r.text);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<FileRecord> file_records(const Listed& listed) {
  std::vector<FileRecord> out;
  out.reserve(listed.files.size());
  for (const auto& ref : listed.files)
    out.push_back(FileRecord{ref.record->rel_path, ref.record->modified_ms, ref.record->size});
  return out;
}

std::vector<std::string> folder_records(const Listed& listed) {
  std::vector<std::string> out;
  out.reserve(listed.folders.size());
  for (const std::string* f : listed.folders) out.push_back(*f);
  return out;
}

std::vector<NoteRecord> list_notes(const std::string& root, bool with_text, Links links) {
  return note_records(*walk_listing(root, ListKind::Notes, links), with_text, root, links);
}

std::vector<FileRecord> list_files(const std::string& root, Links links) {
  return file_records(*walk_listing(root, ListKind::Files, links));
}

std::vector<std::string> list_folders(const std::string& root, Links links) {
  return folder_records(*walk_listing(root, ListKind::Folders, links));
}

std::unique_ptr<AnswerStream> list_stream(std::shared_ptr<const Listed> listed, ListKind kind) {
  return std::make_unique<ListStream>(std::move(listed), kind);
}

std::unique_ptr<AnswerStream> scan_stream(std::shared_ptr<const Listed> listed, std::string root, Links links,
                                          std::shared_ptr<const NameTest> test) {
  return std::make_unique<ScanStream>(std::move(listed), std::move(root), links, std::move(test));
}

nlohmann::json notes_json(std::vector<NoteRecord> notes, bool with_text) {
  return json_array(notes, [with_text](NoteRecord&& n) {
    ObjectBuilder o;
    o.add("downloaded", n.downloaded).add("modifiedMs", n.modified_ms).add("name", std::move(n.name));
    o.add("relPath", std::move(n.rel_path));
    if (with_text) o.add("text", std::move(n.text));
    return o.take();
  });
}

nlohmann::json files_json(std::vector<FileRecord> files) {
  return json_array(files, [](FileRecord&& f) {
    ObjectBuilder o;
    o.add("downloaded", true)
        .add("modifiedMs", f.modified_ms)
        .add("relPath", std::move(f.rel_path))
        .add("size", f.size);
    return o.take();
  });
}

nlohmann::json folders_json(std::vector<std::string> folders) {
  nlohmann::json::array_t array;
  array.reserve(folders.size());
  for (auto& f : folders) array.emplace_back(std::move(f));
  return nlohmann::json(std::move(array));
}

}  // namespace orvane::workspace
