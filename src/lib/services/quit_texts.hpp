// The texts of the quit confirmation, by UI language. The only native text that follows the UI
// language.
#pragma once

#include <string_view>

namespace orvane {

struct QuitTexts {
  std::string_view title;
  std::string_view message;
  std::string_view confirm;
  std::string_view cancel;
};

// Exact, case-sensitive: "ko" is Korean, "ja" Japanese, anything else (the empty code at start
// included) English.
QuitTexts quit_texts(std::string_view lang);

}  // namespace orvane
