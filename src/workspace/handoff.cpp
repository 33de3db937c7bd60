/*
 * Hands files and web addresses to the desktop by starting helper programs and waiting for them to
 * end. Workspace paths are resolved and checked for existence first, addresses for their scheme,
 * and then `gio open` receives the target. Revealing a file asks the file manager over the session
 * bus and falls back to opening a folder. Failing to start a helper throws `OsError`, which only
 * the file manager step catches.
 */
#include "workspace/handoff.hpp"

#include "lib/percent.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"

extern char** environ;

namespace orvane::workspace {

namespace {

// `prefix` must be given in lower case, since only `text` is folded.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The `--` keeps a target that begins with a dash from being read as an option.
void gio_open(const std::string& target) { run_and_wait({"gio", "open", "--", target}); }

// Asks the file manager to show `path` selected; false when that could not be done.
bool show_in_file_manager(const std::string& path) {
  const std::string items = "['" + file_uri(path) + "']";  // the address holds no quote or backslash
  try {
    int status = run_and_wait({"gdbus", "call", "--session", "--timeout", "10", "--dest",
                               "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
                               "--method", "org.freedesktop.FileManager1.ShowItems", items, "''"});
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  } catch (const OsError&) {
    // No `gdbus` to start is no error here: false sends `reveal_path` to its fallback.
    return false;
  }
}

}  // namespace

// `argv` needs at least the program's name, which is searched for in PATH. No shell is involved,
// so spaces and quotes in arguments stay literal.
int run_and_wait(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // `posix_spawnp` returns the error number itself and does not report it through errno.
  if (error != 0) throw OsError(error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

std::string file_uri(const std::string& path) {
  std::string absolute = path;
  if (!absolute.starts_with('/')) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) absolute = join(cwd, path);
  }
  return "file://" + percent_encode_path(absolute);
}

void open_url(const std::string& url) {
  // The argument is passed on as a C string, which would end at the NUL, so the opened address
  // would differ from the checked one.
  if (url.find('\0') != std::string::npos) throw std::runtime_error("invalid URL: must not contain a NUL byte");
  if (!starts_with_ascii_ci(url, "http://") && !starts_with_ascii_ci(url, "https://")) {
    throw std::runtime_error("only http(s) URLs may be opened");
  }
  gio_open(url);
}

void open_external(const std::string& root, const std::string& rel) {
  const std::string path = resolve(root, rel);
  if (!entry_exists(path)) throw std::runtime_error("path does not exist: " + rel);
  gio_open(path);
}

void reveal_path(const std::string& root, const std::string& rel) {
  const std::string path = resolve(root, rel);
  if (!entry_exists(path)) throw std::runtime_error("path does not exist: " + rel);
  if (show_in_file_manager(path)) return;
  auto folder = parent_of(path);
  // Without a parent the path itself is opened; an empty parent means a bare relative name, whose
  // folder is the current one.
  gio_open(!folder ? path : folder->empty() ? std::string(".") : *folder);
}

void note_download(const std::string& root, const std::string& rel) {
  // Notes on this system are always whole on disk: there is nothing to fetch.
  (void)resolve(root, rel);
}

nlohmann::json icloud_workspace_root() {
  const char* home = std::getenv("HOME");
  if (!home) throw std::runtime_error("cannot resolve the macOS home directory");
  const std::string path = join(join(join(join(home, "Library"), "Mobile Documents"), "iCloud~orvane"), "Documents");
  // A missing folder answers null, while an unset HOME is an error.
  if (!is_directory(path)) return nullptr;
  return utf8_lossy(path);
}

}  // namespace orvane::workspace
