// Hugging Face model repositories downloaded whole into the hub cache by an outside tool, with
// progress and the end on "mlx://download"; the cached models listed and deleted.
//
// The tool, first found: the runtime's python with huggingface_hub's snapshot_download, `hf
// download`, `huggingface-cli download`, python3 or python with snapshot_download. Repository ids
// are checked first (org/name) and the CLIs get "--" before the id. A download's id is reserved
// under one lock hold before its tool starts; a cancel sets the flag, then sends SIGTERM to the
// tool's process group through its pidfd.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/child.hpp"
#include "lib/events.hpp"
#include "mlx/state.hpp"

namespace orvane {

// One running download. `process` is empty while the id is reserved and the tool starting.
class ModelDownload {
 public:
  std::atomic<bool> canceled{false};
  std::shared_ptr<ChildProcess> process;  // guarded by MlxState::mutex
};

namespace mlx {

inline constexpr const char* kDownloadEvent = "mlx://download";

// HF_HUB_CACHE when set and not empty, else HF_HOME/hub, else <HOME or USERPROFILE or .>/.cache/huggingface/hub.
std::filesystem::path hf_cache_dir(const std::vector<std::string>& env);

// Whether `id` is "org/name": each part of letters, digits, ".", "_" and "-", not starting with "-" or ".".
bool valid_repo_id(std::string_view id);

// The last percentage of a line (0 to 100, rounded half away from zero), none when it has none.
std::optional<int> line_percent(std::string_view line);

// Starts the download of `repo_id`; returns once the tool runs. Throws std::runtime_error with the
// message the caller sees.
void start_download(MlxState& state, EventSink& events, const std::string& repo_id);
// Cancels the running download of `repo_id`; throws when there is none.
void cancel_download(MlxState& state, const std::string& repo_id);

// [{repoId, path, sizeBytes}] of the "models--" folders of the hub cache, sorted by lower-cased id.
nlohmann::json list_models(const MlxState& state);
// Removes the cache folder of `repo_id`; throws the not-found or removal message.
void delete_model(const MlxState& state, const std::string& repo_id);

}  // namespace mlx
}  // namespace orvane
