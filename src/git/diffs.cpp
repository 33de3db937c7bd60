/*
 * Runs git's querying commands and shapes their output into three answers: the diff of one path,
 * the material for a commit message and that for a pull request. For one path the names are
 * checked, the run moves to the repository's top folder and one of four forms of the command is
 * chosen; a failed run throws. The two contexts instead take a failed run as empty text, so a
 * folder outside a repository gives empty fields. Their diffs are capped by truncate_text, and the
 * `_below` forms differ in limiting diffs and file lists to `root`.
 */
#include "git/diffs.hpp"

#include <stdexcept>

#include "git/runners.hpp"
#include "git/split.hpp"
#include "git/text.hpp"
#include "workspace/paths.hpp"

namespace orvane::git {

namespace {

using nlohmann::json;

const GitArgs kProbe = {"rev-parse", "--is-inside-work-tree"};

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(text))
    if (!line.empty()) lines.emplace_back(line);
  return lines;
}

// A failed run counts as no output. Before the first commit, for example, the log fails and the
// list of subjects is simply empty.
std::string read(const std::string& root, const GitArgs& args) { return git(root, args).value_or(""); }

// A path of the status listing. An absolute path or a ".." step would name a file outside the
// repository, which the untracked form (a plain comparison of two files) would read.
void check_path(const std::string& path) {
  bool ok = !path.empty() && path.front() != '/';
  // Whole steps are compared: "notes/../../x" is refused, while a name such as "a..b" passes.
  for (std::string_view step : split(path, '/')) ok = ok && step != "..";
  if (!ok) throw std::runtime_error("invalid path: " + quoted_value(path));
}

// The pathspec that keeps a run below `root` ("--", "."), or none.
GitArgs limit_to(bool below_root) { return below_root ? GitArgs{"--", "."} : GitArgs{}; }

// `args` followed by `tail`.
GitArgs with(const GitArgs& tail, GitArgs args) {
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

// Whether a ref exists, asked without a message.
bool has_ref(const std::string& root, const std::string& ref) {
  return git(root, {"rev-parse", "--verify", "--quiet", ref}).has_value();
}

}  // namespace

void to_json(json& out, const GitDiff& d) { out = json{{"path", d.path}, {"diff", d.diff}, {"binary", d.binary}}; }

void to_json(json& out, const GitCommitContext& c) {
  out = json{{"branch", c.branch}, {"staged", c.staged}, {"diff", c.diff}, {"files", c.files},
             {"recentSubjects", c.recentSubjects}};
}

void to_json(json& out, const GitPrContext& c) {
  out = json{{"branch", c.branch}, {"baseBranch", c.baseBranch}, {"commits", c.commits}, {"diffStat", c.diffStat},
             {"diff", c.diff}};
}

std::string truncate_text(std::string text, std::size_t cap) {
  if (text.size() <= cap) return text;
  // text[cut] is the first byte to be dropped, and it exists because the text is longer than the
  // cap. While it is a UTF-8 continuation byte the cut moves back: with "é" at offsets 79,999 and
  // 80,000 and a cap of 80,000, it goes to 79,999 and the character is dropped whole. The mark
  // comes on top of the cap.
  std::size_t cut = cap;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n\u2026 (truncated)";
  return text;
}

GitDiff git_diff_file_impl(const std::string& root, const std::string& path, bool staged) {
  return git_diff_file_impl(root, path, staged, "");
}

