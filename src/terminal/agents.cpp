/*
 * Finds which agent a command line runs and which conversation a terminal session belongs to.
 * Command lines and arguments are answered by plain text matching. Logs take a longer path: the
 * candidate functions walk a folder tree, read an id and a folder from the head of each log and
 * return them with file times, and choose_log then picks one for a given folder and creation time.
 * Headers are remembered between calls in a map guarded by a mutex, so an unchanged log costs a
 * statx and no read.
 */
#include "terminal/agents.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "workspace/paths.hpp"

namespace orvane::terminal {

namespace fs = std::filesystem;

namespace {

// Inclusive limit in milliseconds: a log started 60000 ms from the session still counts as near,
// one at 61000 does not.
constexpr std::uint64_t kNearMs = 60000;

// The views point into the caller's text and must not outlive it. Quotes have no meaning here, so
// a quoted path with a space becomes two words.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string_view base_name(std::string_view word) {
  auto cut = word.find_last_of("/\\");
  return cut == std::string_view::npos ? word : word.substr(cut + 1);
}

// A time before the epoch becomes 0, since the unsigned cast would turn it into a huge value.
// Nanoseconds are cut, not rounded: 1 s and 999999 ns give 1000.
std::uint64_t ms_of(std::int64_t sec, std::uint32_t nsec) {
  if (sec < 0) return 0;
  return static_cast<std::uint64_t>(sec) * 1000 + nsec / 1000000;
}

// Regular "*.jsonl" files at most `levels` below `root`, not following links; unreadable parts
// are skipped.
template <class F>
void walk_logs(const fs::path& root, int levels, F&& on_file) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  if (ec) return;
  while (it != end) {
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    // The link's own status is asked for, so a link counts as neither a folder nor a regular file
    // below.
    auto status = entry.symlink_status(sec);
    if (!sec) {
      // depth() is 0 for entries directly in the root. With levels 3, a folder at depth 2 is not
      // entered, so the deepest files looked at are at depth 2, three levels down.
      if (fs::is_directory(status) && it.depth() + 1 >= levels) it.disable_recursion_pending();
      if (fs::is_regular_file(status) && entry.path().extension() == ".jsonl") on_file(entry.path());
    }
    it.increment(ec);
    if (ec) {
      // An entry that cannot be read ends only its own folder.
      ec.clear();
      // pop must not be called on an end iterator.
      if (it == end) break;
      it.pop(ec);
      if (ec) break;
    }
  }
}

// Null for a non-object, a missing key or a value that is not a string. The pointer leads into v,
// so copy the string before v goes away.
const std::string* string_member(const nlohmann::json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// Claude is tested first, so a path matching both agents is claude. The folder tests search the
// whole word, which is how "/opt/codex/bin/codex.js" matches although its base name is "codex.js".
std::optional<std::string> path_agent(std::string_view word) {
  std::string_view base = base_name(word);
  if (base == "claude" || word.find("/claude-code/") != std::string_view::npos ||
      word.find("/claude/versions/") != std::string_view::npos)
    return "claude";
  if (base == "codex" || word.find("/codex/") != std::string_view::npos) return "codex";
  return std::nullopt;
}

std::optional<std::string> command_agent(std::string_view command) {
  auto w = words(command);
  if (w.empty()) return std::nullopt;
  std::size_t at = 0;
  if (base_name(w[0]) == "env") {
    // A lone "env" has no second word to look at.
    if (w.size() < 2) return std::nullopt;
    at = 1;
  }
  if (auto agent = path_agent(w[at])) return agent;
  std::string_view base = base_name(w[at]);
  if (base == "bun" || base == "node" || base == "deno") {
    // Options and subcommands of the runner are simply words that match nothing: in "bun x
    // /opt/codex/bin/codex.js" the "x" is passed over and the path decides.
    for (std::size_t i = at + 1; i < w.size(); ++i)
      if (auto agent = path_agent(w[i])) return agent;
  }
  return std::nullopt;
}

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == name) {
      if (i + 1 == args.size()) return std::nullopt;
      const std::string& next = args[i + 1];
      if (!next.empty() && next[0] == '-') return std::nullopt;
      return next;
    }
    // The size test demands at least one character after the "=", and also keeps the index in
    // range. "--name=" is therefore passed over and the search goes on, while a separate empty
    // argument after "--name" is returned as an empty value.
    if (a.size() > name.size() + 1 && a.starts_with(name) && a[name.size()] == '=') return a.substr(name.size() + 1);
  }
  return std::nullopt;
}

// The arguments are expected without the program name, since codex's "resume" is looked for at
// index 0. For claude, a "--session-id" that yields no value falls through to "--resume".
std::optional<std::string> resume_id_in_args(const std::optional<std::string>& agent,
                                             const std::vector<std::string>& args) {
  if (agent == "claude") {
    if (auto id = option_value(args, "--session-id")) return id;
    return option_value(args, "--resume");
  }
  if (agent == "codex" && args.size() >= 2 && args[0] == "resume" && !args[1].starts_with('-')) return args[1];
  return std::nullopt;
}

// A path made only of separators, such as "/", becomes empty.
std::string normalized_cwd(std::string_view cwd) {
  while (!cwd.empty() && (cwd.back() == '/' || cwd.back() == '\\')) cwd.remove_suffix(1);
  return std::string(cwd);
}

