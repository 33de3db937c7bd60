#include "lib/services/shell_commands.hpp"

#include "lib/services/autostart.hpp"
#include "lib/services/notify.hpp"
#include "lib/ui_lang.hpp"

namespace orvane {

void register_shell_commands(Dispatcher& dispatcher) {
  // Stored as received; only the quit confirmation reads it.
  dispatcher.register_command("set_ui_lang", [](const Args& args, const CallContext& ctx) -> nlohmann::json {
    ctx.states.get<UiLangState>().set(args.get<std::string>("lang"));
    return nullptr;
  });
  // Start at login: the XDG autostart entry of the running executable.
  dispatcher.register_command("set_autostart", [](const Args& args, const CallContext&) -> nlohmann::json {
    bool enabled = args.get<bool>("enabled");
    set_autostart(enabled, enabled ? current_executable() : std::string());
    return nullptr;
  });
  dispatcher.register_command("is_autostart_enabled",
                              [](const Args&, const CallContext&) -> nlohmann::json { return is_autostart_enabled(); });
  // A desktop notification, inside the command's own task.
  dispatcher.register_command("notify_os", [](const Args& args, const CallContext&) -> nlohmann::json {
    notify_os(args.get<std::string>("title"), args.get<std::string>("body"));
    return nullptr;
  });
}

}  // namespace orvane
