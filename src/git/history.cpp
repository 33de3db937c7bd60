#include "git/history.hpp"

#include <charconv>
#include <set>
#include <stdexcept>

#include "git/runners.hpp"
#include "git/split.hpp"
#include "git/text.hpp"
#include "workspace/paths.hpp"

namespace orvane::git {

namespace {

using nlohmann::json;

constexpr char kUnit = '\x1f';
const GitArgs kProbe = {"rev-parse", "--is-inside-work-tree"};

// git's hash of the empty tree, the base a commit without parents is compared against, in the
// repository's object format (told by the length of a full hash).
std::string empty_tree(std::string_view full_hash) {
  return full_hash.size() == 64 ? "6ef19b41225c5369f1c104d45d8d85efa9b057b53b14b4b9b939dd74decc5321"
                                : "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view word : split_white(text)) out.emplace_back(word);
  return out;
}

std::string first7(std::string_view hash) { return std::string(hash.substr(0, 7)); }

// A decimal 64-bit integer, a leading sign allowed, making up the whole text.
std::optional<std::int64_t> read_i64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The finished run of a command that reports git's complaint: its standard output, decoded, or
// git's standard error, trimmed, as the error.
std::string output_or_complaint(const std::string& root, const GitArgs& args) {
  ProcessOutput run = git_output(root, args);
  if (!run.success()) throw std::runtime_error(std::string(trim(workspace::utf8_lossy(run.err))));
  return workspace::utf8_lossy(run.out);
}

std::vector<Branch> local_branches(const std::string& root) {
  std::vector<Branch> branches;
  const std::string text =
      git(root, {"for-each-ref", std::string("--format=%(refname:short)") + kUnit + "%(HEAD)", "refs/heads"}).value_or("");
  for (std::string_view line : split_lines(text)) {
    auto pieces = splitn(line, kUnit, 2);
    if (pieces[0].empty()) continue;
    const bool current = pieces.size() == 2 && trim(pieces[1]) == "*";
    branches.push_back({std::string(pieces[0]), false, current});
  }
  return branches;
}

// The remote-tracking branches, without the symbolic refs among them: a remote's default branch
// (refs/remotes/origin/HEAD) is an alias, whatever short name git gives it ("origin/HEAD" in
// older releases, plain "origin" in newer ones).
std::vector<Branch> remote_branches(const std::string& root) {
  std::vector<Branch> branches;
  const std::string text =
      git(root, {"for-each-ref", std::string("--format=%(refname:short)") + kUnit + "%(symref)", "refs/remotes"}).value_or("");
  for (std::string_view line : split_lines(text)) {
    auto pieces = splitn(line, kUnit, 2);
    if (pieces[0].empty() || (pieces.size() == 2 && !pieces[1].empty())) continue;
    branches.push_back({std::string(pieces[0]), true, false});
  }
  return branches;
}

}  // namespace

void to_json(json& out, const Commit& c) {
  out = json{{"hash", c.hash},     {"short", c.short_hash}, {"parents", c.parents}, {"refs", c.refs},
             {"author", c.author}, {"date", c.date},        {"subject", c.subject}};
}

void to_json(json& out, const Branch& b) { out = json{{"name", b.name}, {"remote", b.remote}, {"current", b.current}}; }

void to_json(json& out, const GitGraph& g) {
  out = json{{"commits", g.commits}, {"branches", g.branches}, {"head", g.head}, {"start", g.start}};
}

void to_json(json& out, const GitTag& t) { out = json{{"name", t.name}, {"hash", t.hash}}; }

void to_json(json& out, const GitCommitFileChange& f) {
  auto count = [](const std::optional<std::int64_t>& n) { return n ? json(*n) : json(nullptr); };
  out = json{{"path", f.path},
             {"origPath", f.origPath},
             {"status", f.status},
             {"additions", count(f.additions)},
             {"deletions", count(f.deletions)}};
}

void to_json(json& out, const GitCommitDetail& d) {
  out = json{{"hash", d.hash},       {"short", d.short_hash},   {"parents", d.parents},     {"refs", d.refs},
             {"author", d.author},   {"authorEmail", d.authorEmail}, {"date", d.date},     {"relDate", d.relDate},
             {"subject", d.subject}, {"body", d.body},          {"files", d.files},         {"additions", d.additions},
             {"deletions", d.deletions}};
}

std::optional<std::string> clean_ref_label(std::string_view label) {
  label = trim(label);
  if (label.empty()) return std::nullopt;
  if (label.starts_with("HEAD -> ")) label.remove_prefix(8);
  return std::string(label);
}

std::vector<std::string> ref_labels(std::string_view decoration) {
  std::vector<std::string> labels;
  if (trim(decoration).empty()) return labels;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = decoration.find(", ", at);
    if (auto label = clean_ref_label(decoration.substr(at, comma == std::string_view::npos ? comma : comma - at))) {
      labels.push_back(std::move(*label));
    }
    if (comma == std::string_view::npos) break;
    at = comma + 2;
  }
  return labels;
}

