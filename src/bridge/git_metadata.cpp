#include "bridge/git_metadata.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"
#include "workspace/tree.hpp"

namespace orvane::bridge {

namespace {

bool is_dot_git(std::string_view name) {
  if (name.size() != 4 || name[0] != '.') return false;
  for (std::size_t i = 1; i < 4; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "git"[i - 1]) return false;
  }
  return true;
}

// Where an open descriptor's entry really is; none when the system cannot say.
std::optional<std::string> real_path_of(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

bool names_git_metadata(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (is_dot_git(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

std::vector<std::string> entry_paths(const nlohmann::json& args) {
  std::vector<std::string> paths;
  auto take = [&](const nlohmann::json& value) {
    if (value.is_string()) paths.push_back(value.get<std::string>());
  };
  for (const char* key : {"relPath", "from", "to"})
    if (auto it = args.find(key); it != args.end()) take(*it);
  if (auto it = args.find("relPaths"); it != args.end() && it->is_array())
    for (const auto& rel : *it) take(rel);
  if (auto it = args.find("notes"); it != args.end() && it->is_array())
    for (const auto& note : *it)
      if (note.is_object())
        if (auto rel = note.find("relPath"); rel != note.end()) take(*rel);
  return paths;
}

std::string git_metadata_message(std::string_view rel) {
  return "refused: " + std::string(rel) + " is inside a .git folder, which the bridge does not serve";
}

std::optional<std::string> git_metadata_refusal(const std::string& root, std::string_view rel) {
  if (names_git_metadata(rel)) return git_metadata_message(rel);
  const auto parts = workspace::rel_components(rel);
  for (std::string_view part : parts)
    if (part == "..") return std::nullopt;  // the command refuses it
  try {
    const workspace::InsideTree tree(root);
    // The deepest entry on the way that exists, resolved as the file commands resolve it: a link
    // that stays inside is followed, and what it leads to must not be git's either.
    for (std::size_t n = parts.size(); n > 0; --n) {
      std::string sub;
      for (std::size_t i = 0; i < n; ++i) sub = workspace::join(sub, parts[i]);
      std::optional<std::string> real;
      try {
        const workspace::Fd fd = tree.open(sub, O_PATH);
        real = real_path_of(fd.get());
      } catch (const workspace::OsError&) {
        continue;
      }
      const std::string base = root.ends_with('/') ? root : root + "/";
      if (real && real->starts_with(base) && names_git_metadata(std::string_view(*real).substr(base.size())))
        return git_metadata_message(rel);
      return std::nullopt;
    }
  } catch (const std::exception&) {
    // The root cannot be opened: the command answers that itself.
  }
  return std::nullopt;
}

}  // namespace orvane::bridge
