/*
 * Turns start at login on and off by writing or removing one desktop entry, and reads the state
 * back from the disk, so nothing is cached. The entry's text is built from the executable's path,
 * quoted in two layers, and goes to a temporary file that is then renamed into place. Failures
 * surface as exceptions carrying the system's error text and number.
 */
#include "lib/services/autostart.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

[[noreturn]] void throw_os_error(int error) {
  throw std::runtime_error(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
}

bool needs_quoting(std::string_view arg) {
  // Unquoted, an empty argument would vanish from the command line.
  if (arg.empty()) return true;
  for (char c : arg) {
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '"':
      case '\'':
      case '\\':
      case '>':
      case '<':
      case '~':
      case '|':
      case '&':
      case ';':
      case '$':
      case '*':
      case '?':
      case '#':
      case '(':
      case ')':
      case '`':
      case '=':
      case '%':
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

std::string autostart_dir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::string autostart_entry_path() { return autostart_dir() + "/" ORVANE_PRODUCT_NAME ".desktop"; }

std::string desktop_exec_quote(std::string_view arg) {
  std::string out;
  if (!needs_quoting(arg)) {
    out = arg;
  } else {
    out.push_back('"');
    for (char c : arg) {
      // First layer, the Exec quoting. For `a\b` it gives `"a\\b"`; the pass below then doubles
      // each backslash again, so one backslash ends up as four.
      if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  // A literal percent sign is written "%%" in an Exec line (field codes start with "%").
  std::string escaped;
  for (char c : out) {
    if (c == '%') {
      escaped += "%%";
    } else if (c == '\\') {
      escaped += "\\\\";  // the value's own string escaping
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::string autostart_entry_text(std::string_view exe) {
  std::string text = "[Desktop Entry]\nType=Application\nName=" ORVANE_PRODUCT_NAME "\n";
  // The flag stays outside the quotes, so it is an argument of its own.
  text += "Exec=" + desktop_exec_quote(exe) + " --autostart-hidden\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

std::string current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw_os_error(ec.value());
  return path.string();
}

void set_autostart(bool enabled, const std::string& exe) {
  std::string path = autostart_entry_path();
  if (!enabled) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_os_error(errno);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(autostart_dir(), ec);
  if (ec) throw_os_error(ec.value());
  // In the same folder as the entry, so the rename replaces it in one step and a reader sees the
  // old text or the new, never half of one.
  std::string tmp = path + ".tmp";
  {
    // Streams report failure without a code; a stale errno must not be taken for the cause, and 0
    // becomes EIO.
    errno = 0;
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw_os_error(errno ? errno : EIO);
    out << autostart_entry_text(exe);
    // Closing flushes the buffer, so a full disk may show only in the check after it.
    out.close();
    if (!out) throw_os_error(errno ? errno : EIO);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved because the unlink may overwrite errno.
    int error = errno;
    ::unlink(tmp.c_str());
    throw_os_error(error);
  }
}

bool is_autostart_enabled() {
  struct stat st {};
  if (::stat(autostart_entry_path().c_str(), &st) == 0) return true;
  // ENOTDIR means a plain file stands where a folder should be, so the entry cannot exist.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw_os_error(errno);
}

}  // namespace orvane
