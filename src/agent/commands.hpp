// The agent-run commands: agent_run, agent_input, agent_end_input, agent_cancel and
// detect_cli_agents.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_agent_commands(Dispatcher& dispatcher);

}  // namespace orvane
