// The local-model runtime and download commands: mlx_runtime_status, mlx_runtime_provision,
// mlx_download, mlx_download_cancel, mlx_list_models and mlx_delete_model.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_mlx_commands(Dispatcher& dispatcher);

}  // namespace orvane
