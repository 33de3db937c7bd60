#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class TerminalSession;

// The terminal sessions by session id; each session records the label of the window that made it.
struct TerminalState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TerminalSession>> sessions;
};

}  // namespace orvane
