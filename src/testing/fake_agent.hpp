// The fake agent CLI (`fake_agent.py`, a python3 script; its scenarios are listed at its top)
// installed as `claude` and `codex` in `.local/bin` of a temporary home, where the tool lookup
// finds them, and a fake login shell exporting chosen pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.hpp"

namespace orvane::testing_support {

// The script in the source tree.
std::string fake_agent_script();

class FakeAgentHome {
 public:
  // Makes the home with `.local/bin/claude` and `.local/bin/codex` (links to the script).
  FakeAgentHome();

  const std::string& home() const { return dir_.path(); }
  std::string bin_dir() const { return dir_.path() + "/.local/bin"; }

  // Writes `<home>/login-shell`: a shell that exports `pairs` and then runs its command as
  // `sh -ilc` would; answers its path.
  std::string login_shell(const std::vector<std::pair<std::string, std::string>>& pairs) const;

  // Sets HOME to the home and SHELL to `shell` for this process. The login shell is captured once
  // per process: call this before anything looks up a tool or the login environment.
  void use(const std::string& shell) const;

 private:
  TempDir dir_;
};

}  // namespace orvane::testing_support
