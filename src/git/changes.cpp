#include "git/changes.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "git/split.hpp"
#include "git/text.hpp"

namespace orvane::git {

namespace {

constexpr char kUnit = '\x1f';

// Where a path list is applied, and to what. Listed paths are relative to the top folder, so
// they are applied there; the empty list is "." below `root`. Outside a repository the top is
// unknown and git, run on `root`, says so itself.
struct Targets {
  std::string dir;
  std::vector<std::string> paths;
};

Targets targets_of(const std::string& root, const std::vector<std::string>& paths) {
  if (paths.empty()) return {root, {"."}};
  return {top_folder(root), paths};
}

// A command that reads each path as itself: "a[1].md" is that file, never also "a1.md".
GitArgs literal(std::initializer_list<std::string> command, const std::vector<std::string>& paths) {
  GitArgs args = {"--literal-pathspecs"};
  args.insert(args.end(), command.begin(), command.end());
  args.push_back("--");
  args.insert(args.end(), paths.begin(), paths.end());
  return args;
}

std::string_view without_slash(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return path;
}

GitOpResult refusal(std::string output) { return {false, std::move(output)}; }

// A command that reads its paths from its standard input, NUL-separated, each as itself: a list
// of any length, never an argument list too long for the system.
GitArgs from_input(std::initializer_list<std::string> command) {
  GitArgs args = {"--literal-pathspecs"};
  args.insert(args.end(), command.begin(), command.end());
  args.push_back("--pathspec-from-file=-");
  args.push_back("--pathspec-file-nul");
  return args;
}

std::string nul_list(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += path;
    list += '\0';
  }
  return list;
}

// A path that the NUL-separated list would cut in two.
std::optional<GitOpResult> refuse_paths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (path.find('\0') != std::string::npos) return refusal("invalid path: " + quoted_value(path));
  return std::nullopt;
}

// Past this many paths, clean's walk (every untracked file matched against every path) would take
// longer than removing the files that git lists as untracked here.
constexpr std::size_t kManyPaths = 1000;

// Removes the targets that git lists as untracked files (ignored ones are never listed), as
// clean would, reporting each as clean does; answers the targets left for clean (folders, and
// paths git does not list).
template <class Add>
std::vector<std::string> remove_untracked_files(const std::string& dir, const std::vector<std::string>& targets, Add add) {
  ProcessOutput listed = git_output(dir, {"ls-files", "--others", "--exclude-standard", "-z"});
  if (!listed.success()) return targets;
  std::set<std::string_view> untracked;
  FieldCutter fields(listed.out, '\0');
  while (auto field = fields.next())
    if (!field->empty()) untracked.insert(*field);
  std::vector<std::string> left;
  std::string removed;
  for (const std::string& path : targets) {
    if (!untracked.contains(path)) {
      left.push_back(path);
      continue;
    }
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(dir) / path, error);
    if (error) {
      add({false, "cannot remove " + path + ": " + error.message()});
      continue;
    }
    removed += "Removing " + path + "\n";
  }
  if (!removed.empty()) add({true, std::string(trim_end(removed))});
  return left;
}

// The paths in runs whose arguments stay well below the system's limit of a command line.
template <class Run>
void for_batches(const std::vector<std::string>& paths, Run run) {
  constexpr std::size_t kBatchBytes = 256 * 1024;
  std::vector<std::string> batch;
  std::size_t bytes = 0;
  for (const std::string& path : paths) {
    if (!batch.empty() && bytes + path.size() + 1 > kBatchBytes) {
      run(batch);
      batch.clear();
      bytes = 0;
    }
    batch.push_back(path);
    bytes += path.size() + 1;
  }
  if (!batch.empty()) run(batch);
}

}  // namespace

void to_json(nlohmann::json& out, const GitStashEntry& entry) {
  out = nlohmann::json{{"ref", entry.ref}, {"hash", entry.hash}, {"message", entry.message}};
}

std::vector<GitStashEntry> git_stash_list_impl(const std::string& root) {
  std::vector<GitStashEntry> entries;
  if (!git(root, {"rev-parse", "--is-inside-work-tree"})) return entries;
  const std::string format = std::string("--pretty=format:%gd") + kUnit + "%H" + kUnit + "%gs";
  const std::string text = git(root, {"stash", "list", format}).value_or("");
  for (std::string_view line : split_lines(text)) {
    auto pieces = split(line, kUnit);
    if (pieces.size() < 3) continue;
    entries.push_back({std::string(pieces[0]), std::string(pieces[1]), std::string(pieces[2])});
  }
  return entries;
}

