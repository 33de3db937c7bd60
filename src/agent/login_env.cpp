/*
 * Finds command-line tools for a program whose own environment may lack what the user's shell
 * start-up files set. It runs the login shell, cuts the environment out of its output between two
 * markers, and keeps the result for the life of the process. The PATH folders found there,
 * followed by the usual tool folders, form one ordered list that serves both to look up a program
 * and to build a PATH. The functions in `detail` take their inputs as parameters; the public ones
 * at the end fill them from the cached capture and the current environment.
 */
#include "agent/login_env.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <mutex>

#include "lib/process.hpp"
#include "workspace/paths.hpp"

namespace orvane::agent {

namespace {

// Start-up files may print text of their own, so the wanted part is fenced by markers. They are
// spelled out again inside the two shell commands below and must be changed together; the end
// marker serves both commands.
constexpr std::string_view kEnvStart = "__ORVANE_ENV__";
constexpr std::string_view kEnvEnd = "__ORVANE_END__";
constexpr std::string_view kPathStart = "__ORVANE_PATH__";
// `env -0` ends entries with NUL, not a newline, so values that span several lines survive.
constexpr const char* kEnvCommand = "printf __ORVANE_ENV__; env -0; printf __ORVANE_END__";
constexpr const char* kPathCommand = "printf '__ORVANE_PATH__%s__ORVANE_END__' \"$PATH\"";

// The tool folders that user-level installers put under HOME, in lookup order.
constexpr const char* kHomeToolDirs[] = {".local/bin",      ".claude/local", ".codex/bin", ".bun/bin",
                                         ".npm-global/bin", ".volta/bin",    ".deno/bin"};
// The system folders, always looked in last. Homebrew on Linux keeps its tools under the
// linuxbrew prefix.
constexpr const char* kSystemDirs[] = {"/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin", "/usr/bin"};

// Drops empty entries: "/a::/b:" gives "/a" and "/b". The loop's `<=` is harmless, as a start at
// the very end yields an empty piece.
std::vector<std::string> split_path(std::string_view value) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    if (end > start) dirs.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> login_shell() { return detail::env_text("SHELL"); }

}  // namespace

namespace detail {

// Unset, empty and badly encoded values all read as absent, so callers have a single case to
// handle.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || !workspace::utf8_valid(value)) return std::nullopt;
  return std::string(value);
}

// `-i` and `-l` make the shell both interactive and login, so that it reads both kinds of start-up
// file. Any failure, a thrown one included, becomes nullopt, and the partial output of a run that
// hit the limit is dropped.
std::optional<std::string> run_login_shell(const std::string& shell, const std::string& command,
                                           std::chrono::milliseconds limit) {
  try {
    // The run ends when the shell has closed its outputs and exited, or at the limit, when its
    // whole process group is killed.
    ProcessOutput out = run_process({shell, "-ilc", command}, {.time_limit = limit});
    if (out.timed_out || !out.success()) return std::nullopt;
    return std::move(out.out);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

EnvPairs capture_env(const std::string& shell, std::chrono::milliseconds limit) {
  auto out = run_login_shell(shell, kEnvCommand, limit);
  return out ? parse_env0(*out) : EnvPairs{};
}

// Takes PATH from the captured environment when it names at least one folder. Only otherwise is
// the shell run a second time, to print PATH alone.
std::vector<std::string> capture_path_dirs(const EnvPairs& env, const std::string& shell,
                                           std::chrono::milliseconds limit) {
  for (const auto& [name, value] : env) {
    if (name != "PATH") continue;
    auto dirs = split_path(value);
    if (!dirs.empty()) return dirs;
    break;
  }
  if (shell.empty()) return {};
  auto out = run_login_shell(shell, kPathCommand, limit);
  if (!out) return {};
  std::string text = workspace::utf8_lossy(*out);
  auto start = text.find(kPathStart);
  if (start == std::string::npos) return {};
  start += kPathStart.size();
  auto end = text.find(kEnvEnd, start);
  if (end == std::string::npos) return {};
  return split_path(std::string_view(text).substr(start, end - start));
}

// Order is precedence: login PATH, then home folders, then system ones, with the first of any
// duplicates kept. With no home, {"/usr/bin", "/opt/x"} gains the linuxbrew folder and
// "/usr/local/bin", while "/usr/bin" stays in front.
std::vector<std::string> tool_dirs(const std::vector<std::string>& path_dirs, std::optional<std::string> home) {
  std::vector<std::string> all = path_dirs;
  if (home) {
    for (const char* dir : kHomeToolDirs) all.push_back(*home + "/" + dir);
  }
  for (const char* dir : kSystemDirs) all.emplace_back(dir);
  std::vector<std::string> unique;
  for (auto& dir : all) {
    bool seen = false;
    for (const auto& earlier : unique) seen = seen || earlier == dir;
    if (!seen) unique.push_back(std::move(dir));
  }
  return unique;
}

// The application's own PATH goes last, so a tool folder wins when both hold the same program.
std::string augmented_path(const std::vector<std::string>& tool_dirs, std::optional<std::string> app_path) {
  std::string path;
  for (const auto& dir : tool_dirs) {
    if (!path.empty()) path += ':';
    path += dir;
  }
  if (app_path) {
    if (!path.empty()) path += ':';
    path += *app_path;
  }
  return path;
}

// When no folder has the program, the bare name comes back, which leaves the search to whoever
// runs it. `available_in` relies on this to tell a hit from a miss.
std::string resolve_in(const std::vector<std::string>& tool_dirs, std::string_view name) {
  for (const auto& dir : tool_dirs) {
    std::string candidate = dir + "/" + std::string(name);
    if (exists(candidate)) return candidate;
  }
  return std::string(name);
}

bool available_in(const std::vector<std::string>& tool_dirs, std::optional<std::string> app_path,
                  std::string_view name) {
  // A hit always has a folder and a slash in front, so it can't equal the bare name.
  if (resolve_in(tool_dirs, name) != name) return true;
  if (!app_path) return false;
  for (const auto& dir : split_path(*app_path)) {
    if (exists(dir + "/" + std::string(name))) return true;
  }
  return false;
}

}  // namespace detail

// The output is: whatever the start-up files print, the start marker, NUL-separated
// "NAME=value" entries, the end marker. Both markers are looked for from the beginning.
EnvPairs parse_env0(std::string_view output) {
  if (output.size() < kEnvStart.size()) return {};
  auto start = output.find(kEnvStart);
  auto end = output.find(kEnvEnd);
  // Also refuses an end marker that comes before the start marker or overlaps it, which keeps the
  // length below from wrapping round.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start + kEnvStart.size()) return {};
  std::string_view body = output.substr(start + kEnvStart.size(), end - start - kEnvStart.size());
  EnvPairs pairs;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t cut = body.find('\0', pos);
    if (cut == std::string_view::npos) cut = body.size();
    std::string_view piece = body.substr(pos, cut - pos);
    pos = cut + 1;
    auto eq = piece.find('=');
    // Only the first '=' splits, so "B=x=y" gives B and "x=y". The empty piece after the last NUL,
    // and entries with no name or no '=', are skipped.
    if (piece.empty() || eq == std::string_view::npos || eq == 0) continue;
    pairs.emplace_back(workspace::utf8_lossy(piece.substr(0, eq)), workspace::utf8_lossy(piece.substr(eq + 1)));
  }
  return pairs;
}

// The shell runs on the first call only, and threads that call meanwhile wait for it. An empty
// result is kept too, so a failed capture isn't tried again.
const EnvPairs& login_shell_env() {
  static const EnvPairs env = [] {
    auto shell = login_shell();
    return shell ? detail::capture_env(*shell, kLoginShellLimit) : EnvPairs{};
  }();
  return env;
}

// The first call may run the shell twice, each time up to the limit.
const std::vector<std::string>& login_shell_path_dirs() {
  static const std::vector<std::string> dirs = [] {
    const EnvPairs& env = login_shell_env();
    return detail::capture_path_dirs(env, login_shell().value_or(""), kLoginShellLimit);
  }();
  return dirs;
}

// Only the login folders are cached; HOME is read again on each call.
std::vector<std::string> extra_bin_dirs() { return detail::tool_dirs(login_shell_path_dirs(), detail::env_text("HOME")); }

std::string augmented_path() { return detail::augmented_path(extra_bin_dirs(), detail::env_text("PATH")); }

std::string resolve_bin(std::string_view name) { return detail::resolve_in(extra_bin_dirs(), name); }

bool binary_available(std::string_view name) {
  return detail::available_in(extra_bin_dirs(), detail::env_text("PATH"), name);
}

}  // namespace orvane::agent
