// The privacy permission commands, answered from the application's consent store (consent.hpp):
// `calendar_authorization_status`, `contacts_authorization_status` and
// `app_management_authorization_status` answer the status token at once;
// `calendar_request_access` and `contacts_request_access` ask the user (a modal question, at
// most `PimState::request_limit`, 60 s) only while the status is "notDetermined" and answer the
// status after it. `privacy_consent_status` answers every service's token by key,
// `privacy_consent_set {service, status}` records the user's choice from the privacy settings
// ("authorized", "denied", or "notDetermined" to ask again). `open_privacy_settings {pane}` shows
// the main window at the privacy settings' entry of `pane` ("contacts", "calendars", "reminders",
// "automation", "appManagement"); any other pane is "알 수 없는 설정 항목: {pane}".
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_pim_commands(Dispatcher& dispatcher);

}  // namespace orvane
