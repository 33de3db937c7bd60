// The private MLX runtime: a Python 3.12 virtual environment in "<app data>/mlx-runtime/venv",
// made and filled by uv, its status, and its provisioning with progress on "mlx://provision".
//
// The packages are those of a requirements file with exact versions: the setting
// ORVANE_MLX_REQUIREMENTS (a file's path), else the file the build ships beside the executable,
// "mlx-requirements-cuda12.txt" when `nvidia-smi -L` lists a GPU, else "mlx-requirements-cpu.txt".
// A file carrying hashes is installed with --require-hashes. The uv installer's address in the
// notices is the setting ORVANE_UV_INSTALL_URL (an https address), default https://docs.astral.sh/uv.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/events.hpp"
#include "mlx/state.hpp"

namespace orvane::mlx {

inline constexpr const char* kProvisionEvent = "mlx://provision";

// {uvAvailable, provisioned, pythonPath?, message?}; never fails.
nlohmann::json runtime_status(const MlxState& state);

// Claims the provisioning flag and starts the provisioning thread; returns at once. Throws
// std::runtime_error with the uv-required, already-running or data-folder message.
void runtime_provision(MlxState& state, EventSink& events);

// The requirements file a provisioning run installs from (see above).
std::filesystem::path requirements_file(const MlxPlaces& places);

}  // namespace orvane::mlx
