/*
 * Lists, finds and delivers the messages of Maildir folders, working from file names and never
 * reading a message's text. Listing and lookup share one loop over cur/ and new/, which cuts each
 * name down to its unique part and takes the id and time from that. Delivery goes the other way:
 * the drafts folder is found or made first, since the message is written into its tmp/ and then
 * linked into its cur/, under a name the same parsing reads back. The only state kept between
 * calls is the counter that keeps draft names apart.
 */
#include "mail/maildir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>


namespace orvane::mail {

namespace fs = std::filesystem;

std::string_view unique_name(std::string_view file_name) {
  // The result is a view into the caller's characters, so it must not outlive the string behind
  // `file_name`.
  const auto info = file_name.find(":2,");
  return info == std::string_view::npos ? file_name : file_name.substr(0, info);
}

std::int64_t message_id(std::string_view unique) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : unique) {
    h ^= c;
    h *= 1099511628211ull;
  }
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 53) - 1;
  // The top 11 bits are XORed into the low ones before the mask, so they still count towards the
  // id. A result of 0 becomes 1.
  const std::uint64_t folded = (h ^ (h >> 53)) & kMask;
  return static_cast<std::int64_t>(folded == 0 ? 1 : folded);
}

std::int64_t delivery_time_us(std::string_view unique) {
  std::size_t i = 0;
  // At most 12 digits are read, so seconds * 1000000 stays below 10^18 and fits in 64 bits.
  std::int64_t seconds = 0;
  while (i < unique.size() && i < 12 && unique[i] >= '0' && unique[i] <= '9') seconds = seconds * 10 + (unique[i++] - '0');
  if (i == 0) return 0;
  std::int64_t usec = 0;
  // "M<usec>" among the parts of the second field ("M123456P789Q1R...").
  if (i < unique.size() && unique[i] == '.') {
    std::size_t j = i + 1;
    // The search ends at the next dot, so an "M" in the host name is not taken for microseconds.
    // "1700000000.42_1.host" has no "M" in its second field and keeps usec at 0.
    while (j < unique.size() && unique[j] != '.') {
      if (unique[j] == 'M') {
        std::size_t k = j + 1;
        int digits = 0;
        while (k < unique.size() && digits < 6 && unique[k] >= '0' && unique[k] <= '9') {
          usec = usec * 10 + (unique[k++] - '0');
          ++digits;
        }
        break;
      }
      ++j;
    }
  }
  return seconds * 1000000 + usec;
}

bool has_flag(std::string_view file_name, char flag) {
  const auto info = file_name.find(":2,");
  if (info == std::string_view::npos) return false;
  return file_name.substr(info + 3).find(flag) != std::string_view::npos;
}

bool is_maildir(const fs::path& dir) {
  std::error_code ec;
  // The error_code overloads make a missing or unreadable folder answer false instead of throwing.
  return fs::is_directory(dir / "cur", ec) && fs::is_directory(dir / "new", ec);
}

std::optional<fs::path> find_inbox(const fs::path& root) {
  if (is_maildir(root)) return root;
  for (const char* name : {"INBOX", "Inbox", "받은 편지함", "受信"}) {
    for (const std::string candidate : {std::string(name), "." + std::string(name)}) {
      if (is_maildir(root / candidate)) return root / candidate;
    }
  }
  return std::nullopt;
}

namespace {

// Calls `each(folder, name, in_cur)` for every message name of cur/ and new/.
template <class Each>
void for_each_name(const fs::path& dir, Each&& each) {
  for (const char* sub : {"cur", "new"}) {
    const bool in_cur = sub[0] == 'c';
    const fs::path folder = dir / sub;
    // The name given to `each` lies in readdir's own buffer and is good only until the next entry
    // is read, so callbacks copy what they keep.
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
      throw fs::filesystem_error("cannot read the mail folder", folder, std::error_code(errno, std::generic_category()));
    }
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      // Some file systems do not report a type, so DT_UNKNOWN is let through along with regular
      // files and symbolic links.
      if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
      each(folder, std::string_view(e->d_name), in_cur);
    }
    ::closedir(d);
  }
}

bool newer(const Entry& a, const Entry& b) {
  if (a.time_us != b.time_us) return a.time_us > b.time_us;
  return a.file_name > b.file_name;
}

}  // namespace

