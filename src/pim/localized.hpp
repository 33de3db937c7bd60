// A text of the personal-data commands in the three UI languages: Korean for "ko", Japanese for
// "ja", English for anything else.
#pragma once

#include <string>
#include <string_view>

namespace orvane::pim {

struct Localized {
  const char* ko;
  const char* en;
  const char* ja;
  std::string in(std::string_view lang) const { return lang == "ko" ? ko : lang == "ja" ? ja : en; }
};

}  // namespace orvane::pim
