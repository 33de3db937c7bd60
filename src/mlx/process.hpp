// The process steps the local-model commands share: tool look-ups, the runtime's places, a pipe
// drained and thrown away, and one provisioning step run with its standard error streamed as
// progress events. Children run from argument lists (never a shell) through `spawn_piped`
// (`lib/child.hpp`): standard input from /dev/null, a process group of their own, a pidfd.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/process.hpp"
#include "mlx/state.hpp"

namespace orvane::mlx {

// This process's environment with the places' changes applied ("NAME=value" texts).
std::vector<std::string> tool_environment(const MlxPlaces& places);



// The folder of the running executable (or the places' tool folder); empty when unknown.
std::filesystem::path tool_dir(const MlxPlaces& places);

// The full path of "uv" in the tool folder when it is a regular file (links followed), else "uv"
// when it is on PATH, else none.
std::optional<std::string> resolve_uv(const MlxPlaces& places);

// Reads `fd` in reads of 2,048 bytes, discarding them, until end of file or an error; closes it.
void drain_stream(int fd);

// "<app data>/mlx-runtime"; none when the application data folder cannot be determined.
std::optional<std::filesystem::path> mlx_runtime_dir(const MlxPlaces& places);
// "<runtime>/venv/bin/python" when it is a regular file (links followed); none otherwise.
std::optional<std::filesystem::path> mlx_runtime_python(const MlxPlaces& places);

// "Some(<code>)" for a child that exited, "None" for one a signal ended.
std::string exit_text(int wait_status);

// Splits bytes into lines at CR or LF, calling `line` with each finished line's bytes (empty ones
// too). What follows the last line end stays in `pending`.
struct LineSplitter {
  std::string pending;
  void feed(std::string_view bytes, const std::function<void(std::string_view)>& line);
};

// Lossy UTF-8 of `bytes` with ASCII white space trimmed at both ends.
std::string trimmed_text(std::string_view bytes);
// The first `n` Unicode characters of well-formed UTF-8 `text`.
std::string first_chars(std::string_view text, std::size_t n);

// One provisioning step: sends "<label>…", starts `argv` with the environment `env`, sends each
// non-empty stderr line as "<label>: <first 160 characters>" through `progress` (a trailing
// piece without a line end is dropped), waits. None on success, else the failure message
// ("<label> 실행 실패: …", "<label> 대기 실패: …", "<label> 실패 (exit Some(n)|None)").
std::optional<std::string> run_streamed(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                        const std::string& label,
                                        const std::function<void(const std::string&)>& progress);

}  // namespace orvane::mlx
