/*
 * Turns the JSON text of the command table into CommandSpec entries that can be looked up by name.
 * CommandTable::parse walks the "commands" array and hands each argument's type to ArgType::parse,
 * which recurses through arrays and maps down to a scalar or a record. Whatever does not fit ends
 * in malformed(), so a table is either complete or not made at all. commands_ keeps the table's
 * order and by_name_ holds positions in it.
 */
#include "lib/command_table.hpp"

#include <stdexcept>

namespace orvane {

namespace {

using nlohmann::json;

[[noreturn]] void malformed(const std::string& what) { throw std::invalid_argument("command table: " + what); }

CommandMode parse_mode(const std::string& mode) {
  if (mode == "sync") return CommandMode::Sync;
  if (mode == "async") return CommandMode::Async;
  if (mode == "blocking") return CommandMode::Blocking;
  malformed("unknown mode \"" + mode + "\"");
}

ArgType scalar(ArgType::Kind kind) {
  ArgType type;
  type.kind = kind;
  return type;
}

// The element is shared and const, so copies of a nested type point to the same inner type instead
// of cloning it.
ArgType container(ArgType::Kind kind, ArgType element) {
  ArgType type;
  type.kind = kind;
  type.element = std::make_shared<const ArgType>(std::move(element));
  return type;
}

// Peels one layer per call, the outermost first: "object<string[]>" becomes a Map of an Array of
// String, and "object<string>[]" an Array of a Map of String.
ArgType parse_type_name(std::string_view name) {
  using K = ArgType::Kind;
  static const std::map<std::string_view, K> kScalars = {
      {"string", K::String}, {"boolean", K::Boolean}, {"u16", K::U16}, {"u32", K::U32}, {"u64", K::U64},
      {"i32", K::I32},       {"i64", K::I64},         {"f32", K::F32}, {"f64", K::F64}, {"any", K::Any}};
  if (auto it = kScalars.find(name); it != kScalars.end()) return scalar(it->second);
  // The length test sends a bare "[]" to the error below; "object<>" fails one call deeper, where
  // the empty name matches nothing.
  if (name.size() > 2 && name.ends_with("[]"))
    return container(K::Array, parse_type_name(name.substr(0, name.size() - 2)));
  constexpr std::string_view kObject = "object<";
  if (name.starts_with(kObject) && name.ends_with(">")) {
    return container(K::Map, parse_type_name(name.substr(kObject.size(), name.size() - kObject.size() - 1)));
  }
  malformed("unknown argument type \"" + std::string(name) + "\"");
}

}  // namespace

std::string_view to_string(CommandMode mode) {
  switch (mode) {
    case CommandMode::Sync:
      return "sync";
    case CommandMode::Async:
      return "async";
    case CommandMode::Blocking:
      return "blocking";
  }
  // Reached just for a value outside the enumeration.
  return "async";
}

ArgType ArgType::parse(const json& encoded) {
  if (encoded.is_string()) return parse_type_name(encoded.get_ref<const std::string&>());
  if (encoded.is_object() && encoded.size() == 1) {
    if (auto it = encoded.find("record");
        it != encoded.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
      ArgType type;
      type.kind = Kind::Record;
      type.record = it->get<std::string>();
      return type;
    }
    // The element may itself take either form, so {"array": {"record": "X"}} is a sequence of
    // records X.
    if (auto it = encoded.find("array"); it != encoded.end()) return container(Kind::Array, parse(*it));
  }
  malformed("unknown argument type " + encoded.dump());
}

std::string ArgType::expected() const {
  switch (kind) {
    case Kind::String:
      return "a string";
    case Kind::Boolean:
      return "a boolean";
    case Kind::U16:
      return "u16";
    case Kind::U32:
      return "u32";
    case Kind::U64:
      return "u64";
    case Kind::I32:
      return "i32";
    case Kind::I64:
      return "i64";
    case Kind::F32:
      return "f32";
    case Kind::F64:
      return "f64";
    case Kind::Array:
      return "a sequence";
    case Kind::Map:
      return "a map";
    case Kind::Any:
      return "any valid JSON value";
    case Kind::Record:
      return "struct " + record;
  }
  return "a value";
}

CommandTable CommandTable::parse(std::string_view json_text) {
  json doc;
  try {
    doc = json::parse(json_text);
  } catch (const json::parse_error& e) {
    malformed(e.what());
  }
  if (!doc.is_object() || !doc.contains("commands") || !doc["commands"].is_array()) malformed("no \"commands\" array");
  CommandTable table;
  for (const json& entry : doc["commands"]) {
    // at() and get() throw json::exception for a missing key or a wrong type, which is reported
    // with the whole entry. What malformed() throws is no json::exception and passes through with
    // its own text.
    try {
      CommandSpec spec;
      spec.name = entry.at("name").get<std::string>();
      spec.mode = parse_mode(entry.at("mode").get<std::string>());
      spec.subsystem = entry.at("subsystem").get<int>();
      for (const json& arg : entry.at("args")) {
        spec.args.push_back(
            {arg.at("key").get<std::string>(), ArgType::parse(arg.at("type")), arg.at("optional").get<bool>()});
      }
      // Taken before the push_back, so it equals the position the entry is about to get; find()
      // relies on that.
      spec.index = table.commands_.size();
      if (!table.by_name_.emplace(spec.name, spec.index).second) malformed("command " + spec.name + " listed twice");
      table.commands_.push_back(std::move(spec));
    } catch (const json::exception& e) {
      malformed("entry " + entry.dump() + ": " + e.what());
    }
  }
  return table;
}

// The pointer leads into commands_ and holds as long as the table does.
const CommandSpec* CommandTable::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &commands_[it->second];
}

// The first call parses the text, and concurrent first calls wait for it. If parsing throws, the
// next call tries again.
const CommandTable& command_table() {
  static const CommandTable table = CommandTable::parse(commands_json_text);
  return table;
}

}  // namespace orvane