GitDiff git_diff_file_impl(const std::string& root, const std::string& path, bool staged, const std::string& orig_path) {
  check_path(path);
  if (!orig_path.empty()) check_path(orig_path);
  const std::string dir = top_folder(root);
  GitArgs args;
  // Both paths must be in the run for git to pair them; with the new path alone it would show a
  // wholly added file.
  if (!orig_path.empty() && orig_path != path) {
    args = {"--literal-pathspecs", "diff", "-M", "--no-color"};
    if (staged) args.push_back("--cached");
    args.insert(args.end(), {"--", orig_path, path});
  } else if (staged) {
    args = {"--literal-pathspecs", "diff", "--cached", "--no-color", "--", path};
  } else if (git(dir, {"--literal-pathspecs", "ls-files", "--error-unmatch", "--", path})) {
    args = {"--literal-pathspecs", "diff", "--no-color", "--", path};
  } else {
    // An untracked file is unknown to the index, so it is compared with /dev/null and shows as
    // added lines. This form ends with 1 when the files differ, which is why 1 is accepted below.
    args = {"diff", "--no-color", "--no-index", "--", "/dev/null", path};
  }
  ProcessOutput run = git_output(dir, args);
  const auto code = run.exit_code();
  if (code != 0 && code != 1) throw std::runtime_error(std::string(trim(workspace::utf8_lossy(run.err))));
  GitDiff answer{path, workspace::utf8_lossy(run.out), false};
  // A text file may contain the words "Binary files " itself; its diff then has a hunk header
  // "@@", which the notice for a binary file lacks.
  if (answer.diff.find("Binary files ") != std::string::npos && answer.diff.find("@@") == std::string::npos) {
    answer.binary = true;
    answer.diff.clear();
  }
  return answer;
}

static GitCommitContext commit_context(const std::string& root, bool below_root) {
  GitCommitContext context;
  if (!git(root, kProbe)) return context;
  const GitArgs here = limit_to(below_root);
  context.branch = read(root, {"rev-parse", "--abbrev-ref", "HEAD"});
  std::string diff = read(root, with(here, {"diff", "--cached", "--no-color"}));
  context.staged = !trim(diff).empty();
  if (context.staged) {
    context.files = lines_of(read(root, with(here, {"diff", "--cached", "--name-only"})));
  } else {
    // Untracked files are added to the names, but git's diff does not show their content.
    diff = read(root, with(here, {"diff", "--no-color"}));
    context.files = lines_of(read(root, with(here, {"diff", "--name-only"})));
    for (std::string& name : lines_of(read(root, with(here, {"ls-files", "--others", "--exclude-standard"}))))
      context.files.push_back(std::move(name));
  }
  context.recentSubjects = lines_of(read(root, {"log", "-n", "20", "--pretty=%s"}));
  context.diff = truncate_text(std::move(diff), kDiffCap);
  return context;
}

static GitPrContext pr_context(const std::string& root, bool below_root) {
  GitPrContext context;
  if (!git(root, kProbe)) return context;
  context.branch = read(root, {"rev-parse", "--abbrev-ref", "HEAD"});

  std::string base;
  const std::string remote_head = read(root, {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"});
  if (remote_head.starts_with("origin/")) {
    base = remote_head.substr(7);
  } else {
    // Each name is tried on the remote and then locally before the next, so a local main wins over
    // origin/master.
    for (const char* candidate : {"main", "master", "develop"}) {
      if (has_ref(root, std::string("refs/remotes/origin/") + candidate) ||
          has_ref(root, std::string("refs/heads/") + candidate)) {
        base = candidate;
        break;
      }
    }
  }
  context.baseBranch = base;
  if (base.empty() || base == context.branch) return context;

  // The base by its full ref name: never read as an option, never taken for a tag of that name.
  const std::string remote_ref = "refs/remotes/origin/" + base;
  const std::string reference = has_ref(root, remote_ref) ? remote_ref : "refs/heads/" + base;
  context.commits = lines_of(read(root, {"log", "-n", "100", "--pretty=%s", reference + "..HEAD", "--"}));
  // Just the "." without "--", because the command lines below already end with it.
  const GitArgs here = below_root ? GitArgs{"."} : GitArgs{};
  // Three dots compare with the point where the branch left the base, so later work on the base
  // stays out.
  context.diffStat = truncate_text(read(root, with(here, {"diff", "--stat", reference + "...HEAD", "--"})), kStatCap);
  context.diff = truncate_text(read(root, with(here, {"diff", "--no-color", reference + "...HEAD", "--"})), kDiffCap);
  return context;
}

GitCommitContext git_commit_context_impl(const std::string& root) { return commit_context(root, false); }
GitCommitContext git_commit_context_below(const std::string& root) { return commit_context(root, true); }
GitPrContext git_pr_context_impl(const std::string& root) { return pr_context(root, false); }
GitPrContext git_pr_context_below(const std::string& root) { return pr_context(root, true); }

}  // namespace orvane::git
