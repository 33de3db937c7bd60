/*
 * Prepares a home folder where `claude` and `codex` are links to one fake agent script.
 * `login_shell` writes a shell that exports chosen variables before it runs a command, and `use`
 * points HOME and SHELL of the whole process at them, without restoring the old values.
 */
#include "testing/fake_agent.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/files.hpp"

namespace orvane::testing_support {

namespace {

// Single quotes for sh.
std::string quoted(const std::string& text) {
  // A quote in the text closes the string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string fake_agent_script() { return ORVANE_FAKE_AGENT_SCRIPT; }

FakeAgentHome::FakeAgentHome() {
  std::filesystem::create_directories(bin_dir());
  for (const char* name : {"claude", "codex"}) {
    const std::string link = bin_dir() + "/" + name;
    if (::symlink(fake_agent_script().c_str(), link.c_str()) != 0) throw std::runtime_error("cannot install " + link);
  }
}

std::string FakeAgentHome::login_shell(const std::vector<std::pair<std::string, std::string>>& pairs) const {
  std::string body = "#!/bin/sh\n";
  for (const auto& [name, value] : pairs) body += "export " + name + "=" + quoted(value) + "\n";
  // The command is taken from the second argument, so callers must pass one option word, such as
  // -c, before it.
  body += "exec /bin/sh -c \"$2\"\n";
  const std::string path = home() + "/login-shell";
  write_file(path, body);
  ::chmod(path.c_str(), 0755);
  return path;
}

void FakeAgentHome::use(const std::string& shell) const {
  ::setenv("HOME", home().c_str(), 1);
  ::setenv("SHELL", shell.c_str(), 1);
}

}  // namespace orvane::testing_support
