#include "workspace/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "workspace/atomic_write.hpp"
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

unsigned walk_threads() {
  static const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return n;
}

std::string join_rel(const std::string& prefix, std::string_view name) {
  std::string lossy = utf8_lossy(name);
  if (prefix.empty()) return lossy;
  std::string out;
  out.reserve(prefix.size() + 1 + lossy.size());
  out.append(prefix).append(1, '/').append(lossy);
  return out;
}

bool is_regular_type(unsigned char type) { return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN; }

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

enum class Want { Notes, Scan, Files, Folders };

// One folder of the walk: its own records in listing order, and its subfolders with the number
// of its records that come before each.
struct Node {
  std::string rel;
  bool kept = true;
  std::vector<NoteRecord> notes;
  std::vector<FileRecord> files;
  std::vector<std::pair<std::size_t, std::unique_ptr<Node>>> children;
};

struct Task {
  Node* node;
  std::string path;
  std::string rel;  // the path below the root, as the system spells it
  bool is_root;
};

struct Entry {
  std::uint32_t offset;  // of the NUL-terminated name in the folder's name buffer
  std::uint32_t length;
  unsigned char type;
};

// Walks one tree: folders are read by a few threads at once, each folder's records kept in its
// node, so the final order is the pre-order walk whatever order the threads ran in. Given a
// confined tree, the walk opens each folder from the root with no link on the way, and reaches
// a linked file only through the tree: a link that leads out of the root is left out.
class Walk {
 public:
  Walk(Want want, const InsideTree* inside) : want_(want), inside_(inside) {}

  Node& run(const std::string& root) {
    stack_.push_back(Task{&root_, root, std::string(), true});
    unsigned extra = walk_threads() - 1;
    std::vector<std::thread> threads;
    threads.reserve(extra);
    for (unsigned i = 0; i < extra; ++i) threads.emplace_back([this] { work(); });
    work();
    for (auto& t : threads) t.join();
    return root_;
  }

 private:
  void work() {
    std::vector<char> buffer(64 * 1024);
    std::vector<Task> found;
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return !stack_.empty() || active_ == 0; });
      if (stack_.empty()) break;  // nothing queued and nobody working: the walk is over
      Task task = std::move(stack_.back());
      stack_.pop_back();
      ++active_;
      lock.unlock();
      found.clear();
      visit(task, buffer, found);
      lock.lock();
      --active_;
      // Pushed in reverse so the first subfolder is taken next, keeping the walk local.
      for (auto it = found.rbegin(); it != found.rend(); ++it) stack_.push_back(std::move(*it));
      if (!found.empty() || (active_ == 0 && stack_.empty())) cv_.notify_all();
    }
  }

  void visit(Task& task, std::vector<char>& buffer, std::vector<Task>& found) {
    Node& node = *task.node;
    int fd = open_folder(task);
    if (fd < 0) {
      // An unreadable folder is still listed, unless the marker can be seen in it.
      if (!task.is_root && marker_beside(task)) node.kept = false;
      return;
    }
    std::string names;
    std::vector<Entry> entries;
    bool marked = false;
    for (;;) {
      ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the end, or an error: what was read stays
      for (ssize_t at = 0; at < n;) {
        auto* d = reinterpret_cast<dirent64*>(buffer.data() + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        std::size_t length = std::strlen(name);
        if (!task.is_root && std::string_view(name, length) == kCacheMarker) {
          struct stat st;
          marked = marked || d->d_type == DT_REG ||
                   ((d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) && stat_entry(fd, name, d->d_type, task, st) &&
                    S_ISREG(st.st_mode));
        }
        entries.push_back(
            Entry{static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(length), d->d_type});
        names.append(name, length + 1);
      }
    }
    if (marked) {
      node.kept = false;
      ::close(fd);
      return;
    }
    std::string scratch;
    for (const Entry& e : entries) {
      const char* name = names.data() + e.offset;
      std::string_view n(name, e.length);
      unsigned char type = e.type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
      }
      if (type == DT_DIR) {
        if (is_ignored_dir_name(n)) continue;
        auto child = std::make_unique<Node>();
        child->rel = join_rel(node.rel, n);
        std::size_t before = want_ == Want::Files ? node.files.size() : node.notes.size();
        found.push_back(Task{child.get(), join(task.path, n), join(task.rel, n), false});
        node.children.emplace_back(before, std::move(child));
        continue;
      }
      switch (want_) {
        case Want::Notes:
        case Want::Scan:
          note_entry(fd, name, n, type, task, scratch);
          break;
        case Want::Files:
          file_entry(fd, name, n, type, task);
          break;
        case Want::Folders:
          break;
      }
    }
    ::close(fd);
  }

  // The folder of `task`, opened to read its entries; -1 when it cannot be.
  int open_folder(const Task& task) const {
    if (!inside_) {
      int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (task.is_root ? 0 : O_NOFOLLOW);
      return ::open(task.path.c_str(), flags);
    }
    try {
      return inside_->open_without_links(task.rel, O_RDONLY | O_DIRECTORY).release();
    } catch (const std::exception&) {
      return -1;
    }
  }

  bool marker_beside(const Task& task) const {
    if (!inside_) return has_cache_marker(task.path);
    auto st = inside_->stat(join(task.rel, kCacheMarker));
    return st && S_ISREG(st->st_mode);
  }

  // The status of the entry `name` of the open folder `dir`, after following a link as far as
  // the walk may.
  bool stat_entry(int dir, const char* name, unsigned char type, const Task& task, struct stat& st) const {
    if (!inside_) return ::fstatat(dir, name, &st, 0) == 0;
    if (type != DT_LNK) {
      if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      if (!S_ISLNK(st.st_mode)) return true;
    }
    auto followed = inside_->stat(join(task.rel, name));
    if (followed) st = *followed;
    return followed.has_value();
  }

  // The entry opened for reading as `stat_entry` follows it; -1 when it cannot be.
  int open_entry(int dir, const char* name, unsigned char type, const Task& task, int flags) const {
    if (!inside_) return ::openat(dir, name, flags);
    if (type != DT_LNK) {
      int fd = ::openat(dir, name, flags | O_NOFOLLOW);
      if (fd >= 0 || errno != ELOOP) return fd;
    }
    try {
      return inside_->open(join(task.rel, name), flags).release();
    } catch (const std::exception&) {
      return -1;
    }
  }

  void note_entry(int dir, const char* name, std::string_view n, unsigned char type, const Task& task,
                  std::string& text) {
    Node& node = *task.node;
    // Everything the name alone decides comes before any look at the file.
    bool placeholder = false;
    std::string_view shown = n;
    if (n.front() == '.') {
      if (!n.ends_with(".icloud") || n.size() < 8) return;
      shown = n.substr(1, n.size() - 8);
      if (!shown.ends_with(".md")) return;
      placeholder = true;
    } else {
      auto ext = extension_of(n);
      if (!ext || *ext != "md") return;
    }
    if (!is_regular_type(type) || !utf8_valid(n)) return;

    struct stat st;
    bool have_text = false;
    if (want_ == Want::Scan && !placeholder) {
      int fd = open_entry(dir, name, type, task, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (fd >= 0) {
        bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular) have_text = read_fd(fd, static_cast<std::size_t>(st.st_size), text) && utf8_valid(text);
        ::close(fd);
        if (!regular) return;
      } else if (!stat_entry(dir, name, type, task, st) || !S_ISREG(st.st_mode)) {
        return;
      }
    } else if (!stat_entry(dir, name, type, task, st) || !S_ISREG(st.st_mode)) {
      return;
    }
    NoteRecord record;
    record.rel_path = join_rel(node.rel, shown);
    record.name = placeholder ? std::string(shown.substr(0, shown.size() - 3)) : std::string(stem_of(n));
    record.modified_ms = modified_ms(st);
    record.downloaded = !placeholder;
    if (have_text) record.text = std::move(text);
    node.notes.push_back(std::move(record));
  }

  void file_entry(int dir, const char* name, std::string_view n, unsigned char type, const Task& task) {
    Node& node = *task.node;
    std::string_view checked = utf8_valid(n) ? n : std::string_view();
    if (is_junk_file(checked) || is_write_temp_name(n)) return;
    if (checked.size() >= 7) {
      if (checked.ends_with(".icloud")) return;
      if (checked.front() == '.' && checked.ends_with(".orv.json")) return;
    }
    auto ext = extension_of(n);
    if ((ext && *ext == "md") || !is_regular_type(type)) return;
    struct stat st;
    if (!stat_entry(dir, name, type, task, st) || !S_ISREG(st.st_mode)) return;
    node.files.push_back(FileRecord{join_rel(node.rel, n), modified_ms(st), static_cast<std::uint64_t>(st.st_size)});
  }

  Want want_;
  const InsideTree* inside_;
  Node root_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Task> stack_;
  std::size_t active_ = 0;
};

