#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class AgentRun;

// The CLI agent runs by run id.
struct AgentState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<AgentRun>> runs;
};

}  // namespace orvane
