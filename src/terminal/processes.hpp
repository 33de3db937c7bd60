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

// A pseudo-terminal's slave: its path ("/dev/pts/N") and device number.
struct Terminal {
  std::string path;
  dev_t rdev = 0;
};
// For each terminal, the processes with a descriptor on it open or with it as their controlling
// terminal, the calling process excepted; one pass over the process table for all of them.
std::vector<std::vector<pid_t>> terminal_holders(const std::vector<Terminal>& terminals);

// Breadth-first order of the processes below `pid` in the rows' parent links.
std::vector<std::uint32_t> descendants_of(const std::vector<ProcessRow>& rows, std::uint32_t pid);

}  // namespace orvane::terminal
