// The four ways the git commands run git: `git` and `git_output` for reading (their output is
// parsed), `git_op` for changing a repository (its output is shown), and `canon` for comparing
// paths. git is the program named `git` on this process's PATH, given "-C <root>" and then the
// arguments, each as one argument, without a shell; the runs have no time limit.
//
// Runs that are parsed read the same whatever the user's language, and never start a program
// that the configuration names (the repository's, and the user's own as well): LC_ALL=C without
// LANGUAGE, no pager, "-c core.quotepath=off -c color.ui=never", and GIT_OPTIONAL_LOCKS=0 so
// that a status poll never takes the index lock from the user's own git. What a configuration or
// an attributes file could make such a run start is switched off: the file system monitor
// (core.fsmonitor=false), hooks (core.hooksPath=/dev/null), signature checks of the history
// (log.showSignature=false), external diff programs and text conversions (--no-ext-diff
// --no-textconv after diff, show and log), every configured filter driver (its clean, smudge and
// process commands emptied, for each command that may read a file of the working tree), any
// transport (GIT_ALLOW_PROTOCOL empty, so that a partial clone never fetches what it lacks), and
// submodules (never entered: --submodule=short, and --ignore-submodules=dirty for diff and
// status, so their own configuration never runs). Changing runs keep the user's locale, hooks and
// filters, and switch git's prompts off. All of them may run on any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/process.hpp"

namespace orvane::git {

using GitArgs = std::vector<std::string>;

// The answer of every command that changes a repository.
struct GitOpResult {
  bool ok = false;
  // Standard output, trimmed, then "\n" and standard error, trimmed; the line break stands only
  // when both are non-empty.
  std::string output;
};
void to_json(nlohmann::json& out, const GitOpResult& result);

// The text of a GitOpResult made from the two raw streams.
std::string join_output(std::string_view out, std::string_view err);

// The command line of a parsed run: "git -C <root>", the settings above, `args` with the
// command's own options after its name.
std::vector<std::string> read_command_line(const std::string& root, const GitArgs& args);
// The options of that run: its environment (the locale, no pager, no optional locks, and the
// configured filter drivers emptied where the command may read the working tree's files). Runs
// "git config" for the drivers' names. Blocking.
ProcessOptions read_options(const std::string& root, const GitArgs& args);

// Standard output decoded as UTF-8 (ill-formed bytes replaced) without its trailing white space;
// nothing when git could not be started or did not exit with code 0.
std::optional<std::string> git(const std::string& root, const GitArgs& args);

// The finished run, whatever its exit status. Throws OsError when git cannot be started.
ProcessOutput git_output(const std::string& root, const GitArgs& args);

// A changing run, with GIT_TERMINAL_PROMPT=0, GIT_EDITOR=true and GIT_SSH_COMMAND="ssh
// -oBatchMode=yes": `ok` when git exited with code 0. Throws OsError when git cannot be started.
GitOpResult git_op(const std::string& root, const GitArgs& args);
// The same with `input` as git's standard input (a path list read with "--pathspec-from-file=-").
GitOpResult git_op(const std::string& root, const GitArgs& args, std::string input);

// The folder that the status's paths are relative to: the top folder of the working tree that
// holds `root`, as git's raw bytes; `root` itself outside one. Throws OsError when git cannot be
// started.
std::string top_folder(const std::string& root);

// The canonical absolute form of `path` (links resolved) as UTF-8; `path` unchanged when it
// cannot be resolved.
std::string canon(const std::string& path);

}  // namespace orvane::git
