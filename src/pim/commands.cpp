/*
 * Binds the privacy command names to handlers that find PimState in the call's states and pass the
 * work to it. Status and recording go to its consent store, requests to its prompt logic, and
 * opening the settings to a hook that the privacy shell installs at start. An unknown service or
 * pane is refused with invalid_argument before anything is changed or shown.
 */
#include "pim/commands.hpp"

#include <array>
#include <utility>

#include "lib/ui_lang.hpp"
#include "pim/state.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using namespace pim;

// The privacy settings' panes, compared exactly, and the entries they open.
constexpr std::array<std::pair<std::string_view, Service>, 5> kPanes = {{
    {"contacts", Service::Contacts},
    {"calendars", Service::Calendar},
    {"reminders", Service::Reminders},
    {"automation", Service::Automation},
    {"appManagement", Service::AppManagement},
}};

// Falls back to English when no UI language state is registered.
std::string lang_of(const CallContext& ctx) {
  auto ui = ctx.states.try_get<UiLangState>();
  return ui ? ui->effective() : "en";
}

// Builds the handler for one service. Looking up the state is inside the try as well, so its
// failure carries the same message prefix as a failed read.
Handler status_command(Service service) {
  return [service](const Args&, const CallContext& ctx) -> json {
    try {
      return ctx.states.get<PimState>().consent().status(service);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("권한 상태 조회 실패: ") + e.what());
    }
  };
}

Handler request_command(Service service) {
  return [service](const Args&, const CallContext& ctx) -> json {
    try {
      auto& state = ctx.states.get<PimState>();
      return state.request(service, lang_of(ctx), state.request_limit);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("권한 요청 실패: ") + e.what());
    }
  };
}

json consent_status(const Args&, const CallContext& ctx) {
  // One store object serves the whole loop, but status reads the files again for each service.
  const ConsentStore store = ctx.states.get<PimState>().consent();
  json out = json::object();
  for (Service s : kServices) out[std::string(service_key(s))] = store.status(s);
  return out;
}

json consent_set(const Args& args, const CallContext& ctx) {
  const std::string key = args.get<std::string>("service");
  const auto service = service_named(key);
  if (!service) throw std::invalid_argument("알 수 없는 권한 항목: " + key);
  ctx.states.get<PimState>().consent().record(*service, args.get<std::string>("status"));
  // The answer is read back from the store rather than echoed, so the caller sees the status now
  // in force. A refusal by record leaves with its own message, without a prefix.
  return ctx.states.get<PimState>().consent().status(*service);
}

json open_privacy_settings(const Args& args, const CallContext& ctx) {
  const std::string pane = args.get<std::string>("pane");
  bool known = false;
  for (const auto& [name, service] : kPanes) known = known || name == pane;
  if (!known) throw std::invalid_argument("알 수 없는 설정 항목: " + pane);
  auto& state = ctx.states.get<PimState>();
  try {
    // The hook is empty until install_privacy_shell has run; throwing inside the try gives this
    // case the same prefix as a failed opening.
    if (!state.open_privacy_settings) throw std::runtime_error("주 창이 없습니다");
    state.open_privacy_settings(pane);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("시스템 설정을 열지 못했습니다: ") + e.what());
  }
  return nullptr;
}

}  // namespace

void register_pim_commands(Dispatcher& d) {
  d.register_command("calendar_authorization_status", status_command(Service::Calendar));
  d.register_command("calendar_request_access", request_command(Service::Calendar));
  d.register_command("contacts_authorization_status", status_command(Service::Contacts));
  d.register_command("contacts_request_access", request_command(Service::Contacts));
  d.register_command("app_management_authorization_status", status_command(Service::AppManagement));
  d.register_command("privacy_consent_status", consent_status);
  d.register_command("privacy_consent_set", consent_set);
  d.register_command("open_privacy_settings", open_privacy_settings);
}

}  // namespace orvane
