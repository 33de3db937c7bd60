#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class ModelDownload;
class ModelServer;

// Where the local-model commands look. Empty fields mean the running application's own: the
// executable's folder (a shipped "uv" and the runtime's requirements files), the application data
// folder, and this process's environment. Set before any command runs (tests point them at
// temporary folders and fake tools).
struct MlxPlaces {
  std::filesystem::path tool_dir;
  std::filesystem::path data_dir;
  // Changes to this process's environment, in order (a value sets, none removes), for the tool
  // look-ups, the hub cache folder and the children.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

// The model downloads by repository id, the local model server (none) and the provisioning flag.
struct MlxState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<ModelDownload>> downloads;
  std::shared_ptr<ModelServer> server;
  std::atomic<bool> provisioning{false};
  MlxPlaces places;
};

}  // namespace orvane