namespace {

struct LoggedCommit {
  Commit commit;
  std::int64_t time = 0;  // the committer date, which orders the log
};

std::vector<LoggedCommit> read_log(const std::string& root, GitArgs args) {
  args.insert(args.begin(), {"log", "--pretty=format:%H%x1f%P%x1f%D%x1f%an%x1f%ar%x1f%ct%x1f%s"});
  std::vector<LoggedCommit> commits;
  const std::string log = git(root, args).value_or("");
  for (std::string_view line : split_lines(log)) {
    // The subject is the last field and keeps any separator it holds.
    auto pieces = splitn(line, kUnit, 7);
    if (pieces.size() < 7) continue;
    commits.push_back({{std::string(pieces[0]), first7(pieces[0]), words(pieces[1]), ref_labels(pieces[2]),
                        std::string(pieces[3]), std::string(pieces[4]), std::string(pieces[6])},
                       read_i64(pieces[5]).value_or(0)});
  }
  return commits;
}

std::string commit_of(const std::string& root, const std::string& ref) {
  if (ref.empty()) return "";
  return git(root, {"rev-parse", "--verify", "--quiet", "--end-of-options", ref + "^{commit}"}).value_or("");
}

// Two runs of the log, each newest first, as one: the newer head first, each run's order kept.
std::vector<LoggedCommit> merge_by_time(std::vector<LoggedCommit> a, std::vector<LoggedCommit> b) {
  std::vector<LoggedCommit> out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].time >= b[j].time)) out.push_back(std::move(a[i++]));
    else out.push_back(std::move(b[j++]));
  }
  return out;
}

}  // namespace

GitGraph git_graph_impl(const std::string& root) { return git_graph_impl(root, ""); }

GitGraph git_graph_impl(const std::string& root, const std::string& start) {
  GitGraph graph;
  if (!git(root, kProbe)) return graph;
  graph.head = commit_of(root, "HEAD");
  graph.start = commit_of(root, start);

  GitArgs window_args = {"--all", "--date-order", "-n", "400"};
  std::optional<std::int64_t> until;
  if (!graph.start.empty()) {
    // The window of every ref at the start commit's time: it is the window's first row (or one
    // of the rows of that very second).
    until = read_i64(git(root, {"log", "-1", "--format=%ct", graph.start}).value_or(""));
    if (until) window_args.push_back("--until=@" + std::to_string(*until));
  }
  std::vector<LoggedCommit> window = read_log(root, window_args);
  std::set<std::string, std::less<>> shown;
  for (const LoggedCommit& c : window) shown.insert(c.commit.hash);

  // HEAD's and the start's first-parent lines down to where they meet the window. The log of
  // every ref lists each of these commits after the window's (they are older than all of it),
  // except a line of HEAD newer than a start's window, which comes before it.
  std::vector<LoggedCommit> newer, older_head, older_start;
  for (const std::string* anchor : {&graph.head, &graph.start}) {
    if (anchor->empty() || shown.contains(*anchor)) continue;
    for (LoggedCommit& c : read_log(root, {"--first-parent", "-n", "400", *anchor})) {
      if (!shown.insert(c.commit.hash).second) break;
      if (until && c.time > *until) newer.push_back(std::move(c));
      else (anchor == &graph.head ? older_head : older_start).push_back(std::move(c));
    }
  }
  std::vector<LoggedCommit> all = std::move(newer);
  for (LoggedCommit& c : window) all.push_back(std::move(c));
  for (LoggedCommit& c : merge_by_time(std::move(older_head), std::move(older_start))) all.push_back(std::move(c));
  graph.commits.reserve(all.size());
  for (LoggedCommit& c : all) graph.commits.push_back(std::move(c.commit));

  graph.branches = local_branches(root);
  for (Branch& branch : remote_branches(root)) graph.branches.push_back(std::move(branch));
  return graph;
}