namespace {

using Header = std::optional<std::pair<std::string, std::string>>;  // (id, folder) of a log

Header codex_header(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and fails
  // the next test. That test must come first, because value() throws on a non-object.
  auto meta = nlohmann::json::parse(line, nullptr, false);
  if (!meta.is_object() || meta.value("type", nlohmann::json()) != "session_meta" || !meta.contains("payload"))
    return std::nullopt;
  const auto* id = string_member(meta["payload"], "id");
  const auto* cwd = string_member(meta["payload"], "cwd");
  if (!id || !cwd) return std::nullopt;
  return std::pair{*id, *cwd};
}

Header claude_header(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::optional<std::string> id, cwd;
  std::string stem = path.stem().string();
  // A file name that is valid UTF-8 settles the id, and the lines are then read only for the
  // folder. "sessionId" is consulted only when the name is not valid UTF-8.
  if (workspace::utf8_valid(stem)) id = stem;
  std::string line;
  // Blank and malformed lines count towards the 256 too, which bounds the work on a log that never
  // names a folder.
  for (int n = 0; n < 256 && !(id && cwd) && std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto v = nlohmann::json::parse(line, nullptr, false);
    if (!v.is_object()) continue;
    if (!id)
      if (const auto* s = string_member(v, "sessionId")) id = *s;
    if (!cwd)
      if (const auto* s = string_member(v, "cwd")) cwd = *s;
  }
  if (!id || !cwd) return std::nullopt;
  return std::pair{std::move(*id), std::move(*cwd)};
}

// What a log's header said, kept while the file is unchanged: a session whose log never turns
// up is listed every second, and its folder's thousands of logs are then only looked at.
struct Known {
  std::uint64_t inode = 0, size = 0;
  std::int64_t mtime_ns = 0;
  // Empty when the log had no usable header; that answer is remembered too.
  Header header;
};
std::mutex known_mutex;
// Keyed by reader kind and root, then by full path, so the two readers never share a header even
// for the same root.
std::map<std::pair<int, std::string>, std::unordered_map<std::string, Known>> known_logs;

// Takes the remembered headers out under the lock, walks without it, then stores a freshly built
// map. Slow disk reads thus never hold up another caller. An overlapping call for the same key may
// find nothing remembered and read the files again; the last to finish leaves its map.
std::vector<LogCandidate> candidates(int kind, const fs::path& root, int levels, Header (*read)(const fs::path&)) {
  std::unordered_map<std::string, Known> before;
  {
    std::lock_guard lock(known_mutex);
    before = std::move(known_logs[{kind, root.string()}]);
  }
  std::unordered_map<std::string, Known> now;
  std::vector<LogCandidate> out;
  walk_logs(root, levels, [&](const fs::path& path) {
    // Only the part below the root is compared, so a "subagents" folder above or in the root's own
    // path excludes nothing.
    if (kind == 1) {
      for (const auto& part : path.lexically_relative(root))
        if (part == "subagents") return;
    }
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME | STATX_SIZE | STATX_INO, &st) != 0)
      return;
    Known k{st.stx_ino, st.stx_size, st.stx_mtime.tv_sec * 1'000'000'000LL + st.stx_mtime.tv_nsec, std::nullopt};
    auto old = before.find(path.string());
    if (old != before.end() && old->second.inode == k.inode && old->second.size == k.size &&
        old->second.mtime_ns == k.mtime_ns) {
      k.header = std::move(old->second.header);
    } else {
      // The stamp was taken before this read. If the log grows in between, its size differs at the
      // next call and it is read again.
      k.header = read(path);
    }
    if (k.header) {
      LogCandidate c{k.header->first, k.header->second, 0, 0};
      c.modified_ms = (st.stx_mask & STATX_MTIME) ? ms_of(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec) : 0;
      // Not every filesystem reports a creation time, so the mask is checked and the modification
      // time, set just above, stands in.
      c.started_ms = (st.stx_mask & STATX_BTIME) ? ms_of(st.stx_btime.tv_sec, st.stx_btime.tv_nsec) : c.modified_ms;
      out.push_back(std::move(c));
    }
    // Logs without a header are stored as well, or they would be read on every call.
    now.emplace(path.string(), std::move(k));
  });
  std::lock_guard lock(known_mutex);
  known_logs[{kind, root.string()}] = std::move(now);  // files gone are forgotten
  return out;
}

}  // namespace

std::vector<LogCandidate> codex_candidates(const fs::path& sessions_dir) {
  return candidates(0, sessions_dir, 5, codex_header);
}

std::vector<LogCandidate> claude_candidates(const fs::path& projects_dir) {
  return candidates(1, projects_dir, 3, claude_header);
}

// One pass tracks both the nearest and the newest match; a near log wins even when another was
// modified later.
std::optional<std::string> choose_log(const std::vector<LogCandidate>& candidates, std::string_view cwd,
                                      std::uint64_t created_ms, const std::set<std::string, std::less<>>& claimed) {
  const std::string folder = normalized_cwd(cwd);
  const LogCandidate* nearest = nullptr;
  std::uint64_t nearest_gap = 0;
  const LogCandidate* newest = nullptr;
  for (const auto& c : candidates) {
    if (normalized_cwd(c.cwd) != folder || claimed.contains(c.id)) continue;
    // The smaller is taken from the larger, as an unsigned difference would wrap for a log started
    // before the session.
    std::uint64_t gap = c.started_ms > created_ms ? c.started_ms - created_ms : created_ms - c.started_ms;
    if (gap <= kNearMs && (!nearest || gap < nearest_gap)) {
      nearest = &c;
      nearest_gap = gap;
    }
    if (!newest || c.modified_ms >= newest->modified_ms) newest = &c;
  }
  if (nearest) return nearest->id;
  if (newest) return newest->id;
  return std::nullopt;
}

}  // namespace orvane::terminal
