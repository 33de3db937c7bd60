#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class ModelDownload;
class ModelServer;

// The model downloads by repository id, the local model server (none) and the provisioning flag.
struct MlxState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<ModelDownload>> downloads;
  std::shared_ptr<ModelServer> server;
  std::atomic<bool> provisioning{false};
};

}  // namespace orvane
