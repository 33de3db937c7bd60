// The local-model runtime and download commands: mlx_runtime_status, mlx_runtime_provision,
// mlx_download, mlx_download_cancel, mlx_list_models and mlx_delete_model; the local model
// server's mlx_serve_start, mlx_serve_stop and mlx_serve_status.
#pragma once

#include "lib/dispatcher.hpp"
#include "lib/lifecycle.hpp"

namespace orvane {

void register_mlx_commands(Dispatcher& dispatcher);
// At exit: the local model servers ended (SIGTERM, then SIGKILL after 3 s).
void register_mlx_lifecycle(Lifecycle& lifecycle);

}  // namespace orvane
