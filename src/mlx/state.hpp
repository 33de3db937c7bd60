#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
  // The server slot: at most one server, reserved before its process starts.
  std::shared_ptr<ModelServer> server;
  std::atomic<bool> provisioning{false};
  MlxPlaces places;

  // Every server process not yet reaped (a stopped one too, until it has gone), their watcher and
  // readiness threads, and what wakes a readiness thread's wait; guarded by `mutex`. The servers
  // are ended and the threads joined at exit (`end_servers`) and, at the latest, here.
  std::vector<std::shared_ptr<ModelServer>> live_servers;
  std::vector<std::thread> server_threads;
  std::condition_variable server_changed;
  bool closing = false;

  MlxState() = default;
  ~MlxState();
  MlxState(const MlxState&) = delete;
  MlxState& operator=(const MlxState&) = delete;
};

}  // namespace orvane
