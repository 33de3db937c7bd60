#include "workspace/walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>

#include "workspace/atomic_write.hpp"
#include "workspace/listing.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace::walk {

namespace {

constexpr std::string_view kCacheMarker = "CACHEDIR.TAG";
// A folder with more entries to examine than this has them examined in batches of this size by
// every thread of the walk.
constexpr std::size_t kBatch = 2048;
constexpr std::size_t kBuffer = 256 * 1024;  // for the folder entries one call reads
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;

std::string join_rel(const std::string& prefix, std::string_view name) {
  std::string lossy = utf8_lossy(name);
  if (prefix.empty()) return lossy;
  std::string out;
  out.reserve(prefix.size() + 1 + lossy.size());
  out.append(prefix).append(1, '/').append(lossy);
  return out;
}

std::string join_sys(const std::string& prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out;
  out.reserve(prefix.size() + 1 + name.size());
  out.append(prefix).append(1, '/').append(name);
  return out;
}

bool maybe_regular(unsigned char type) { return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN; }

std::uint64_t ms_of(const statx_timestamp& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(t.tv_sec) * 1000u + t.tv_nsec / 1000000u;
}

// The little of an entry's status the listings use.
struct Status {
  bool regular = false;
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
};

Status from_stat(const struct stat& st) {
  return Status{S_ISREG(st.st_mode), modified_ms(st), static_cast<std::uint64_t>(st.st_size)};
}

struct Entry {
  std::uint32_t offset;  // of the NUL-terminated name in the folder's name buffer
  std::uint32_t length;
  unsigned char type;
};

enum class Kind : unsigned char { Note, Placeholder, File };

// An entry whose status decides whether it is listed.
struct Candidate {
  std::uint32_t entry;
  Kind kind;
};

}  // namespace

unsigned threads() {
  static const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return n;
}

// One folder being read: its entries, and the status of its candidates as the batches find them.
struct Job {
  Folder* folder = nullptr;
  std::string rel;
  std::string sys;
  std::string path;  // the absolute path, as the root was given
  Fd fd;
  std::string names;
  std::vector<Entry> entries;
  std::vector<Candidate> candidates;
  std::vector<Status> status;
  std::vector<std::string> shown;  // the relative path of each candidate listed, made by its batch
  // Subfolders in listing order, each with the candidates that come before it.
  std::vector<std::pair<std::unique_ptr<Folder>, std::uint32_t>> children;
  std::atomic<std::size_t> batches_left{0};
  bool volatile_ = false;
};

// A batch of a job's candidates, or (with no job) the read of a folder, which `rel` and `sys`
// name.
struct Task {
  std::shared_ptr<Job> job;
  Folder* folder = nullptr;
  std::string rel;
  std::string sys;
  std::size_t first = 0;
  std::size_t last = 0;
};

struct Walker::Impl {
  Impl(std::string root, Want want, const InsideTree* inside) : root(std::move(root)), want(want), inside(inside) {}

  const std::string root;
  const Want want;
  const InsideTree* inside;

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Task> stack;
  std::size_t active = 0;
  std::vector<Folder*> visited;   // the folders read, under `mutex`
  std::vector<std::thread> pool;  // started by the calling thread only
  bool spawned = false;
  std::vector<std::unique_ptr<Folder>>* dropped;  // under `mutex`

  bool wants_notes() const { return want == Want::Notes || want == Want::All; }
  bool wants_files() const { return want == Want::Files || want == Want::All; }

  void run(std::vector<Task> first) {
    stack = std::move(first);
    std::reverse(stack.begin(), stack.end());
    spawned = false;
    work(true);
    for (auto& t : pool) t.join();
    pool.clear();
  }

  // The other threads start once there is more than one task to share: a read of one small
  // folder stays on the calling thread.
  void spawn_if_needed() {
    if (spawned || stack.size() < 2) return;
    spawned = true;
    const unsigned extra = threads() - 1;
    pool.reserve(extra);
    for (unsigned i = 0; i < extra; ++i) pool.emplace_back([this] { work(false); });
  }