std::vector<Entry> newest_entries(const fs::path& dir, std::size_t limit) {
  // Names and times only (the names in one buffer), then the newest picked without sorting them all.
  struct Light {
    std::int64_t time_us;
    // An offset, not a pointer: `names` may move its buffer each time it grows.
    std::uint32_t offset;
    std::uint16_t length;
    bool in_cur;
  };
  std::string names;
  std::vector<Light> all;
  for_each_name(dir, [&](const fs::path&, std::string_view name, bool in_cur) {
    // A longer name would not fit in the 16-bit `length`, so it is left out.
    if (name.size() > UINT16_MAX) return;
    all.push_back({delivery_time_us(unique_name(name)), static_cast<std::uint32_t>(names.size()),
                   static_cast<std::uint16_t>(name.size()), in_cur});
    names.append(name);
  });
  const auto name_of = [&](const Light& l) { return std::string_view(names).substr(l.offset, l.length); };
  // The same order as newer(), but on the compact records. The two must agree on what "newest"
  // means.
  const auto later = [&](const Light& a, const Light& b) {
    return a.time_us != b.time_us ? a.time_us > b.time_us : name_of(a) > name_of(b);
  };
  // The iterator begin() + n must not pass the end, so a limit of 100 with 4 messages sorts and
  // returns 4.
  const std::size_t n = std::min(limit, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), later);
  std::vector<Entry> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name(name_of(all[i]));
    out.push_back({dir / (all[i].in_cur ? "cur" : "new") / name, name, all[i].time_us});
  }
  return out;
}

std::optional<Entry> find_entry(const fs::path& dir, std::int64_t id) {
  std::optional<Entry> found;
  for_each_name(dir, [&](const fs::path& folder, std::string_view name, bool) {
    const std::string_view unique = unique_name(name);
    // A hash cannot be turned back into a name, so every name is hashed until the loop ends; there
    // is no early exit, as the same message may show up twice.
    if (message_id(unique) != id) return;
    Entry e{folder / std::string(name), std::string(name), delivery_time_us(unique)};
    // The same message in new/ and cur/ (a rename caught half-way): the newer name wins.
    if (!found || newer(e, *found)) found = std::move(e);
  });
  return found;
}

namespace {

void make_dir(const fs::path& dir) {
  // A folder that already exists is fine, which lets make_maildir fill in only what a half-made
  // Maildir lacks. mkdir makes one level, so the parent must be there first.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::filesystem_error("cannot make the mail folder", dir, std::error_code(errno, std::generic_category()));
  }
}

void make_maildir(const fs::path& dir, bool plusplus) {
  make_dir(dir);
  for (const char* sub : {"cur", "new", "tmp"}) make_dir(dir / sub);
  if (plusplus) {
    const int fd = ::open((dir / "maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The marker is an empty file, and failing to create it does not stop the folder from being
    // used.
    if (fd >= 0) ::close(fd);
  }
}

std::string host_part() {
  // One byte less than the buffer is offered to gethostname, so the zeroed last byte always ends
  // the string.
  std::array<char, 256> buf{};
  if (::gethostname(buf.data(), buf.size() - 1) != 0) return "localhost";
  std::string out;
  for (const char* p = buf.data(); *p; ++p) {
    // A "/" would split the file name into a path, and a ":" could be mistaken for the start of
    // the flags. They become octal escapes, so "a:b" gives "a\072b".
    if (*p == '/') {
      out += "\\057";
    } else if (*p == ':') {
      out += "\\072";
    } else {
      out += *p;
    }
  }
  return out.empty() ? "localhost" : out;
}

}  // namespace

fs::path drafts_folder(const fs::path& root) {
  std::error_code ec;
  for (const char* name : {".Drafts", "Drafts"}) {
    if (fs::is_directory(root / name, ec)) {
      const bool plusplus = name[0] == '.';
      // An existing folder may lack new/ or tmp/; delivery needs tmp/, so the missing ones are
      // made before the path is returned.
      if (!is_maildir(root / name) || !fs::is_directory(root / name / "tmp", ec)) make_maildir(root / name, plusplus);
      return root / name;
    }
  }
  const bool plusplus = is_maildir(root);
  const fs::path dir = root / (plusplus ? ".Drafts" : "Drafts");
  make_maildir(dir, plusplus);
  return dir;
}

std::string deliver_draft(const fs::path& dir, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  // Time, process id and counter together keep names apart, even for two drafts in the same
  // microsecond. The microseconds are not padded: 42 is written "M42", which delivery_time_us
  // reads back as 42.
  const std::string unique = std::to_string(us / 1000000) + ".M" + std::to_string(us % 1000000) + "P" +
                             std::to_string(::getpid()) + "Q" + std::to_string(++counter) + "." + host_part();
  const fs::path tmp = dir / "tmp" / unique;
  const fs::path cur = dir / "cur" / (unique + ":2,D");
  // O_EXCL makes an existing file of this name an error instead of overwriting it.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), tmp.string());
  std::size_t done = 0;
  int failure = 0;
  // write may take only part of the bytes, so the loop goes on from `done`; an interrupted call is
  // simply repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The bytes are synced before the link, so a name in cur/ never stands for data that failed to
  // reach the disk. Only the first error is kept, and any error skips the link.
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  // link fails when the target exists, where a rename would replace it. The tmp/ name is then
  // removed whether or not the link worked.
  if (!failure && ::link(tmp.c_str(), cur.c_str()) != 0) failure = errno;
  ::unlink(tmp.c_str());
  if (failure) throw std::system_error(failure, std::generic_category(), cur.string());
  return unique;
}

}  // namespace orvane::mail
