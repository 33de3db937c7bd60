#include "git/runners.hpp"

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

std::vector<std::string> read_command_line(const std::string& root, const GitArgs& args) {
  std::vector<std::string> argv = {"git", "-C", root, "-c", "core.quotepath=off", "-c", "color.ui=never",
                                   "-c", "core.fsmonitor=false"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

const ProcessOptions& read_options() {
  static const ProcessOptions options = [] {
    ProcessOptions o;
    o.env = {{"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}, {"GIT_PAGER", "cat"}, {"GIT_OPTIONAL_LOCKS", "0"}};
    return o;
  }();
  return options;
}

std::optional<std::string> git(const std::string& root, const GitArgs& args) {
  try {
    ProcessOutput run = run_process(read_command_line(root, args), read_options());
    if (!run.success()) return std::nullopt;
    return std::string(trim_end(workspace::utf8_lossy(run.out)));
  } catch (const OsError&) {
    return std::nullopt;
  }
}

ProcessOutput git_output(const std::string& root, const GitArgs& args) {
  return run_process(read_command_line(root, args), read_options());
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
