// What the graph benchmarks share: a dispatcher with the graph commands over the feature states,
// and the check that ends a run when the engine refuses a statement of the direct side.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "dispatch.hpp"
#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"

namespace orvane_bench {

inline void check(lbug::main::QueryResult& result) {
  if (!result.isSuccess()) {
    std::fprintf(stderr, "engine: %s\n", result.getErrorMessage().c_str());
    std::exit(1);
  }
}

struct GraphCommands {
  explicit GraphCommands(orvane::Dispatcher::Options options = {}) : dispatcher(managed(states), sink, options) {
    orvane::register_graph_db_commands(dispatcher);
  }
  orvane::GraphDbState& state() { return states.get<orvane::GraphDbState>(); }

  orvane::StateRegistry states;
  NullSink sink;
  orvane::Dispatcher dispatcher;

 private:
  static orvane::StateRegistry& managed(orvane::StateRegistry& s) {
    orvane::manage_feature_states(s);
    return s;
  }
};

}  // namespace orvane_bench
