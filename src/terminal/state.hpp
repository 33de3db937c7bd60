#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class TerminalSession;

// The terminal sessions by session id; each session records the label of the window that owns
// it. The output readers hold the state too, to remove their own session when its child ends.
struct TerminalState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TerminalSession>, std::less<>> sessions;
};

}  // namespace orvane
