/*
 * Draws random bytes and spells them as hex, writes a token to a file with raw POSIX calls, and
 * compares two tokens byte by byte. The public functions share no state, so the caller carries the
 * token and the path from one to the next. A system call that fails while generating or writing
 * ends in fail(), which throws with the system's error text.
 */
#include "bridge/token.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvane::bridge {

namespace {

// The error number is a parameter so that a caller can save errno before a cleanup call such as
// close() overwrites it.
[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// Climbs to the nearest ancestor that exists, then creates downwards: with only /run present,
// /run/a/b makes /run/a first. The recursion ends at a name without a slash or directly under the
// root.
void make_private_dir(const std::string& dir) {
  std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = dir.substr(0, slash);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0) make_private_dir(parent);
  }
  // EEXIST counts as success, and a folder that was already there keeps its mode.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create " + dir, errno);
}

}  // namespace

std::string generate_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop continues from
    // `got`.
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read random bytes", errno);
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

void write_token_file(const std::string& path, std::string_view token) {
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) make_private_dir(path.substr(0, slash));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot write the token file " + path, errno);
  // An existing file keeps its mode through O_CREAT: narrow it before the token goes in.
  if (::fchmod(fd, 0600) != 0) {
    int error = errno;
    ::close(fd);
    fail("cannot restrict the token file " + path, error);
  }
  std::string text = std::string(token) + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text; `done` marks where the next one resumes.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      fail("cannot write the token file " + path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail("cannot write the token file " + path, errno);
}

bool tokens_equal(std::string_view given, std::string_view expected) {
  // Every byte of the longer text is looked at, whatever matches first.
  std::size_t n = std::max(given.size(), expected.size());
  // Unequal lengths set a bit that the OR below can't clear, so "a" and "a" plus a NUL byte differ
  // although the padding matches.
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    diff |= static_cast<unsigned char>(a ^ b);
  }
  return diff == 0;
}

std::string default_token_path() {
  // Only an absolute path is accepted; an empty or relative value falls through to the next
  // choice.
  if (const char* run = ::getenv("XDG_RUNTIME_DIR"); run && *run == '/')
    return std::string(run) + "/orvane/bridge-token";
  if (const char* state = ::getenv("XDG_STATE_HOME"); state && *state == '/')
    return std::string(state) + "/orvane/bridge-token";
  const char* home = ::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/orvane/bridge-token";
}

}  // namespace orvane::bridge
