#include "git/changes.hpp"

#include <algorithm>
#include <set>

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

GitOpResult git_stage_impl(const std::string& root, const std::vector<std::string>& paths) {
  if (paths.empty()) return git_op(root, {"add", "-A"});
  const Targets t = targets_of(root, paths);
  return git_op(t.dir, literal({"add"}, t.paths));
}

GitOpResult git_unstage_impl(const std::string& root, const std::vector<std::string>& paths) {
  const Targets t = targets_of(root, paths);
  if (git(root, {"rev-parse", "--verify", "HEAD"})) return git_op(t.dir, literal({"restore", "--staged"}, t.paths));
  return git_op(t.dir, literal({"rm", "--cached", "-r"}, t.paths));
}

GitOpResult git_discard_impl(const std::string& root, const std::vector<std::string>& paths) {
  const Targets t = targets_of(root, paths);
  // Which targets git tracks, told by the index itself rather than by any message, so that
  // restore never meets (and refuses the whole list for) an untracked path.
  ProcessOutput listed = git_output(t.dir, literal({"ls-files", "-z"}, t.paths));
  if (!listed.success()) return {false, join_output(listed.out, listed.err)};
  std::set<std::string_view> tracked;
  FieldCutter fields(listed.out, '\0');
  while (auto field = fields.next())
    if (!field->empty()) tracked.insert(*field);

  std::vector<std::string> restore, clean;
  for (const std::string& path : t.paths) {
    const std::string_view bare = without_slash(path);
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
  if (!restore.empty()) add(git_op(t.dir, literal({"restore", "--worktree"}, restore)));
  if (!clean.empty()) add(git_op(t.dir, literal({"clean", "-fd"}, clean)));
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
