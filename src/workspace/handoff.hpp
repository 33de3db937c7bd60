// Hand-off to the desktop: web addresses and workspace entries are opened with `gio open`,
// entries are shown in the file manager through its D-Bus interface (`gdbus call` to
// org.freedesktop.FileManager1.ShowItems, falling back to opening the entry's folder), and the
// location of the iCloud workspace folder is computed from HOME. Children are started directly
// with argument lists, found on the process's own PATH, and waited for.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvane::workspace {

// Starts `argv` (argv[0] looked up on PATH) with the process's environment, working folder and
// standard streams and waits for it. Returns its wait status; throws OsError when it cannot be
// started.
int run_and_wait(const std::vector<std::string>& argv);

// "file://" and the percent-encoded absolute form of `path` (relative paths taken from the
// working folder).
std::string file_uri(const std::string& path);

void open_url(const std::string& url);
void open_external(const std::string& root, const std::string& rel);
void reveal_path(const std::string& root, const std::string& rel);
void note_download(const std::string& root, const std::string& rel);
// The iCloud workspace folder as text, or null when it is not a folder.
nlohmann::json icloud_workspace_root();

}  // namespace orvane::workspace