GitOpResult git_stash_push_impl(const std::string& root, const std::string& message) {
  const std::string_view trimmed = trim(message);
  if (trimmed.empty()) return git_op(root, {"stash", "push", "-u"});
  return git_op(root, {"stash", "push", "-u", "-m", std::string(trimmed)});
}

bool valid_stash_ref(std::string_view ref) {
  if (ref.size() < 9 || !ref.starts_with("stash@{") || !ref.ends_with('}')) return false;
  const std::string_view digits = ref.substr(7, ref.size() - 8);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

GitOpResult stash_ref_op(const std::string& root, std::string_view verb, const std::string& stash_ref) {
  if (!valid_stash_ref(stash_ref)) return refusal("invalid stash ref: " + quoted_value(stash_ref));
  return git_op(root, {"stash", std::string(verb), stash_ref});
}

namespace {

// restore, like add, matches every entry against every path: minutes for tens of thousands. The
// index entries are set here from HEAD's tree as listed once (mode 0 takes out a path HEAD does
// not have), or, before the first commit, taken out.
GitOpResult unstage_many(const Targets& t, const std::optional<std::string>& head) {
  if (!head) return git_op(t.dir, {"update-index", "--force-remove", "-z", "--stdin"}, nul_list(t.paths));
  ProcessOutput tree = git_output(t.dir, {"ls-tree", "-r", "-z", "--full-tree", "HEAD"});
  if (!tree.success()) return {false, join_output(tree.out, tree.err)};
  std::map<std::string_view, std::string_view, std::less<>> entries;  // path → "mode SP type SP hash"
  FieldCutter records(tree.out, '\0');
  while (auto record = records.next()) {
    const std::size_t tab = record->find('\t');
    if (tab != std::string_view::npos) entries.emplace(record->substr(tab + 1), record->substr(0, tab));
  }
  const std::string none = "0 " + std::string(head->size(), '0');
  std::string info;
  for (const std::string& path : t.paths) {
    auto found = entries.find(std::string_view(path));
    if (found == entries.end()) {
      info += none;
    } else {
      // "mode type hash" → "mode hash"
      const std::string_view entry = found->second;
      const std::size_t first = entry.find(' '), second = entry.rfind(' ');
      info += std::string(entry.substr(0, first)) + " " + std::string(entry.substr(second + 1));
    }
    info += '\t' + path + '\0';
  }
  return git_op(t.dir, {"update-index", "-z", "--index-info"}, std::move(info));
}

}  // namespace

GitOpResult git_stage_impl(const std::string& root, const std::vector<std::string>& paths) {
  if (paths.empty()) return git_op(root, {"add", "-A"});
  if (auto refused = refuse_paths(paths)) return *refused;
  const Targets t = targets_of(root, paths);
  if (t.paths.size() <= kManyPaths) return git_op(t.dir, from_input({"add"}), nul_list(t.paths));
  // add matches every file against every path, minutes for tens of thousands; update-index takes
  // plain paths as they are (a deleted file's entry removed). An untracked folder's entry ("dir/")
  // still goes to add, which takes in the files below it.
  std::vector<std::string> files, folders;
  for (const std::string& path : t.paths) (path.ends_with('/') ? folders : files).push_back(path);
  GitOpResult answer = git_op(t.dir, {"update-index", "--add", "--remove", "-z", "--stdin"}, nul_list(files));
  if (answer.ok && !folders.empty()) {
    const GitOpResult more = git_op(t.dir, from_input({"add"}), nul_list(folders));
    answer.ok = more.ok;
    if (!more.output.empty()) answer.output += (answer.output.empty() ? "" : "\n") + more.output;
  }
  return answer;
}

GitOpResult git_unstage_impl(const std::string& root, const std::vector<std::string>& paths) {
  if (auto refused = refuse_paths(paths)) return *refused;
  const Targets t = targets_of(root, paths);
  const auto head = git(root, {"rev-parse", "--verify", "HEAD"});
  const bool plain_paths = std::none_of(t.paths.begin(), t.paths.end(), [](const std::string& p) { return p.ends_with('/'); });
  if (t.paths.size() > kManyPaths && plain_paths) return unstage_many(t, head);
  if (head) return git_op(t.dir, from_input({"restore", "--staged"}), nul_list(t.paths));
  return git_op(t.dir, from_input({"rm", "--cached", "-r"}), nul_list(t.paths));
}

GitOpResult git_discard_impl(const std::string& root, const std::vector<std::string>& paths) {
  if (auto refused = refuse_paths(paths)) return *refused;
  const Targets t = targets_of(root, paths);
  // Which targets git tracks, and which of them are submodules (mode 160000), told by the index
  // itself rather than by any message, so that restore never meets (and refuses the whole list
  // for) an untracked path. The whole index is listed: a path list may be longer than any
  // command line.
  ProcessOutput listed = git_output(t.dir, {"ls-files", "-s", "-z"});
  if (!listed.success()) return {false, join_output(listed.out, listed.err)};
  std::set<std::string_view> tracked, submodules;
  FieldCutter fields(listed.out, '\0');
  while (auto field = fields.next()) {
    const std::size_t tab = field->find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view path = field->substr(tab + 1);
    tracked.insert(path);
    if (field->starts_with("160000 ")) submodules.insert(path);
  }

  std::vector<std::string> restore, clean, update;
  for (const std::string& path : t.paths) {
    const std::string_view bare = without_slash(path);
    if (submodules.contains(bare)) {
      update.emplace_back(bare);
      continue;
    }
    const bool is_file = tracked.contains(bare);
    bool holds_tracked = bare == "." ? !tracked.empty() : false;
    if (!is_file && !holds_tracked) {
      const std::string prefix = std::string(bare) + "/";
      auto below = tracked.lower_bound(prefix);
      holds_tracked = below != tracked.end() && below->starts_with(prefix);
    }
    if (is_file || holds_tracked) restore.push_back(path);
    // A folder may hold untracked files beside its tracked ones.
    if (!is_file) clean.push_back(path);
  }

  GitOpResult answer{true, ""};
  auto add = [&](const GitOpResult& run) {
    answer.ok = answer.ok && run.ok;
    if (run.output.empty()) return;
    if (!answer.output.empty()) answer.output += '\n';
    answer.output += run.output;
  };
  if (!restore.empty()) add(git_op(t.dir, from_input({"restore", "--worktree"}), nul_list(restore)));
  if (clean.size() > kManyPaths) clean = remove_untracked_files(t.dir, clean, add);
  // clean reads no path list from its input: the paths go in runs of a bounded command line.
  for_batches(clean, [&](const std::vector<std::string>& batch) { add(git_op(t.dir, literal({"clean", "-fd"}, batch))); });
  // A submodule goes back to the commit the superproject records for it; what git cannot take
  // back there (changes made inside the submodule) it says, and the submodule stays listed.
  for_batches(update, [&](const std::vector<std::string>& batch) {
    add(git_op(t.dir, literal({"submodule", "update", "--init"}, batch)));
  });
  if (!update.empty()) {
    const std::string left =
        git(t.dir, literal({"status", "--porcelain=v2", "-z", "--ignore-submodules=none"}, update)).value_or("");
    FieldCutter records(left, '\0');
    while (auto record = records.next()) {
      if (record->empty() || (*record)[0] != '1') continue;
      auto pieces = splitn(*record, ' ', 9);
      if (pieces.size() == 9 && pieces[2].starts_with('S'))
        add({false, "submodule " + std::string(pieces[8]) + " still has changes of its own (" + std::string(pieces[2]) +
                        "); commit or discard them inside it"});
    }
  }
  return answer;
}

GitOpResult git_commit_impl(const std::string& root, const std::string& message, bool amend) {
  if (trim(message).empty()) return refusal("commit message is empty");
  GitArgs args = {"commit", "-m", message};
  if (amend) args.push_back("--amend");
  return git_op(root, args);
}

std::optional<GitOpResult> refuse_name(std::string_view label, const std::string& name) {
  if (!name.empty() && name.front() != '-') return std::nullopt;
  return refusal(std::string(label) + quoted_value(name));
}

GitOpResult git_checkout_impl(const std::string& root, const std::string& branch) {
  if (auto refused = refuse_name("invalid name: ", branch)) return *refused;
  return git_op(root, {"switch", branch});
}

GitOpResult git_create_branch_impl(const std::string& root, const std::string& name) {
  if (auto refused = refuse_name("invalid name: ", name)) return *refused;
  return git_op(root, {"switch", "-c", name});
}

GitOpResult git_push_impl(const std::string& root) {
  if (git(root, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"})) return git_op(root, {"push"});
  return git_op(root, {"push", "-u", "origin", "HEAD"});
}

}  // namespace orvane::git
