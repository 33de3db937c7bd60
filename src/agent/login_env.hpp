// The environment of the user's login shell and the tool folders built from it: what child
// processes (agent runs, CLI detection, the usage meters, terminal sessions) need to see besides
// the application's own environment.
//
// Each capture runs the login shell at most once per process, on the first caller's thread (later
// callers wait for it), with its input at the null device and a 10-second limit: a start-up file
// that hangs has its process group killed and gives an empty capture. An empty capture is kept.
// Nothing here reports an error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::agent {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// How long a login shell may take to print its environment.
inline constexpr std::chrono::seconds kLoginShellLimit{10};

// The login shell's environment, in the order it printed it; empty when the capture failed.
const EnvPairs& login_shell_env();
// The folders of the login shell's PATH (empty segments dropped, repeats kept).
const std::vector<std::string>& login_shell_path_dirs();

// The pairs between the markers of a capture's output (see the .cpp); pure.
EnvPairs parse_env0(std::string_view output);

// The tool folders: the login PATH folders, the tool folders under HOME, then the system folders,
// first occurrence kept.
std::vector<std::string> extra_bin_dirs();
// The PATH for child processes: the tool folders, then the application's own PATH whole.
std::string augmented_path();
// The first "<tool folder>/<name>" that exists (following links), else `name` unchanged.
std::string resolve_bin(std::string_view name);
// Whether `name` exists in a tool folder or in a folder of the application's own PATH.
bool binary_available(std::string_view name);

// The pieces of the above with their inputs given, for callers and tests that choose them.
namespace detail {
// Runs `shell -ilc <command>` and returns its standard output when it exits with status 0 within
// `limit`; none otherwise (also when it cannot be started).
std::optional<std::string> run_login_shell(const std::string& shell, const std::string& command,
                                           std::chrono::milliseconds limit);
EnvPairs capture_env(const std::string& shell, std::chrono::milliseconds limit);
std::vector<std::string> capture_path_dirs(const EnvPairs& env, const std::string& shell,
                                           std::chrono::milliseconds limit);
std::vector<std::string> tool_dirs(const std::vector<std::string>& path_dirs, std::optional<std::string> home);
std::string augmented_path(const std::vector<std::string>& tool_dirs, std::optional<std::string> app_path);
std::string resolve_in(const std::vector<std::string>& tool_dirs, std::string_view name);
bool available_in(const std::vector<std::string>& tool_dirs, std::optional<std::string> app_path,
                  std::string_view name);
// An environment variable that is set, valid UTF-8 and not empty.
std::optional<std::string> env_text(const char* name);
}  // namespace detail

}  // namespace orvane::agent
