// Repositories for the git tests: real git in temporary folders. Loading this file's object sets
// this process's environment so that neither the user's nor the system's git configuration
// reaches the tests, with fixed author and committer names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/process.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::git::testing {

// Runs git with `args` in `dir` ("git -C dir args…"); a test failure when it does not exit with
// code 0. Gives standard output.
std::string run_git(const std::string& dir, const std::vector<std::string>& args, std::string_view input = {});

// The JSON answer of a changing command.
inline nlohmann::json op_result(bool ok, std::string output) {
  return nlohmann::json{{"ok", ok}, {"output", std::move(output)}};
}

// A new repository with the branch main in a temporary folder of its own.
class Repo {
 public:
  Repo();
  const std::string& path() const { return path_; }
  // A folder beside the repository, inside the same temporary folder.
  std::string beside(std::string_view name) const { return dir_.path() + "/" + std::string(name); }

  std::string git(const std::vector<std::string>& args, std::string_view input = {}) const {
    return run_git(path_, args, input);
  }
  void write(const std::string& rel, std::string_view content) const;
  // Stages everything and commits it; gives the new commit's hash.
  std::string commit(const std::string& message) const;

 private:
  orvane::testing_support::TempDir dir_;
  std::string path_;
};

}  // namespace orvane::git::testing
