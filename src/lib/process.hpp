// Child processes started from an argument list, without a shell, their two output streams
// collected whole. Every command that runs a program to its end uses this one runner (git, the
// pull-request tools, the login-shell capture, helper programs).
//
// The child gets /dev/null as its standard input (or the given input, read from an anonymous
// file), pipes as its standard output and error, no
// other descriptor of this process (it closes all from 3 up before the program starts), default
// signal dispositions with nothing blocked, and a process group of its own, so that a time limit
// ends the child together with whatever it started. Safe to call from any number of threads.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

struct ProcessOptions {
  // The child's working folder; this process's own when absent.
  std::optional<std::string> cwd;
  // Changes to the inherited environment, in order: a value sets the variable, none removes it.
  // A PATH set here is also where a bare program name is looked for.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // When the child is still running after this long, its process group is killed (SIGKILL) and
  // the run ends with what it had written.
  std::optional<std::chrono::milliseconds> time_limit;
  // The child's standard input, whole: written to an anonymous file first, so that a child that
  // reads it late, or never, cannot stall this side.
  std::optional<std::string> input;
};

struct ProcessOutput {
  int wait_status = 0;  // as waitpid reports it
  bool timed_out = false;
  std::string out;  // standard output, raw bytes
  std::string err;  // standard error, raw bytes

  // The exit code of a child that exited; none when a signal ended it.
  std::optional<int> exit_code() const;
  // Whether the child exited normally with code 0.
  bool success() const { return exit_code() == 0; }
};

// The file that a program name stands for on the search path `path` (as exec would find it): a
// name holding "/" as it is, else the first regular, executable file "<folder>/<name>" (an empty
// folder meaning "."). Throws OsError(ENOENT) when there is none, OsError(EACCES) when only files
// that cannot be run are.
std::string find_program(const std::string& name, std::string_view path);

// The value of `name` in an environment given as "NAME=value" entries (the last entry wins);
// none when no entry names it (child.hpp's `environment_value` reads that as empty).
std::optional<std::string> environment_entry(const std::vector<std::string>& env, std::string_view name);

// Whether `name` is a program on the PATH of that environment.
bool program_on_path(const std::string& name, const std::vector<std::string>& env);

// Runs `argv` (argv[0] the program: a path, or a bare name looked for on PATH) to its end. Throws
// OsError when the child cannot be started, its text "<description> (os error N)": "No such file
// or directory (os error 2)" for a program that is not found, "Invalid argument (os error 22)"
// for an empty list or an argument or variable holding a NUL byte (the input may hold any bytes).
ProcessOutput run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace orvane
