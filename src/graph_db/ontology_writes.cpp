/*
 * Declares the input records of the ontology's write commands and connects the command groups to
 * the dispatcher. The records are registered first, then the groups for ingest, instances, edits
 * and inferences; the first three also receive the function that refreshes an entity's embedding.
 * Records whose texts must not be null get a decoder that looks for nulls before the plain field
 * decoder runs, the others use the plain one directly.
 */
#include "graph_db/ontology_writes.hpp"

#include <stdexcept>

#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

// A record whose every field is a text that must be a string when given: null is refused as
// any other non-string is, not read as absent. `required` fields come first.
RecordDecoder strict_text_record(const std::string& name, std::vector<std::string> required,
                                 std::vector<std::string> optional) {
  const ArgType text = ArgType::parse("string");
  std::vector<RecordField> fields;
  // Required before optional also fixes the array form: for OntologySourceDto position 0 is kind,
  // 1 is ref and 2 is title.
  for (auto& field : required) fields.push_back({std::move(field), text, true});
  for (auto& field : optional) fields.push_back({std::move(field), text, false});
  std::vector<std::string> names;
  // The names are copied before the next statement moves `fields` away. The closure needs them to
  // find each value by key or by position.
  for (const auto& field : fields) names.push_back(field.name);
  auto plain = field_record(name, std::move(fields));
  return [plain = std::move(plain), names = std::move(names), text](const json& given) -> json {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const json* value = nullptr;
      if (given.is_object()) {
        auto it = given.find(names[i]);
        if (it != given.end()) value = &*it;
      } else if (given.is_array() && i < given.size()) {
        value = &given[i];
      }
      // A value that was not given leaves the pointer null and is passed over here; the plain
      // decoder then reports it if it is required. Since nulls are looked for first, a record with
      // both faults reports the null.
      if (value && value->is_null()) decode_value(text, *value);  // throws "invalid type: null, ..."
    }
    return plain(given);
  };
}

void register_records(Dispatcher& dispatcher) {
  const ArgType text = ArgType::parse("string");
  const ArgType any = ArgType::parse("any");
  auto record = [&](const char* name, RecordDecoder decoder) {
    dispatcher.register_record(name, std::move(decoder), RecordForm::ObjectOrArray);
  };
  record("OntologyEntityDto", strict_text_record("OntologyEntityDto", {"id", "kind", "name", "type"}, {"summary", "attrs"}));
  record("OntologyRelDto", strict_text_record("OntologyRelDto", {"source", "target", "predicate"}, {}));
  record("OntologySourceDto", strict_text_record("OntologySourceDto", {"kind", "ref"}, {"title"}));
  // A field written without a third value is required, as id is here; false makes it optional.
  record("EntityBindingDto", field_record("EntityBindingDto", {{"id", text},
                                                               {"objectType", text, false},
                                                               {"primaryKey", text, false},
                                                               {"props", any, false}}));
  // The push order is the position order of the array form, so a field inserted in the middle
  // shifts the meaning of the values after it.
  std::vector<RecordField> edit = {{"op", text}};
  for (const char* key : {"objectType", "id", "primaryKey", "title", "summary"}) edit.push_back({key, text, false});
  edit.push_back({"props", any, false});
  for (const char* key : {"source", "target", "predicate"}) edit.push_back({key, text, false});
  // When absent this decodes as 0, the value that turns the version check off.
  edit.push_back({"expectedVersion", ArgType::parse("i64"), false});
  record("ObjectEditDto", field_record("ObjectEditDto", std::move(edit)));
  record("RelationCheckDto", field_record("RelationCheckDto", {{"id", text},
                                                               {"predicate", text},
                                                               {"otherId", text},
                                                               {"incoming", ArgType::parse("boolean")}}));
  // A log entry needs just its id, while the run record below requires its four fields.
  std::vector<RecordField> log = {{"id", text}};
  for (const char* key : {"at", "invocation", "action", "objectType", "op", "targetId"}) log.push_back({key, text, false});
  record("EditLogEntryDto", field_record("EditLogEntryDto", std::move(log)));
  std::vector<RecordField> run;
  for (const char* key : {"invocation", "at", "action", "objectType"}) run.push_back({key, text});
  record("EditLogRunDto", field_record("EditLogRunDto", std::move(run)));
  record("InferredTypeDto",
         field_record("InferredTypeDto", {{"entityId", text}, {"types", ArgType::parse("string[]"), false}}));
  record("InferredRelationDto", field_record("InferredRelationDto", {{"source", text},
                                                                     {"target", text},
                                                                     {"predicate", text},
                                                                     {"rule", text, false}}));
  std::vector<RecordField> violation;
  for (const char* key : {"id", "kind", "severity", "message", "subject"}) violation.push_back({key, text, true});
  violation.push_back({"predicate", text, false});
  record("OntologyViolationDto", field_record("OntologyViolationDto", std::move(violation)));
}

}  // namespace

// Lets a caller of EntityRefresh, which returns its error as a value, fail in the same way as a
// failing statement.
void throw_if(const std::optional<std::string>& error) {
  if (error) throw std::runtime_error(*error);
}

// `refresh` is a parameter that ends with this call, so a group that uses it in its handlers has
// to keep its own copy.
void register_ontology_write_commands(Dispatcher& dispatcher, EntityRefresh refresh) {
  register_records(dispatcher);
  register_ontology_ingest_commands(dispatcher, refresh);
  register_object_instance_commands(dispatcher, refresh);
  register_object_edit_commands(dispatcher, refresh);
  register_inference_commands(dispatcher);
}

}  // namespace orvane::graph
