/*
 * Binds the mlx command names to the functions that do the work: each handler fetches the shared
 * MlxState from the call's state registry, reads its arguments by their camelCase names and passes
 * both on. Commands with nothing to report return null. The exit hook uses the same registered
 * state to end the servers.
 */
#include "mlx/commands.hpp"

#include <stdexcept>

#include "mlx/downloads.hpp"
#include "mlx/runtime.hpp"
#include "mlx/server.hpp"
#include "mlx/state.hpp"

namespace orvane {

namespace {

using nlohmann::json;

MlxState& mlx_state(const CallContext& ctx) { return ctx.states.get<MlxState>(); }

}  // namespace

void register_mlx_commands(Dispatcher& d) {
  d.register_command("mlx_runtime_status",
                     [](const Args&, const CallContext& ctx) -> json { return mlx::runtime_status(mlx_state(ctx)); });
  d.register_command("mlx_runtime_provision", [](const Args&, const CallContext& ctx) -> json {
    mlx::runtime_provision(mlx_state(ctx), ctx.events);
    return nullptr;
  });
  // Returns as soon as the tool has been started; progress and the final outcome arrive as events,
  // so a null result does not mean that the model is there.
  d.register_command("mlx_download", [](const Args& args, const CallContext& ctx) -> json {
    mlx::start_download(mlx_state(ctx), ctx.events, args.get<std::string>("repoId"));
    return nullptr;
  });
  d.register_command("mlx_download_cancel", [](const Args& args, const CallContext& ctx) -> json {
    mlx::cancel_download(mlx_state(ctx), args.get<std::string>("repoId"));
    return nullptr;
  });
  d.register_command("mlx_list_models", [](const Args&, const CallContext& ctx) -> json {
    try {
      return mlx::list_models(mlx_state(ctx));
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("모델 목록 조회 실패: ") + e.what());
    }
  });
  d.register_command("mlx_delete_model", [](const Args& args, const CallContext& ctx) -> json {
    const std::string repo_id = args.get<std::string>("repoId");
    try {
      mlx::delete_model(mlx_state(ctx), repo_id);
    } catch (const std::runtime_error&) {
      // delete_model's own errors are runtime_errors already worded for the user, so they pass
      // unchanged. This clause has to stand before the std::exception one, which would catch them
      // too and add a second prefix.
      throw;
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("모델 삭제 실행 실패: ") + e.what());
    }
    return nullptr;
  });
  d.register_command("mlx_serve_start", [](const Args& args, const CallContext& ctx) -> json {
    mlx::ServeRequest request{.model = args.get<std::string>("model"),
                              .host = args.get<std::string>("host"),
                              .port = args.get<std::uint16_t>("port"),
                              .python_path = args.get<std::string>("pythonPath"),
                              .engine = args.get<std::string>("engine"),
                              .extra_args = args.get<std::string>("extraArgs")};
    // The result goes through its text form to become the plain json that the handler is declared
    // to return.
    return json::parse(mlx::serve_start(mlx_state(ctx), ctx.events, request).dump());
  });
  d.register_command("mlx_serve_stop", [](const Args&, const CallContext& ctx) -> json {
    mlx::serve_stop(mlx_state(ctx));
    return nullptr;
  });
  d.register_command("mlx_serve_status", [](const Args&, const CallContext& ctx) -> json {
    return json::parse(mlx::serve_status(mlx_state(ctx)).dump());
  });
}

void register_mlx_lifecycle(Lifecycle& lifecycle) {
  // The state is looked up at exit, from the registry handed to the hook, and not captured at
  // registration.
  lifecycle.on_exit([](StateRegistry& states) { mlx::end_servers(states.get<MlxState>()); });
}

}  // namespace orvane
