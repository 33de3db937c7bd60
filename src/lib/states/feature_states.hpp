// Every feature's managed state, created together: the one place that names them all, so that the
// command core itself depends on no feature.
#pragma once

#include "lib/managed_state.hpp"

namespace orvane {

// Creates the nine feature states, empty, in their fixed order, then the personal-data layer's.
void manage_feature_states(StateRegistry& registry);

}  // namespace orvane
