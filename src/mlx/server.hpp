// The local model server: at most one HTTP server of mlx-lm (text models) or mlx-vlm (vision
// models) on a cached model, a child of this process reached as an OpenAI-style API under "/v1".
//
// A start reserves the slot under one lock hold, then starts the runtime's interpreter from an
// argument list (stdin at /dev/null, its output drained, a process group of its own, SIGKILL
// when the application goes). A readiness thread polls "/v1/models" every 500 ms, at most 3,600
// times, and sends one "running" on the first 200; a watcher thread waits for the process and
// sends exactly one "stopped" or "error". A stop signals the process group with SIGTERM through
// the child's pidfd, so a process already reaped is never signalled. At exit every server is
// ended: SIGTERM, then SIGKILL after 3 s.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/child.hpp"
#include "lib/events.hpp"
#include "mlx/state.hpp"

namespace orvane {

// The slot's content: the model argument as given, the port, and the process once started (none
// while the slot is only reserved).
class ModelServer {
 public:
  std::string model;
  std::uint16_t port = 0;
  std::shared_ptr<ChildProcess> process;  // guarded by MlxState::mutex
  bool stop_requested = false;            // guarded by MlxState::mutex
};

namespace mlx {

inline constexpr const char* kServerEvent = "mlx://server";

struct ServeRequest {
  std::string model, host;
  std::uint16_t port = 0;
  std::string python_path, engine, extra_args;
};

// The interpreter's arguments after its name: the server module ("vlm", exactly, for mlx-vlm),
// host and model trimmed, the port, then the words of `extra_args` split at white space.
std::vector<std::string> server_arguments(const ServeRequest& request);

// Starts the server; answers the "starting" status. Throws std::runtime_error with the
// no-model, already-running or cannot-start message.
nlohmann::ordered_json serve_start(MlxState& state, EventSink& events, const ServeRequest& request);
// Empties the slot and signals its server; never fails, sends nothing.
void serve_stop(MlxState& state);
// "stopped" for an empty slot, else "running" with the slot's model, port and pid.
nlohmann::ordered_json serve_status(MlxState& state);

// Ends every server process and joins the server threads; later starts are refused. Idempotent.
void end_servers(MlxState& state);

// The status code of the first line of the answer to "GET <path>" at `host` (trimmed; empty:
// 127.0.0.1) and `port`: connect within 800 ms, one read of at most 256 bytes within 1.5 s.
// None when anything fails.
std::optional<std::uint16_t> http_get_status(const std::string& host, std::uint16_t port, const std::string& path);

}  // namespace mlx
}  // namespace orvane
