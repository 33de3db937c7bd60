// The calendar commands' reading of the event layer's answers (events.hpp): the events or the new
// event's id, or the error token turned into the message the user sees. The texts that tell the
// user where to allow access or name the store follow the UI language (`lang`: "ko", "ja", else
// English); the others are the system's Korean texts.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane::calendar {

// The array under `events` (empty when missing). Throws std::runtime_error with the message.
nlohmann::json parse_events(std::string_view text, std::string_view lang);

// The object with a non-empty string `id`. Throws std::runtime_error with the message.
nlohmann::json parse_created_event(std::string_view text, std::string_view lang);

}  // namespace orvane::calendar
