#include "git/runners.hpp"

#include <algorithm>
#include <cstdlib>

#include "git/split.hpp"
#include "git/text.hpp"
#include "lib/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::git {

void to_json(nlohmann::json& out, const GitOpResult& result) {
  out = nlohmann::json{{"ok", result.ok}, {"output", result.output}};
}

std::string join_output(std::string_view out, std::string_view err) {
  const std::string text_out = workspace::utf8_lossy(out);
  const std::string text_err = workspace::utf8_lossy(err);
  std::string output(trim(text_out));
  const std::string_view trimmed_err = trim(text_err);
  if (!trimmed_err.empty()) {
    if (!output.empty()) output += '\n';
    output += trimmed_err;
  }
  return output;
}

namespace {

// Settings of every parsed run, before the git command: plain output, and none of the programs
// that a configuration can name for a read (the file system monitor, hooks such as the one run
// when a diff refreshes the index, signature checks in the history, the pager).
const GitArgs kReadSettings = {"--no-pager",
                               "-c", "core.quotepath=off",
                               "-c", "color.ui=never",
                               "-c", "core.fsmonitor=false",
                               "-c", "core.hooksPath=/dev/null",
                               "-c", "log.showSignature=false"};

// Where the git command's name stands in `args`: after git's own options, of which "-c" and "-C"
// take the next argument. args.size() when there is none.
std::size_t command_at(const GitArgs& args) {
  std::size_t at = 0;
  while (at < args.size() && args[at].starts_with('-')) at += (args[at] == "-c" || args[at] == "-C") ? 2 : 1;
  return std::min(at, args.size());
}

// The options that follow the command's name. External diff programs and text conversions (named
// by the configuration, or per path through attributes) are off; a submodule is never entered,
// neither for its own diff (git would run one there without these options) nor to ask whether its
// working tree is dirty (git would run a status there, with that repository's filters).
const GitArgs& command_options(std::string_view command) {
  static const GitArgs none;
  static const GitArgs diff = {"--no-ext-diff", "--no-textconv", "--submodule=short", "--ignore-submodules=dirty"};
  static const GitArgs history = {"--no-ext-diff", "--no-textconv", "--submodule=short"};
  static const GitArgs status = {"--ignore-submodules=dirty"};
  if (command == "diff") return diff;
  if (command == "show" || command == "log") return history;
  if (command == "status") return status;
  return none;
}

// Commands that never read a file of the working tree, so no filter driver can run in them.
bool reads_no_files(std::string_view command) {
  for (std::string_view name : {"rev-parse", "config", "for-each-ref", "remote", "symbolic-ref", "worktree"})
    if (command == name) return true;
  return false;
}

// The environment of every parsed run.
ProcessOptions plain_read() {
  ProcessOptions options;
  options.env = {{"LC_ALL", "C"},
                 {"LANGUAGE", std::nullopt},
                 {"GIT_PAGER", "cat"},
                 {"GIT_OPTIONAL_LOCKS", "0"},
                 // No transport at all: reading an object that a partial clone lacks would
                 // otherwise fetch it, through the ssh command or remote helper the configuration names.
                 {"GIT_ALLOW_PROTOCOL", ""}};
  return options;
}

// The names of the filter drivers that git's configuration for `root` defines (any scope), each
// once: the subsections of the keys "filter.<name>.<key>". Empty when git cannot list them.
std::vector<std::string> filter_drivers(const std::string& root) {
  std::vector<std::string> names;
  ProcessOutput listed;
  try {
    listed = run_process(read_command_line(root, {"config", "-z", "--name-only", "--get-regexp", "^filter\\."}),
                         plain_read());
  } catch (const OsError&) {
    return names;
  }
  if (!listed.success()) return names;  // 1: no such key
  for (std::string_view key : split(listed.out, '\0')) {
    const std::size_t first = key.find('.');
    const std::size_t last = key.rfind('.');
    if (first == std::string_view::npos || last == first) continue;  // no driver name
    std::string name(key.substr(first + 1, last - first - 1));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

// The environment of a parsed run. A command that may read the working tree's files also gets
// every configured filter driver emptied (no clean, smudge or process command, not required),
// in git's numbered configuration variables, which carry any driver name as it is, "=" and all;
// numbered settings the user's environment already has stay, before these.
ProcessOptions read_options(const std::string& root, const GitArgs& args) {
  ProcessOptions options = plain_read();
  const std::size_t at = command_at(args);
  if (at == args.size() || reads_no_files(args[at])) return options;
  const std::vector<std::string> drivers = filter_drivers(root);
  if (drivers.empty()) return options;
  std::size_t count = 0;
  if (const char* inherited = std::getenv("GIT_CONFIG_COUNT")) {
    const std::string_view text(inherited);
    if (!text.empty() && text.size() < 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      count = std::stoul(std::string(text));
  }
  for (const std::string& name : drivers) {
    for (const char* key : {"clean", "smudge", "process", "required"}) {
      const std::string n = std::to_string(count++);
      options.env.emplace_back("GIT_CONFIG_KEY_" + n, "filter." + name + "." + key);
      options.env.emplace_back("GIT_CONFIG_VALUE_" + n, std::string_view(key) == "required" ? "false" : "");
    }
  }
  options.env.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
  return options;
}

std::vector<std::string> read_command_line(const std::string& root, const GitArgs& args) {
  std::vector<std::string> argv = {"git", "-C", root};
  argv.insert(argv.end(), kReadSettings.begin(), kReadSettings.end());
  const std::size_t at = command_at(args);
  argv.insert(argv.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, args.size())));
  if (at < args.size()) {
    const GitArgs& options = command_options(args[at]);
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), args.begin() + static_cast<std::ptrdiff_t>(at + 1), args.end());
  }
  return argv;
}

std::optional<std::string> git(const std::string& root, const GitArgs& args) {
  try {
    ProcessOutput run = run_process(read_command_line(root, args), read_options(root, args));
    if (!run.success()) return std::nullopt;
    return std::string(trim_end(workspace::utf8_lossy(run.out)));
  } catch (const OsError&) {
    return std::nullopt;
  }
}

ProcessOutput git_output(const std::string& root, const GitArgs& args) {
  return run_process(read_command_line(root, args), read_options(root, args));
}

namespace {

const ProcessOptions& op_options() {
  static const ProcessOptions options = [] {
    ProcessOptions o;
    o.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_EDITOR", "true"}, {"GIT_SSH_COMMAND", "ssh -oBatchMode=yes"}};
    return o;
  }();
  return options;
}

GitOpResult run_op(const std::string& root, const GitArgs& args, const ProcessOptions& options) {
  std::vector<std::string> argv = {"git", "-C", root};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOutput run = run_process(argv, options);
  return {run.success(), join_output(run.out, run.err)};
}

}  // namespace

GitOpResult git_op(const std::string& root, const GitArgs& args) { return run_op(root, args, op_options()); }

GitOpResult git_op(const std::string& root, const GitArgs& args, std::string input) {
  ProcessOptions options = op_options();
  options.input = std::move(input);
  return run_op(root, args, options);
}

std::string top_folder(const std::string& root) {
  // The raw bytes: a top folder whose name is not UTF-8 stays the same folder.
  ProcessOutput top = git_output(root, {"rev-parse", "--show-toplevel"});
  std::string dir = std::move(top.out);
  if (dir.ends_with('\n')) dir.pop_back();
  if (!top.success() || dir.empty()) return root;
  return dir;
}

std::string canon(const std::string& path) {
  auto resolved = workspace::canonical(path);
  return resolved ? workspace::utf8_lossy(*resolved) : path;
}

}  // namespace orvane::git
