// The texts of the consent question and of the App Management alert, by UI language: "ko"
// Korean, "ja" Japanese, anything else English (exact, case-sensitive, as the quit confirmation).
#pragma once

#include <string_view>

#include "pim/consent.hpp"

namespace orvane::pim {

struct ConsentTexts {
  std::string_view title;
  std::string_view message;
  std::string_view allow;
  std::string_view deny;
};

ConsentTexts consent_texts(Service service, std::string_view lang);

struct AppManagementAlertTexts {
  std::string_view message;
  std::string_view detail;
  std::string_view open;
  std::string_view later;
};

AppManagementAlertTexts app_management_alert_texts(std::string_view lang);

}  // namespace orvane::pim
