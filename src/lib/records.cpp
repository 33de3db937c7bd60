/*
 * Builds decoders that turn a JSON object or array into an object with an entry for each declared
 * field. Both forms follow the same rule: a given value goes through `decode_value`, an absent or
 * null optional one takes `empty_value`, and an absent required one throws. The returned closure
 * owns the name and the field list, so it does not depend on the caller's copies.
 */
#include "lib/records.hpp"

#include <memory>
#include <stdexcept>

namespace orvane {

namespace {

using nlohmann::json;

json empty_value(const RecordField& field) {
  // The fallback is used as it stands, without a check against the field's type.
  if (field.fallback) return *field.fallback;
  using K = ArgType::Kind;
  switch (field.type.kind) {
    case K::String:
      return "";
    case K::Boolean:
      return false;
    case K::U16:
    case K::U32:
    case K::U64:
    case K::I32:
    case K::I64:
      return 0;
    case K::F32:
    case K::F64:
      return 0.0;
    case K::Array:
      return json::array();
    case K::Map:
      return json::object();
    case K::Any:
    case K::Record:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

RecordDecoder field_record(std::string name, std::vector<RecordField> fields) {
  // Copies of the decoder share this one immutable list.
  auto shared = std::make_shared<const std::vector<RecordField>>(std::move(fields));
  return [name = std::move(name), fields = std::move(shared)](const json& given) -> json {
    json out = json::object();
    if (given.is_array()) {
      if (given.size() > fields->size()) {
        throw std::runtime_error("invalid length " + std::to_string(given.size()) +
                                 ", expected fewer elements in array");
      }
      for (std::size_t i = 0; i < fields->size(); ++i) {
        const auto& field = (*fields)[i];
        // Null for a required field still goes to `decode_value`, which decides by type. With a
        // required and an optional field, `["a"]` decodes the first and fills the second with its
        // empty value.
        if (i < given.size() && !(given[i].is_null() && !field.required)) {
          out[field.name] = decode_value(field.type, given[i]);
        } else if (i >= given.size() && field.required) {
          throw std::runtime_error("invalid length " + std::to_string(given.size()) + ", expected struct " + name +
                                   " with " + std::to_string(fields->size()) + " elements");
        } else {
          out[field.name] = empty_value(field);
        }
      }
      return out;
    }
    for (const auto& field : *fields) {
      auto it = given.find(field.name);
      if (it == given.end() || (it->is_null() && !field.required)) {
        if (field.required) throw std::runtime_error("missing field `" + field.name + "`");
        out[field.name] = empty_value(field);
      } else {
        out[field.name] = decode_value(field.type, *it);
      }
    }
    return out;
  };
}

}  // namespace orvane
