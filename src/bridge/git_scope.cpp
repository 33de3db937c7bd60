#include "bridge/git_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bridge/git_metadata.hpp"
#include "bridge/routes.hpp"
#include "git/diffs.hpp"
#include "git/runners.hpp"
#include "git/status.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"
#include "workspace/tree.hpp"

namespace orvane::bridge {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

bool inside(const std::string& path, const std::string& dir) {
  if (path == dir) return true;
  const std::string base = dir.ends_with('/') ? dir : dir + "/";
  return path.starts_with(base);
}

// The granted folder that holds `path`, if any.
const std::string* holder(const std::string& path, const std::vector<std::string>& granted) {
  for (const auto& g : granted)
    if (inside(path, g)) return &g;
  return nullptr;
}

// `path` with every link of the part that exists resolved and the rest put in order by its text.
std::string resolved(const std::string& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real.string();
}

// Where the `.git` entry of `dir` sends git when it is a link or a `gitdir:` file; none for a
// folder, for no entry, or for a file git would not read as one.
std::optional<std::string> git_entry_target(const std::string& dir) {
  const std::string entry = dir + "/.git";
  struct stat st;
  if (::lstat(entry.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return std::nullopt;
  std::string target = resolved(entry);
  struct stat final;
  if (::stat(target.c_str(), &final) == 0 && S_ISREG(final.st_mode)) {
    std::ifstream file(target);
    std::string line;
    std::getline(file, line);
    constexpr std::string_view key = "gitdir:";
    if (!line.starts_with(key)) return std::nullopt;
    std::string named = line.substr(key.size());
    while (!named.empty() && (named.front() == ' ' || named.front() == '\t')) named.erase(0, 1);
    while (!named.empty() && (named.back() == '\r' || named.back() == ' ' || named.back() == '\t')) named.pop_back();
    if (named.empty()) return std::nullopt;
    target = resolved(named.front() == '/' ? named : dir + "/" + named);
  }
  return target;
}

std::optional<GitRefusal> git_entry_refusal(const std::string& dir, const std::vector<std::string>& granted) {
  auto target = git_entry_target(dir);
  if (!target || holder(*target, granted)) return std::nullopt;
  return GitRefusal{403, "refused: " + dir + "/.git leads to " + *target + ", outside the granted folders"};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

bool below(const GitScope& scope, std::string_view path) {
  return scope.prefix.empty() || path.starts_with(scope.prefix) ||
         path == std::string_view(scope.prefix).substr(0, scope.prefix.size() - 1);
}

bool limited(const GitScope& scope) { return scope.in_repo && !scope.prefix.empty(); }

// A path of the status listing (relative to the top folder) that a route may act on.
std::optional<GitRefusal> path_refusal(const GitScope& scope, const std::string& path) {
  if (path.starts_with('/')) return GitRefusal{400, "invalid path: must be relative: " + path};
  for (std::string_view part : workspace::rel_components(path))
    if (part == "..") return GitRefusal{400, "invalid path: parent-dir traversal not allowed: " + path};
  if (names_git_metadata(path)) return GitRefusal{403, git_metadata_message(path)};
  if (limited(scope) && !below(scope, path))
    return GitRefusal{403, "refused: " + path + " lies outside the granted folder " + scope.root};
  return std::nullopt;
}

// An untracked file is read by the diff as a plain file: only as the file routes would read it.
std::optional<GitRefusal> untracked_refusal(const GitScope& scope, const std::string& path) {
  if (scope.in_repo && git::git(scope.top, {"--literal-pathspecs", "ls-files", "--error-unmatch", "--", path}))
    return std::nullopt;  // tracked: read from the repository
  const std::string rel = limited(scope) ? path.substr(std::min(path.size(), scope.prefix.size())) : path;
  try {
    workspace::InsideTree(scope.root).open(rel, O_RDONLY);
    return std::nullopt;
  } catch (const workspace::OsError& e) {
    return GitRefusal{status_for_error(e.what()), e.what()};
  }
}

// A new worktree goes strictly inside a granted folder; one removed may be a granted folder itself
// (a worktree the bridge was given as a folder of its own).
std::optional<GitRefusal> worktree_refusal(const GitScope& scope, const std::string& path, bool removing) {
  if (path.empty() || path.front() == '-') return std::nullopt;  // the command refuses it
  const std::string target = resolved(path.front() == '/' ? path : scope.root + "/" + path);
  const std::string* g = holder(target, scope.granted);
  if (!g || (target == *g && !removing))
    return GitRefusal{403, "refused: the worktree " + path + " lies outside the granted folders"};
  if (names_git_metadata(target.substr(g->size()))) return GitRefusal{403, git_metadata_message(path)};
  return std::nullopt;
}

// The number of entries of `git status --porcelain=v1 -z` text.
std::int32_t count_entries(std::string_view text) {
  std::int32_t count = 0;
  bool source_next = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    const std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (source_next) {
      source_next = false;
      continue;
    }
    if (field.size() < 3) continue;
    ++count;
    source_next = field[0] == 'R' || field[0] == 'C' || field[1] == 'R' || field[1] == 'C';
  }
  return count;
}

void keep_below(const GitScope& scope, std::vector<git::GitFileStatus>& files) {
  std::erase_if(files, [&](const git::GitFileStatus& f) { return !below(scope, f.path); });
  for (auto& f : files)
    if (!f.origPath.empty() && !below(scope, f.origPath)) f.origPath.clear();
}

}  // namespace

std::variant<GitScope, GitRefusal> git_scope(const std::string& root, const std::vector<std::string>& granted) {
  GitScope scope{root, false, "", "", granted};
  if (auto refused = git_entry_refusal(root, granted)) return *refused;
  auto found = git::git(root, {"rev-parse", "--absolute-git-dir", "--git-common-dir", "--is-inside-work-tree",
                               "--show-prefix"});
  if (!found) return scope;  // not a repository: each command says so itself
  const auto lines = lines_of(*found);
  if (lines.size() < 3) return scope;
  scope.in_repo = lines[2] == "true";
  scope.prefix = scope.in_repo && lines.size() > 3 ? lines[3] : "";
  const std::string common = lines[1].starts_with('/') ? lines[1] : root + "/" + lines[1];
  for (const std::string& dir : {git::canon(lines[0]), git::canon(common)}) {
    if (const std::string* g = holder(dir, granted)) {
      // Inside a granted folder only a `.git` folder is kept from the file routes.
      if (!names_git_metadata(dir.substr(g->size())))
        return GitRefusal{403, "refused: the repository's git folder " + dir +
                                   " lies inside a granted folder, where the bridge writes files"};
    } else if (scope.prefix.empty()) {
      return GitRefusal{403, "refused: the repository's git folder " + dir + " lies outside the granted folders"};
    }
  }
  if (!scope.in_repo) return scope;
  const std::string folder = scope.prefix.empty() ? "" : "/" + scope.prefix.substr(0, scope.prefix.size() - 1);
  scope.top = !folder.empty() && root.ends_with(folder) ? root.substr(0, root.size() - folder.size())
                                                        : git::top_folder(root);
  if (scope.top.empty()) scope.top = "/";
  // The repository above may itself sit in another granted folder: its `.git` is held to the rule too.
  if (!scope.prefix.empty() && holder(scope.top, granted))
    if (auto refused = git_entry_refusal(scope.top, granted)) return *refused;
  return scope;
}

std::optional<GitRefusal> check_git_call(const GitScope& scope, std::string_view command, json& args) {
  if (command == "git_stage" || command == "git_unstage" || command == "git_discard") {
    json& paths = args["paths"];
    if (!paths.is_array()) return std::nullopt;  // the command table refuses it
    for (const auto& path : paths)
      if (path.is_string())
        if (auto refused = path_refusal(scope, path.get<std::string>())) return refused;
    // Staging everything stages the whole repository; here, the whole folder.
    if (command == "git_stage" && paths.empty() && limited(scope))
      paths.push_back(scope.prefix.substr(0, scope.prefix.size() - 1));
  } else if (command == "git_diff_file") {
    if (!args["path"].is_string()) return std::nullopt;
    const std::string path = args["path"].get<std::string>();
    if (auto refused = path_refusal(scope, path)) return refused;
    // A rename's former path is read from the repository too: it must lie below the folder.
    if (args.contains("origPath") && args["origPath"].is_string() && !args["origPath"].get<std::string>().empty())
      if (auto refused = path_refusal(scope, args["origPath"].get<std::string>())) return refused;
    if (args["staged"] != true && !path.empty()) return untracked_refusal(scope, path);
  } else if (command == "git_status") {
    // An untracked folder opened in the panel: a path of the listing like any other.
    if (args.contains("folder") && args["folder"].is_string() && !args["folder"].get<std::string>().empty())
      if (auto refused = path_refusal(scope, args["folder"].get<std::string>())) return refused;
  } else if (command == "git_worktree_add" || command == "git_worktree_remove") {
    if (args["path"].is_string())
      return worktree_refusal(scope, args["path"].get<std::string>(), command == "git_worktree_remove");
  }
  return std::nullopt;
}

std::optional<json> scoped_git_answer(const GitScope& scope, std::string_view command, const json& args) {
  if (!limited(scope)) return std::nullopt;
  if (command == "git_status") {
    const std::string folder = args.contains("folder") && args["folder"].is_string() ? args["folder"].get<std::string>() : "";
    git::GitStatus status = git::git_status_impl(scope.root, folder);
    keep_below(scope, status.staged);
    keep_below(scope, status.unstaged);
    keep_below(scope, status.conflicted);
    return json(status);
  }
  if (command == "git_info") {
    git::GitInfo info = git::git_info_impl(scope.root);
    if (info.isRepo) {
      info.changedCount =
          count_entries(git::git(scope.root, {"status", "--porcelain=v1", "-z", "--", "."}).value_or(""));
      info.dirty = info.changedCount > 0;
    }
    return json(info);
  }
  if (command == "git_commit_context") return json(git::git_commit_context_below(scope.root));
  if (command == "git_pr_context") return json(git::git_pr_context_below(scope.root));
  return std::nullopt;
}

}  // namespace orvane::bridge
