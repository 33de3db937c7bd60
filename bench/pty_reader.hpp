// The plain pseudo-terminal reader the terminal benchmarks measure against.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "lib/pty.hpp"

extern char** environ;

namespace orvane_bench {

/** This process's environment, for a child started on a pseudo-terminal. */
inline std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

/** Reads `child`'s terminal in blocks of `block` bytes until it closes, waits for the child and
 *  answers the bytes read. */
inline std::size_t read_to_end(orvane::PtyChild& child, std::size_t block) {
  std::size_t total = 0;
  std::vector<char> buffer(block);
  while (true) {
    pollfd fd{child.master(), POLLIN, 0};
    ::poll(&fd, 1, -1);
    ssize_t n = ::read(child.master(), buffer.data(), buffer.size());
    if (n > 0) {
      total += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EAGAIN) {
      break;
    }
  }
  child.wait();
  return total;
}

}  // namespace orvane_bench
