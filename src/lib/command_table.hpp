// The application's command table: every command the front end may call, with its mode and the
// argument keys it reads in decoding order. The table is src/lib/commands.json, compiled into the
// library, so the executable reads no file for it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Where a command's handler runs: inside the dispatcher (sync), on the worker pool (async) or on
// the pool for blocking work (blocking).
enum class CommandMode { Sync, Async, Blocking };

std::string_view to_string(CommandMode mode);

// The JSON type of one argument.
struct ArgType {
  enum class Kind { String, Boolean, U16, U32, U64, I32, I64, F32, F64, Array, Map, Any, Record };

  Kind kind = Kind::Any;
  std::string record;                      // Record: the record's name
  std::shared_ptr<const ArgType> element;  // Array, Map: the type of the elements / values

  // Reads the table's encoding: "string", "u16", ..., "string[]", "object<string>", "any",
  // {"record": Name}, {"array": T}. Throws std::invalid_argument on anything else.
  static ArgType parse(const nlohmann::json& encoded);

  // What a value of this type is called in a decoding error: "a string", "u16", "struct Name".
  std::string expected() const;
};

struct ArgSpec {
  std::string key;
  ArgType type;
  bool optional = false;  // may be missing or null
};

struct CommandSpec {
  std::string name;
  CommandMode mode = CommandMode::Async;
  int subsystem = 0;
  std::vector<ArgSpec> args;  // in decoding order
  std::size_t index = 0;      // position in the table
};

class CommandTable {
 public:
  // Reads a table in the form of commands.json. Throws std::invalid_argument when it is
  // malformed or names a command twice.
  static CommandTable parse(std::string_view json_text);

  // The command of exactly this name (case-sensitive, whole name), or null.
  const CommandSpec* find(std::string_view name) const;

  // Every command, in table order.
  const std::vector<CommandSpec>& commands() const { return commands_; }

 private:
  std::vector<CommandSpec> commands_;
  std::map<std::string, std::size_t, std::less<>> by_name_;
};

// The application's table, read once from the compiled-in commands.json.
const CommandTable& command_table();

// The compiled-in text of commands.json.
extern const std::string_view commands_json_text;

}  // namespace orvane
