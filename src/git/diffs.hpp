// Texts made from the repository's changes: the diff of one path for the diff views
// (`git_diff_file`), and what a commit message or a pull-request description is to describe
// (`git_commit_context`, `git_pr_context`), capped for an AI prompt. None changes the repository.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::git {

struct GitDiff {
  std::string path;
  std::string diff;  // whole and untrimmed; empty for a binary difference
  bool binary = false;
};

struct GitCommitContext {
  std::string branch;
  bool staged = false;
  std::string diff;  // capped at kDiffCap bytes
  std::vector<std::string> files;
  std::vector<std::string> recentSubjects;
};

struct GitPrContext {
  std::string branch;
  std::string baseBranch;  // without a remote prefix
  std::vector<std::string> commits;
  std::string diffStat;  // capped at kStatCap bytes
  std::string diff;      // capped at kDiffCap bytes
};

void to_json(nlohmann::json& out, const GitDiff& diff);
void to_json(nlohmann::json& out, const GitCommitContext& context);
void to_json(nlohmann::json& out, const GitPrContext& context);

inline constexpr std::size_t kDiffCap = 80000;
inline constexpr std::size_t kStatCap = 20000;

// `text` whole when it has at most `cap` bytes; else its longest start of at most `cap` bytes
// that ends on a character boundary, followed by "\n… (truncated)".
std::string truncate_text(std::string text, std::size_t cap);

// `path` is relative to the repository's top folder (as the status lists it); an absolute path,
// a ".." step or an empty path is refused. Throws std::runtime_error with the answer's message:
// the refusal, or git's trimmed complaint for a run that ended other than with 0 or 1; OsError
// when git cannot be started.
GitDiff git_diff_file_impl(const std::string& root, const std::string& path, bool staged);
// The same for a rename or copy from `orig_path` (empty for none): both paths are compared with
// rename detection, so the diff says "rename from … to …" with its similarity and only the lines
// that changed.
GitDiff git_diff_file_impl(const std::string& root, const std::string& path, bool staged, const std::string& orig_path);
GitCommitContext git_commit_context_impl(const std::string& root);
GitPrContext git_pr_context_impl(const std::string& root);
// The same with the diffs and the lists of files taking only what lies below the folder `root`
// (a folder inside a larger repository); the branch and the commits stay the repository's.
GitCommitContext git_commit_context_below(const std::string& root);
GitPrContext git_pr_context_below(const std::string& root);

}  // namespace orvane::git
