/*
 * Owner and paths are checked before git runs, so bad input throws with nothing written. Git then
 * tells the common folder and the place of `root` in the work tree, which give the file, the
 * markers and the line prefix. The new text is built in memory, the old block dropped and a fresh
 * one appended, and written only if it differs.
 */
#include "git/exclude.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "git/runners.hpp"
#include "git/split.hpp"
#include "workspace/atomic_write.hpp"

namespace orvane::git {

namespace fs = std::filesystem;

void to_json(nlohmann::json& out, const ExcludeResult& result) {
  out = nlohmann::json{{"isRepo", result.isRepo}, {"changed", result.changed}};
}

namespace {

bool plain_name(const std::string& s, bool slash) {
  if (s.empty()) return false;
  for (char c : s) {
    // Newlines, spaces, "*", "!" and "#" fail in either mode, so a value can neither leave its
    // line nor act as a wildcard, negation or comment.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || (slash && ((c >= 'A' && c <= 'Z') || c == '.' || c == '_' || c == '/'));
    if (!ok) return false;
  }
  return true;
}

void check_path(const std::string& p) {
  bool ok = plain_name(p, true) && p.front() != '/';
  if (ok) {
    std::stringstream parts(p);
    std::string part;
    while (std::getline(parts, part, '/')) {
      if (part == "." || part == "..") ok = false;
    }
  }
  if (!ok) throw std::invalid_argument("invalid path: \"" + p + "\"");
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

ExcludeResult git_exclude_set_impl(const std::string& root, const std::string& owner, const std::vector<std::string>& paths) {
  if (!plain_name(owner, false)) throw std::invalid_argument("invalid owner: \"" + owner + "\"");
  for (const std::string& p : paths) check_path(p);
  ExcludeResult result;
  if (git(root, {"rev-parse", "--is-inside-work-tree"}).value_or("") != "true") return result;
  const auto common = git(root, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
  if (!common || common->empty()) return result;
  result.isRepo = true;
  // Empty at the top folder, otherwise ending in "/": with "src/" the path ".claude/x/" is listed
  // as "/src/.claude/x/".
  const std::string prefix = git(root, {"rev-parse", "--show-prefix"}).value_or("");
  fs::path dir = fs::path(*common).is_absolute() ? fs::path(*common) : fs::path(root) / *common;
  const fs::path file = dir / "info" / "exclude";

  const std::string begin = "# >>> orvane " + owner + " /" + prefix + " (kept by the application)";
  const std::string end = "# <<< orvane " + owner + " /" + prefix;
  const std::string before = fs::exists(file) ? read_all(file) : std::string();

  // the text without this block, then the block anew
  std::string kept;
  bool inside = false;
  bool found = false;
  for (std::string_view line : split_lines(before)) {
    // The whole line must match, so blocks of another owner or folder are kept like the user's
    // lines.
    if (!inside && line == begin) {
      inside = found = true;
      continue;
    }
    if (inside) {
      if (line == end) inside = false;
      continue;
    }
    kept.append(line);
    // A last line without a newline gains one, so the block's first marker starts on its own line.
    kept.push_back('\n');
  }
  // nothing of ours there and nothing to list: the user's file stays as it is
  if (!found && paths.empty()) return result;
  std::string next = kept;
  if (!paths.empty()) {
    next += begin + "\n";
    for (const std::string& p : paths) next += "/" + prefix + p + "\n";
    next += end + "\n";
  }
  // Lines that followed the old block now precede it, so even an unchanged set can cause one
  // rewrite.
  if (next == before) return result;
  workspace::atomic_write(file.string(), next);
  result.changed = true;
  return result;
}

}  // namespace orvane::git
