/*
 * Asks git for the state of a repository through the reading runner and turns the text into
 * structures that can be written as JSON. Both entry points first run a probe and hand back an
 * unfilled result when it fails. The full status takes the NUL-separated v2 listing, which is cut
 * into records and sorted into staged, unstaged and conflicted lists; a path can stand in two of
 * them, so the count of changes is derived rather than summed. The short info counts the lines of
 * the v1 listing instead.
 */
#include "git/status.hpp"

#include <charconv>
#include <optional>

#include "git/runners.hpp"
#include "git/split.hpp"
#include "git/text.hpp"

namespace orvane::git {

namespace {

// One letter of a status code: git's "." (unchanged) and a missing letter read as " ".
std::string letter(std::string_view xy, std::size_t i) {
  if (i >= xy.size() || xy[i] == '.') return " ";
  return std::string(1, xy[i]);
}

// A decimal 32-bit integer, a leading sign allowed, making up the whole text.
std::optional<std::int32_t> read_i32(std::string_view text) {
  // from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping early counts as failure: "12a" leaves end at the "a", and a number beyond 32 bits
  // sets ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// rev-parse is among the commands that read no working tree files, so the probe does not cost an
// extra "git config" run for filter drivers.
const GitArgs kProbe = {"rev-parse", "--is-inside-work-tree"};

}  // namespace

void to_json(nlohmann::json& out, const GitFileStatus& file) {
  out = nlohmann::json{{"path", file.path}, {"origPath", file.origPath}, {"index", file.index}, {"worktree", file.worktree},
                       {"submodule", file.submodule}};
}

// With a path "MM" in both lists and a second path ".M", this gives 1 staged + 1 only unstaged =
// 2, though the lists hold three entries.
std::int32_t changed_count(const GitStatus& status) {
  // an unstaged entry with a staged letter is the same path as one of `staged`
  std::size_t only_unstaged = 0;
  for (const GitFileStatus& file : status.unstaged)
    if (file.index == " " || file.index == "?") ++only_unstaged;
  return static_cast<std::int32_t>(status.conflicted.size() + status.staged.size() + only_unstaged);
}

void to_json(nlohmann::json& out, const GitStatus& status) {
  out = nlohmann::json{{"isRepo", status.isRepo},     {"branch", status.branch},     {"ahead", status.ahead},
                       {"behind", status.behind},     {"upstream", status.upstream}, {"staged", status.staged},
                       {"unstaged", status.unstaged}, {"conflicted", status.conflicted},
                       {"changedCount", changed_count(status)}};
}

void to_json(nlohmann::json& out, const GitInfo& info) {
  out = nlohmann::json{{"isRepo", info.isRepo}, {"branch", info.branch}, {"dirty", info.dirty},
                       {"changedCount", info.changedCount}, {"ahead", info.ahead}, {"behind", info.behind},
                       {"remote", info.remote}};
}

// Files one path under each side that changed: "M." goes to staged, ".M" to unstaged, "MM" to both
// with the same two letters.
void push_changed(GitStatus& status, std::string_view xy, std::string_view path, std::string_view orig_path,
                  std::string_view submodule) {
  GitFileStatus file{std::string(path), std::string(orig_path), letter(xy, 0), letter(xy, 1), std::string(submodule)};
  if (file.index != "?" && file.index != " ") status.staged.push_back(file);
  // The move must stay after the staged copy, which still needs the strings.
  if (file.worktree != " ") status.unstaged.push_back(std::move(file));
}

// From "## main...origin/main [ahead 2, behind 1]" the key "ahead " gives 2. A missing key, no
// digits after it or an overflowing number gives 0.
std::int32_t parse_count(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = line.substr(at + key.size());
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return read_i32(rest.substr(0, digits)).value_or(0);
}

void parse_status_v2(std::string_view text, GitStatus& status) {
  FieldCutter records(text, '\0');
  while (auto next = records.next()) {
    const std::string_view record = *next;
    // A text that ends in NUL yields a last empty field, and record[0] below needs at least one
    // character.
    if (record.empty()) continue;
    if (record.starts_with("# ")) {
      if (record.starts_with("# branch.head ")) {
        status.branch = record.substr(14);
      } else if (record.starts_with("# branch.upstream ")) {
        status.upstream = record.substr(18);
      } else if (record.starts_with("# branch.ab ")) {
        // "+2 -1" becomes ahead 2 and behind 1: the sign selects the field and is cut off, so
        // behind is stored as a positive number.
        for (std::string_view word : split_white(record.substr(12))) {
          if (word.starts_with('+')) status.ahead = read_i32(word.substr(1)).value_or(0);
          if (word.starts_with('-')) status.behind = read_i32(word.substr(1)).value_or(0);
        }
      }
      continue;
    }
    switch (record[0]) {
      case '1': {
        // The limit keeps spaces in the path, since the ninth piece is the uncut rest: "a b.txt"
        // stays whole.
        auto pieces = splitn(record, ' ', 9);
        if (pieces.size() == 9) push_changed(status, pieces[1], pieces[8], "", pieces[2]);
        break;
      }
      case '2': {
        // The source path is the next field of the text, taken even when the record is malformed.
        const std::string_view source = records.next().value_or("");
        // One more piece than an ordinary change, because a rename or copy score stands before the
        // path.
        auto pieces = splitn(record, ' ', 10);
        if (pieces.size() == 10) push_changed(status, pieces[1], pieces[9], source, pieces[2]);
        break;
      }
      case 'u': {
        auto pieces = splitn(record, ' ', 11);
        if (pieces.size() == 11) {
          status.conflicted.push_back(
              {std::string(pieces[10]), "", letter(pieces[1], 0), letter(pieces[1], 1), std::string(pieces[2])});
        }
        break;
      }
      case '?':
        // Index "?" is what makes changed_count include an untracked path, which is never in
        // staged.
        if (record.size() >= 2) status.unstaged.push_back({std::string(record.substr(2)), "", "?", "?"});
        break;
      default:  // "!" (ignored) and anything newer
        break;
    }
  }
}

GitStatus git_status_impl(const std::string& root) { return git_status_impl(root, ""); }

GitStatus git_status_impl(const std::string& root, const std::string& folder) {
  GitStatus status;
  if (!git(root, kProbe)) return status;
  status.isRepo = true;
  GitArgs args = {"status", "--porcelain=v2", "--branch", "-z"};
  std::string dir = root;
  if (!folder.empty()) {
    // The folder is a path of the listing, so relative to the top folder, and one path.
    dir = top_folder(root);
    // This is an option of git itself, so it must precede "status"; command_at skips it and still
    // finds the command. With it, a folder named "a*" matches only that name.
    args.insert(args.begin(), "--literal-pathspecs");
    args.insert(args.end(), {"--untracked-files=all", "--", folder});
  }
  // When the status run itself fails, the lists stay empty while isRepo remains true.
  parse_status_v2(git(dir, args).value_or(""), status);
  return status;
}

GitInfo git_info_impl(const std::string& root) {
  GitInfo info;
  if (!git(root, kProbe)) return info;
  info.isRepo = true;
  // Empty on a branch without commits, where HEAD cannot be resolved; a detached HEAD reads as
  // "HEAD".
  info.branch = git(root, {"rev-parse", "--abbrev-ref", "HEAD"}).value_or("");
  info.remote = git(root, {"remote", "get-url", "origin"}).value_or("");
  const std::string text = git(root, {"status", "--porcelain=v1", "--branch"}).value_or("");
  bool first = true;
  for (std::string_view line : split_lines(text)) {
    // Only the first line can be the branch header; each other non-blank line is one changed path,
    // a rename included.
    if (first && line.size() >= 2 && line.starts_with("##")) {
      info.ahead = parse_count(line, "ahead ");
      info.behind = parse_count(line, "behind ");
    } else if (!trim(line).empty()) {
      ++info.changedCount;
    }
    first = false;
  }
  info.dirty = info.changedCount > 0;
  return info;
}

}  // namespace orvane::git
