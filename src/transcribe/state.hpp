#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// Where the transcription commands look. Empty fields mean the running application's own: the
// application data folder, the tool folders of the login shell (`agent::extra_bin_dirs`) and this
// process's environment. Set before any command runs (tests point them at temporary folders and
// fake tools). Runs share nothing else.
struct TranscribePlaces {
  std::filesystem::path data_dir;
  std::optional<std::vector<std::string>> tool_dirs;
  // Changes to this process's environment, in order (a value sets, none removes), for the look-ups
  // and the children.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

struct TranscribeState {
  TranscribePlaces places;
};

}  // namespace orvane
