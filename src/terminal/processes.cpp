/*
 * Walks the numeric entries of /proc and parses each process's stat, cmdline or fd entries. A
 * process can vanish between two reads, so an unreadable file becomes empty text, which parse_stat
 * reports as not ok instead of failing. Nothing is cached: every walk sees the table as it is
 * then, and two results may differ. The search for descendants reads nothing itself and works on
 * rows taken earlier.
 */
#include "terminal/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace orvane::terminal {

namespace {

// The whole of a small /proc file; empty when it cannot be read.
std::string read_small(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buffer[4096];
  // Reads until the end because /proc files report a size of 0. A read error ends the loop too and
  // keeps what came before it.
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

struct Stat {
  std::string comm;
  std::uint32_t ppid = 0;
  long long tty = 0;
  std::uint64_t started = 0;
  // Set only once field 22 has been reached; until then the other fields may be partly filled.
  bool ok = false;
};

// "pid (comm) state ppid pgrp session tty_nr ... starttime(22) ...": the name may hold spaces and
// parentheses, so the fields are counted from its last ')'.
Stat parse_stat(const std::string& text) {
  Stat s;
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return s;
  s.comm = text.substr(open + 1, close - open - 1);
  // For "42 (a) b) S 7 42 42 34816 ..." the name is "a) b" and counting resumes at S, which gives
  // ppid 7 and tty 34816.
  const char* p = text.c_str() + close + 1;
  // Fields after the name: state is field 3; ppid 4, tty_nr 7, starttime 22.
  for (int field = 3; field <= 22 && *p; ++field) {
    while (*p == ' ') ++p;
    char* end = nullptr;
    if (field == 4) s.ppid = static_cast<std::uint32_t>(std::strtoul(p, &end, 10));
    if (field == 7) s.tty = std::strtoll(p, &end, 10);
    if (field == 22) {
      s.started = std::strtoull(p, &end, 10);
      s.ok = true;
    }
    while (*p && *p != ' ') ++p;
  }
  return s;
}

// NUL counts as a space because cmdline ends each argument with one. A gap is written only before
// the next visible character, so runs shrink to one space and none is left at either end:
// "Claude\0--Resume\0" becomes "claude --resume".
std::string lower_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (char c : text) {
    if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

template <class F>
void each_pid(F&& f) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    // The whole name must be a number: "42" passes, "self" and "42x" do not.
    if (!*e->d_name || *end || pid == 0) continue;
    f(static_cast<pid_t>(pid));
  }
  ::closedir(dir);
}

}  // namespace

std::vector<ProcessRow> process_rows() {
  std::vector<ProcessRow> rows;
  char path[64];
  each_pid([&](pid_t pid) {
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    Stat st = parse_stat(read_small(path));
    if (!st.ok) return;
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
    // A process that ends between the two reads has an empty cmdline and so gets its bracketed
    // name, as a zombie does.
    ProcessRow row{static_cast<std::uint32_t>(pid), st.ppid, lower_words(read_small(path)), st.started};
    if (row.command.empty()) row.command = "[" + lower_words(st.comm) + "]";
    rows.push_back(std::move(row));
  });
  // Directory order is not guaranteed to be numeric, and the header promises ascending pids.
  std::sort(rows.begin(), rows.end(), [](const ProcessRow& a, const ProcessRow& b) { return a.pid < b.pid; });
  return rows;
}

std::uint64_t process_started(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  Stat st = parse_stat(read_small(path));
  return st.ok ? st.started : 0;
}

// holders[i] belongs to terminals[i]. Both tests set flags first and pids are added afterwards, so
// a process that passes both, or has several descriptors on one terminal, is listed once for it.
std::vector<std::vector<pid_t>> terminal_holders(const std::vector<Terminal>& terminals) {
  std::vector<std::vector<pid_t>> holders(terminals.size());
  if (terminals.empty()) return holders;
  const pid_t self = ::getpid();
  char path[64];
  char link[256];
  each_pid([&](pid_t pid) {
    if (pid == self) return;
    std::vector<bool> holds(terminals.size(), false);
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    Stat st = parse_stat(read_small(path));
    // An rdev of 0 is left out because processes without a controlling terminal report tty 0 and
    // would all match.
    for (std::size_t i = 0; i < terminals.size(); ++i)
      holds[i] = st.ok && terminals[i].rdev != 0 && static_cast<dev_t>(st.tty) == terminals[i].rdev;
    std::snprintf(path, sizeof path, "/proc/%d/fd", pid);
    if (DIR* fds = ::opendir(path)) {  // only the user's own processes can be read (or signalled)
      const int base = ::dirfd(fds);
      while (dirent* e = ::readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        ssize_t n = ::readlinkat(base, e->d_name, link, sizeof link);
        if (n <= 0) continue;
        // readlink adds no terminating NUL, so the length comes from its result.
        const std::string_view target(link, static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < terminals.size(); ++i)
          if (target == terminals[i].path) holds[i] = true;
      }
      ::closedir(fds);
    }
    for (std::size_t i = 0; i < terminals.size(); ++i)
      if (holds[i]) holders[i].push_back(pid);
  });
  return holders;
}

// `pid` itself is not in the result, and a parent comes before its children: with 11 and 12 below
// 10 and 13 below 11, the answer for 10 is 11, 12, 13. `seen` stops a cycle of parent links from
// looping.
std::vector<std::uint32_t> descendants_of(const std::vector<ProcessRow>& rows, std::uint32_t pid) {
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children;
  for (const auto& r : rows) children[r.ppid].push_back(r.pid);
  std::vector<std::uint32_t> out;
  std::unordered_set<std::uint32_t> seen{pid};
  std::vector<std::uint32_t> queue{pid};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    auto it = children.find(queue[i]);
    if (it == children.end()) continue;
    for (std::uint32_t c : it->second) {
      if (!seen.insert(c).second) continue;
      queue.push_back(c);
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace orvane::terminal