  void work(bool caller) {
    std::unique_ptr<char[]> storage(new char[kBuffer]);
    std::span<char> buffer(storage.get(), kBuffer);
    std::vector<Task> found;
    std::unique_lock lock(mutex);
    if (caller) spawn_if_needed();
    for (;;) {
      cv.wait(lock, [&] { return !stack.empty() || active == 0; });
      if (stack.empty()) break;  // nothing queued and nobody working: the walk is over
      Task task = std::move(stack.back());
      stack.pop_back();
      ++active;
      lock.unlock();
      found.clear();
      if (!task.job) {
        read_folder(task, buffer, found);
      } else {
        examine(*task.job, task.first, task.last);
        if (task.job->batches_left.fetch_sub(1) == 1) finish(*task.job);
      }
      lock.lock();
      --active;
      // Pushed in reverse so the first subfolder is taken next, keeping the walk local.
      for (auto it = found.rbegin(); it != found.rend(); ++it) stack.push_back(std::move(*it));
      if (caller) spawn_if_needed();
      if (!found.empty() || (active == 0 && stack.empty())) cv.notify_all();
    }
  }

  // The folder opened to read its entries; an invalid Fd when it cannot be.
  Fd open_folder(const Job& job, bool is_root) const {
    if (!inside) {
      int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_root ? 0 : O_NOFOLLOW);
      return Fd(::open(job.path.c_str(), flags));
    }
    try {
      return inside->open_without_links(job.sys, O_RDONLY | O_DIRECTORY);
    } catch (const std::exception&) {
      return Fd();
    }
  }

  bool marker_beside(const Job& job) const {
    if (!inside) return has_cache_marker(job.path);
    auto st = inside->stat(join_sys(job.sys, kCacheMarker));
    return st && S_ISREG(st->st_mode);
  }

  // The status of the entry `name` of the job's folder after following a link as far as the walk
  // may; none when it cannot be examined.
  bool status_of(const Job& job, const char* name, unsigned char type, Status& out) const {
    struct statx stx;
    if (!inside) {
      if (::statx(job.fd.get(), name, AT_STATX_SYNC_AS_STAT, kStatxMask, &stx) != 0) return false;
      out = Status{S_ISREG(stx.stx_mode), ms_of(stx.stx_mtime), stx.stx_size};
      return true;
    }
    if (type != DT_LNK) {
      if (::statx(job.fd.get(), name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kStatxMask, &stx) != 0) return false;
      if (!S_ISLNK(stx.stx_mode)) {
        out = Status{S_ISREG(stx.stx_mode), ms_of(stx.stx_mtime), stx.stx_size};
        return true;
      }
    }
    auto followed = inside->stat(join_sys(job.sys, name));
    if (!followed) return false;
    out = from_stat(*followed);
    return true;
  }

  // Reads one folder's entries, queues its new subfolders, and examines its candidates at once
  // or queues them in batches.
  void read_folder(Task& task, std::span<char> buffer, std::vector<Task>& found) {
    Folder* folder = task.folder;
    auto job = std::make_shared<Job>();
    job->folder = folder;
    const bool is_root = folder->parent == nullptr;
    job->rel = std::move(task.rel);
    job->sys = std::move(task.sys);
    job->path = is_root ? root : join(root, job->sys);
    // The subfolders it had, to be kept where they are still there.
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> before;
    for (auto& child : folder->children) {
      std::string name = child->name;
      before.emplace(std::move(name), std::move(child));
    }
    folder->children.clear();
    auto drop_rest = [&] {
      if (before.empty()) return;
      std::lock_guard lock(mutex);
      for (auto& [name, child] : before) dropped->push_back(std::move(child));
    };

    job->fd = open_folder(*job, is_root);
    if (job->fd.get() < 0) {
      // An unreadable folder is still listed, unless the marker can be seen in it.
      auto contents = std::make_shared<Contents>();
      contents->rel = job->rel;
      contents->sys = job->sys;
      contents->volatile_ = true;
      folder->contents = std::move(contents);
      drop_rest();
      settle(folder, !is_root && marker_beside(*job));
      return;
    }
    bool marked = false;
    if (struct stat dir; ::fstat(job->fd.get(), &dir) == 0 && dir.st_size > 64 * 1024) {
      // A large folder: room for its entries at once rather than by doubling.
      const auto bytes = static_cast<std::size_t>(dir.st_size);
      job->entries.reserve(bytes / 24);
      job->names.reserve(bytes / 2);
    }
    for (;;) {
      ssize_t n = ::getdents64(job->fd.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the end, or an error: what was read stays
      for (ssize_t at = 0; at < n;) {
        auto* d = reinterpret_cast<dirent64*>(buffer.data() + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        std::size_t length = std::strlen(name);
        if (!is_root && std::string_view(name, length) == kCacheMarker) {
          Status st;
          marked =
              marked || d->d_type == DT_REG ||
              ((d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) && status_of(*job, name, d->d_type, st) && st.regular);
        }
        job->entries.push_back(
            Entry{static_cast<std::uint32_t>(job->names.size()), static_cast<std::uint32_t>(length), d->d_type});
        job->names.append(name, length + 1);
      }
    }
    if (marked) {
      folder->contents = std::make_shared<Contents>();
      drop_rest();
      settle(folder, true);
      return;
    }

    job->candidates.reserve(job->entries.size());
    for (std::uint32_t i = 0; i < job->entries.size(); ++i) {
      Entry& e = job->entries[i];
      const char* name = job->names.data() + e.offset;
      std::string_view n(name, e.length);
      if (e.type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(job->fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        e.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
      }
      if (e.type == DT_LNK) job->volatile_ = true;
      if (e.type == DT_DIR) {
        if (is_ignored_dir_name(n)) continue;
        std::unique_ptr<Folder> child;
        bool read = true;
        if (auto it = before.find(n); it != before.end()) {
          child = std::move(it->second);
          before.erase(it);
          read = false;  // read by a task of its own when marked
        } else {
          child = std::make_unique<Folder>();
          child->name = std::string(n);
          child->parent = folder;
          child->depth = folder->depth + 1;
        }
        if (read) found.push_back(Task{nullptr, child.get(), join_rel(job->rel, n), join_sys(job->sys, n)});
        job->children.emplace_back(std::move(child), static_cast<std::uint32_t>(job->candidates.size()));
        continue;
      }
      if (!maybe_regular(e.type)) continue;
      if (wants_notes()) {
        if (n.front() == '.') {
          if (n.size() >= 8 && n.ends_with(".icloud") && n.substr(1, n.size() - 8).ends_with(".md") && utf8_valid(n))
            job->candidates.push_back(Candidate{i, Kind::Placeholder});
        } else if (auto ext = extension_of(n); ext && *ext == "md" && utf8_valid(n)) {
          job->candidates.push_back(Candidate{i, Kind::Note});
        }
      }
      if (wants_files()) {
        std::string_view checked = utf8_valid(n) ? n : std::string_view();
        if (is_junk_file(checked) || is_write_temp_name(n)) continue;
        if (checked.size() >= 7) {
          if (checked.ends_with(".icloud")) continue;
          if (checked.front() == '.' && checked.ends_with(".orv.json")) continue;
        }
        auto ext = extension_of(n);
        if (ext && *ext == "md") continue;
        job->candidates.push_back(Candidate{i, Kind::File});
      }
    }
    drop_rest();

    job->status.resize(job->candidates.size());
    job->shown.resize(job->candidates.size());
    const std::size_t count = job->candidates.size();
    if (count <= kBatch) {
      examine(*job, 0, count);
      finish(*job);
      return;
    }
    const std::size_t batches = (count + kBatch - 1) / kBatch;
    job->batches_left = batches;
    // The first batch here, the others for whichever threads are free.
    for (std::size_t b = 1; b < batches; ++b)
      found.push_back(Task{job, folder, {}, {}, b * kBatch, std::min(count, (b + 1) * kBatch)});
    examine(*job, 0, kBatch);
    if (job->batches_left.fetch_sub(1) == 1) finish(*job);
  }

  void examine(Job& job, std::size_t first, std::size_t last) const {
    for (std::size_t i = first; i < last; ++i) {
      const Candidate& c = job.candidates[i];
      const Entry& e = job.entries[c.entry];
      Status& st = job.status[i];
      if (!status_of(job, job.names.data() + e.offset, e.type, st)) st.regular = false;
      if (!st.regular) continue;
      std::string_view n(job.names.data() + e.offset, e.length);
      job.shown[i] = join_rel(job.rel, c.kind == Kind::Placeholder ? n.substr(1, n.size() - 8) : n);
    }
  }

  // Once every candidate of the job is examined: the folder's contents, and its subfolders put
  // in place.
  void finish(Job& job) {
    auto contents = std::make_shared<Contents>();
    contents->rel = job.rel;
    contents->sys = job.sys;
    contents->volatile_ = job.volatile_;
    std::size_t notes = 0, files = 0;
    for (std::size_t i = 0; i < job.candidates.size(); ++i) {
      if (!job.status[i].regular) continue;
      (job.candidates[i].kind == Kind::File ? files : notes)++;
    }
    contents->notes.reserve(notes);
    contents->files.reserve(files);
    Folder* folder = job.folder;
    folder->children.reserve(job.children.size());
    std::size_t next_child = 0;
    // The subfolders that come before candidate `upto`, put in place with the records so far.
    auto place_children = [&](std::size_t upto) {
      for (; next_child < job.children.size() && job.children[next_child].second <= upto; ++next_child) {
        auto& child = job.children[next_child].first;
        child->index = static_cast<std::uint32_t>(folder->children.size());
        child->notes_before = static_cast<std::uint32_t>(contents->notes.size());
        child->files_before = static_cast<std::uint32_t>(contents->files.size());
        folder->children.push_back(std::move(child));
      }
    };
    for (std::size_t i = 0; i < job.candidates.size(); ++i) {
      place_children(i);
      const Candidate& c = job.candidates[i];
      const Status& st = job.status[i];
      if (!st.regular) continue;
      if (c.kind == Kind::File) {
        contents->files.push_back(File{std::move(job.shown[i]), st.modified_ms, st.size});
      } else {
        const bool link = job.entries[c.entry].type == DT_LNK;
        contents->notes.push_back(
            Note{std::move(job.shown[i]), st.modified_ms, st.size, c.kind != Kind::Placeholder, link});
      }
    }
    place_children(job.candidates.size());
    folder->contents = std::move(contents);
    job.children.clear();
    job.fd = Fd();
    settle(folder, false);
  }

  void settle(Folder* folder, bool pruned) {
    folder->dirty = pruned;  // a pruned folder is taken out of its parent after the walk
    std::lock_guard lock(mutex);
    visited.push_back(folder);
  }

  // After the walk: the folders found to hold the cache marker leave their parents.
  void prune() {
    std::vector<Folder*> parents;
    for (Folder* f : visited) {
      if (f->dirty && f->parent) parents.push_back(f->parent);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (Folder* p : parents) {
      auto& children = p->children;
      std::vector<std::unique_ptr<Folder>> kept;
      kept.reserve(children.size());
      for (auto& c : children) {
        if (c->dirty) {
          dropped->push_back(std::move(c));
        } else {
          c->index = static_cast<std::uint32_t>(kept.size());
          kept.push_back(std::move(c));
        }
      }
      children = std::move(kept);
    }
  }
};

Walker::Walker(std::string root, Want want, const InsideTree* inside)
    : impl_(std::make_shared<Impl>(std::move(root), want, inside)) {}

std::unique_ptr<Folder> Walker::read_all() {
  auto top = std::make_unique<Folder>();
  std::vector<std::unique_ptr<Folder>> dropped;
  impl_->dropped = &dropped;
  impl_->visited.clear();
  std::vector<Task> first;
  Task whole;
  whole.folder = top.get();
  first.push_back(std::move(whole));
  impl_->run(std::move(first));
  impl_->prune();
  top->dirty = false;  // the root is always kept
  return top;
}

void Walker::reread(const std::vector<Folder*>& folders, std::vector<std::unique_ptr<Folder>>& dropped,
                    std::vector<Folder*>& read) {
  // Each folder is read by a task of its own: a folder read does not read again the subfolders
  // it keeps, so marked folders below it are not missed, and no folder is read twice.
  std::vector<Folder*> unique(folders);
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  std::vector<Task> first;
  first.reserve(unique.size());
  for (Folder* f : unique) first.push_back(Task{nullptr, f, f->contents->rel, f->contents->sys});
  impl_->dropped = &dropped;
  impl_->visited.clear();
  impl_->run(std::move(first));
  impl_->prune();
  for (Folder* f : impl_->visited) {
    if (!f->parent) f->dirty = false;
  }
  read = std::move(impl_->visited);
  impl_->visited.clear();
}

bool walks_before(const Folder* a, std::size_t a_index, const Folder* b, std::size_t b_index, bool notes) {
  if (a == b) return a_index < b_index;
  const Folder* x = a;
  const Folder* y = b;
  const Folder* x_child = nullptr;
  const Folder* y_child = nullptr;
  while (x->depth > y->depth) {
    x_child = x;
    x = x->parent;
  }
  while (y->depth > x->depth) {
    y_child = y;
    y = y->parent;
  }
  while (x != y) {
    x_child = x;
    x = x->parent;
    y_child = y;
    y = y->parent;
  }
  if (!x_child) return a_index < (notes ? y_child->notes_before : y_child->files_before);
  if (!y_child) return b_index >= (notes ? x_child->notes_before : x_child->files_before);
  return x_child->index < y_child->index;
}

}  // namespace orvane::workspace::walk
