// Record arguments decoded by field name: the decoder that a feature registers for a record made
// of plain fields, with the JSON reader's own messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace orvane {

struct RecordField {
  std::string name;
  ArgType type;  // in the command table's encoding, e.g. ArgType::parse("string")
  bool required = true;
  // The value of an absent (or null) optional field; without one, the type's empty value: "",
  // false, 0, [], {} or null.
  std::optional<nlohmann::json> fallback = std::nullopt;
};

// The decoder of the record `name` with `fields` in declaration order. An object is read by field
// name: keys not declared are ignored, an absent required field refuses it ("missing field
// `id`"), a value of the wrong type too ("invalid type: integer `5`, expected a string"). An array
// gives the values in declaration order: too few for the required fields refuse it ("invalid
// length 1, expected struct NodeDto with 2 elements"), and so do more than there are fields
// ("invalid length 3, expected fewer elements in array"). The result is an object holding every
// field. Register it with RecordForm::ObjectOrArray for the array form to reach it.
RecordDecoder field_record(std::string name, std::vector<RecordField> fields);

}  // namespace orvane
