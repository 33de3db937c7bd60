// A temporary folder for one test: made empty under /tmp when constructed, removed with all it
// holds when destroyed.
#pragma once

#include <string>

namespace orvane::testing_support {

class TempDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempDir();
  ~TempDir();  // never throws; what cannot be removed stays
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's absolute path, without a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orvane::testing_support
