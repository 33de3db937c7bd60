// The process table, read from /proc, and the processes of one session: its descendants and
// whatever still holds its terminal (a job started with setsid leaves the tree, not the terminal).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::terminal {

struct ProcessRow {
  std::uint32_t pid = 0;
  std::uint32_t ppid = 0;
  // The command words joined by single spaces, ASCII-lower-cased; "[name]" for a process
  // without arguments (a kernel thread, a zombie).
  std::string command;
  std::uint64_t started = 0;  // start time in clock ticks after boot: tells a reused pid apart
};

// Every process, in ascending pid order; rows that vanish while read are left out.
std::vector<ProcessRow> process_rows();

// The start time of one process, 0 when it is gone or unreadable.
std::uint64_t process_started(pid_t pid);

// Processes with a descriptor on the terminal `pts_path` ("/dev/pts/N") open, or with it as
// their controlling terminal (`tty_rdev`), the calling process excepted.
std::vector<pid_t> terminal_holders(std::string_view pts_path, dev_t tty_rdev);

// Breadth-first order of the processes below `pid` in the rows' parent links.
std::vector<std::uint32_t> descendants_of(const std::vector<ProcessRow>& rows, std::uint32_t pid);

}  // namespace orvane::terminal