// The records of the kept part of the tree in pre-order; the kept folders' paths into `folders`.
template <class Record>
void flatten(Node& node, std::vector<Record> Node::*records, std::vector<Record>& out,
             std::vector<std::string>* folders) {
  if (!node.kept) return;
  auto& own = node.*records;
  std::size_t next = 0;
  for (auto& [before, child] : node.children) {
    for (; next < before; ++next) out.push_back(std::move(own[next]));
    if (!child->kept) continue;
    if (folders) folders->push_back(std::move(child->rel));
    flatten(*child, records, out, folders);
    child.reset();
  }
  for (; next < own.size(); ++next) out.push_back(std::move(own[next]));
  own.clear();
}

template <class Record>
void newest_first(std::vector<Record>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.modified_ms > b.modified_ms; });
}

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

namespace {

std::unique_ptr<InsideTree> inside_tree(const std::string& root, Links links) {
  return links == Links::StayInside ? std::make_unique<InsideTree>(root) : nullptr;
}

}  // namespace

std::vector<NoteRecord> list_notes(const std::string& root, bool with_text, Links links) {
  check_workspace_root(root);
  auto inside = inside_tree(root, links);
  Walk walk(with_text ? Want::Scan : Want::Notes, inside.get());
  std::vector<NoteRecord> out;
  flatten(walk.run(root), &Node::notes, out, nullptr);
  newest_first(out);
  return out;
}

std::vector<FileRecord> list_files(const std::string& root, Links links) {
  check_workspace_root(root);
  auto inside = inside_tree(root, links);
  Walk walk(Want::Files, inside.get());
  std::vector<FileRecord> out;
  flatten(walk.run(root), &Node::files, out, nullptr);
  newest_first(out);
  return out;
}

std::vector<std::string> list_folders(const std::string& root, Links links) {
  check_workspace_root(root);
  auto inside = inside_tree(root, links);
  Walk walk(Want::Folders, inside.get());
  std::vector<NoteRecord> none;
  std::vector<std::string> folders;
  flatten(walk.run(root), &Node::notes, none, &folders);
  return folders;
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