std::vector<GitTag> git_tags_impl(const std::string& root) {
  std::vector<GitTag> tags;
  if (!git(root, kProbe)) return tags;
  const std::string format = std::string("--format=%(refname:short)") + kUnit + "%(objectname)" + kUnit + "%(*objectname)";
  const std::string text = git(root, {"for-each-ref", "--sort=-creatordate", format, "refs/tags"}).value_or("");
  for (std::string_view line : split_lines(text)) {
    auto pieces = split(line, kUnit);
    if (pieces.size() < 2 || pieces[0].empty()) continue;
    const std::string_view hash = pieces.size() >= 3 && !pieces[2].empty() ? pieces[2] : pieces[1];
    tags.push_back({std::string(pieces[0]), std::string(hash)});
  }
  return tags;
}

void check_hash(const std::string& hash) {
  bool ok = hash.size() >= 4 && hash.size() <= 64;
  for (char c : hash) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  if (!ok) throw std::invalid_argument("invalid commit hash: " + quoted_value(hash));
}

std::vector<GitCommitFileChange> parse_name_status_z(std::string_view text) {
  std::vector<GitCommitFileChange> files;
  FieldCutter fields(text, '\0');
  while (auto field = fields.next()) {
    if (field->empty()) continue;
    GitCommitFileChange file;
    file.status = std::string(1, (*field)[0]);
    if (file.status == "R" || file.status == "C") file.origPath = fields.next().value_or("");
    file.path = fields.next().value_or("");
    if (file.path.empty()) continue;
    files.push_back(std::move(file));
  }
  return files;
}

std::map<std::string, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, std::less<>>
parse_numstat_z(std::string_view text) {
  std::map<std::string, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, std::less<>> counts;
  FieldCutter fields(text, '\0');
  while (auto field = fields.next()) {
    if (field->empty()) continue;
    auto pieces = splitn(*field, '\t', 3);
    pieces.resize(3);
    std::string_view path = pieces[2];
    if (path.empty()) {
      // A rename or copy: the old path, then the new one, as fields of their own.
      fields.next();
      path = fields.next().value_or("");
      if (path.empty()) continue;
    }
    counts[std::string(path)] = {read_i64(pieces[0]), read_i64(pieces[1])};
  }
  return counts;
}

GitCommitDetail git_commit_detail_impl(const std::string& root, const std::string& hash) {
  check_hash(hash);
  std::string format = "--pretty=format:%H";
  for (const char* field : {"%h", "%P", "%D", "%an", "%ae", "%aI", "%ar", "%s", "%b"}) format += kUnit + std::string(field);
  // "--" ends the revisions, so that a file named like the hash cannot make it ambiguous.
  const std::string text = output_or_complaint(root, {"show", "--no-patch", format, hash, "--"});
  auto pieces = splitn(text, kUnit, 10);
  if (pieces.size() < 10) throw std::runtime_error("unexpected `git show` output");

  GitCommitDetail detail;
  detail.hash = pieces[0];
  detail.short_hash = first7(pieces[0]);
  detail.parents = words(pieces[2]);
  detail.refs = ref_labels(pieces[3]);
  detail.author = pieces[4];
  detail.authorEmail = pieces[5];
  detail.date = pieces[6];
  detail.relDate = pieces[7];
  detail.subject = pieces[8];
  detail.body = trim_end(pieces[9]);

  const std::string base = detail.parents.empty() ? empty_tree(detail.hash) : detail.parents.front();
  const auto names = git(root, {"diff", "--name-status", "-M", "-z", base, detail.hash, "--"});
  if (!names) throw std::runtime_error("diff --name-status failed");
  const auto numstat = git(root, {"diff", "--numstat", "-M", "-z", base, detail.hash, "--"});
  if (!numstat) throw std::runtime_error("diff --numstat failed");

  detail.files = parse_name_status_z(*names);
  const auto counts = parse_numstat_z(*numstat);
  for (GitCommitFileChange& file : detail.files) {
    auto found = counts.find(file.path);
    if (found == counts.end()) continue;
    std::tie(file.additions, file.deletions) = found->second;
    detail.additions += file.additions.value_or(0);
    detail.deletions += file.deletions.value_or(0);
  }
  return detail;
}

std::string git_commit_diff_impl(const std::string& root, const std::string& hash) {
  check_hash(hash);
  // A merge is shown against its first parent, as its detail lists its files.
  return output_or_complaint(root, {"show", "--no-color", "--stat", "--patch", "--diff-merges=first-parent", hash, "--"});
}

}  // namespace orvane::git
