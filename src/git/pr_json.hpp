// Reading the JSON that gh and glab print. Their lists are read strictly: a key that a record
// reads must, when present, have the record's type, and a key that one object gives twice makes
// the whole output unusable (a JSON tree would keep the last one silently).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::git {

// `text` as one JSON value, in which every member that its object gives more than once is a
// discarded value (which is of no type a record reads); a discarded value when `text` is not
// JSON.
nlohmann::json parse_unique_keys(std::string_view text);

// The output does not have the shape the reader asked for.
struct Unusable : std::runtime_error {
  Unusable() : std::runtime_error("unusable tool output") {}
};

// The members of one object, read strictly: a missing key gives the default, a present one of
// another type throws Unusable. Throws Unusable when `value` is not an object.
class StrictObject {
 public:
  explicit StrictObject(const nlohmann::json& value);
  std::string text(std::string_view key) const;
  std::optional<std::string> text_or_null(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;  // a whole number within 64 signed bits
  std::optional<bool> flag_or_null(std::string_view key) const;
  // The object under `key`, or none when it is missing or null.
  std::optional<StrictObject> object_or_null(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;  // null when missing
  const nlohmann::json* value_;
};

// Lenient reading (the state and detail views): a member of another type reads as missing.
std::string text_member(const nlohmann::json& object, std::string_view key);
std::optional<std::string> optional_text(const nlohmann::json& object, std::string_view key);
// A whole number within 64 signed bits, else 0.
std::int64_t integer_member(const nlohmann::json& object, std::string_view key);

}  // namespace orvane::git
