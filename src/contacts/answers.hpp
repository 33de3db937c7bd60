// The contacts commands' reading of the store's answers (store.hpp): the value under `key`
// ("contacts" or "contact"; null when missing), or the error token as the message the user sees.
// The message that tells where to allow access follows the UI language (`lang`: "ko", "ja", else
// English); the others are the system's Korean texts.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane::contacts {

// Throws std::runtime_error with the message.
nlohmann::json parse_inproc(nlohmann::json answer, std::string_view key, std::string_view lang);

}  // namespace orvane::contacts
