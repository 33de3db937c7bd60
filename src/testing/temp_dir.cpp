/*
 * Makes a uniquely named folder and removes it with its contents.
 */
#include "testing/temp_dir.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace orvane::testing_support {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable string.
  std::string pattern = "/tmp/orvane-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace orvane::testing_support
