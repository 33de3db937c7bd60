/*
 * Wraps the embedded graph engine so that callers deal in Cypher text, JSON and `Error`. A
 * Database claims its file and opens it; a Connection on it runs text directly, or prepares a
 * statement and executes it with JSON parameters; both ways end in `checked`, which yields a
 * Result to be read row by row. Parameters go in through `bind_value`, and cells come out through
 * `to_json` or the readers that take a Row. The open files, the batch size and the failure
 * countdown are shared by the whole process. The helpers at the end group rows before they are
 * bound as a list.
 */
#include "graph_db/engine.hpp"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

#include <cmath>

#include "common/exception/exception.h"
#include "main/lbug.h"
#include "parser/explain_statement.h"
#include "parser/parser.h"

namespace orvane::graph {

namespace {

namespace lb = lbug::common;
using lb::LogicalTypeID;

// Declared ahead because lists and structs recurse: `children_to_array` and `to_json` call each
// other.
nlohmann::json to_json(const lb::Value& value);

nlohmann::json children_to_array(const lb::Value& value) {
  auto out = nlohmann::json::array();
  auto n = lb::NestedVal::getChildrenSize(&value);
  for (uint32_t i = 0; i < n; ++i) out.push_back(to_json(*lb::NestedVal::getChildVal(&value, i)));
  return out;
}

// Keeps the engine's type where JSON has a match, at any depth; types without a case, such as
// dates, become the engine's own text. The null test comes first because a null cell still has a
// data type and would otherwise be read as a value.
nlohmann::json to_json(const lb::Value& value) {
  if (value.isNull()) return nullptr;
  switch (value.getDataType().getLogicalTypeID()) {
    case LogicalTypeID::BOOL:
      return value.getValue<bool>();
    case LogicalTypeID::SERIAL:
    case LogicalTypeID::INT64:
      return value.getValue<int64_t>();
    case LogicalTypeID::INT32:
      return value.getValue<int32_t>();
    case LogicalTypeID::INT16:
      return value.getValue<int16_t>();
    case LogicalTypeID::INT8:
      return value.getValue<int8_t>();
    case LogicalTypeID::UINT64:
      return value.getValue<uint64_t>();
    case LogicalTypeID::UINT32:
      return value.getValue<uint32_t>();
    case LogicalTypeID::UINT16:
      return value.getValue<uint16_t>();
    case LogicalTypeID::UINT8:
      return value.getValue<uint8_t>();
    case LogicalTypeID::DOUBLE:
      return value.getValue<double>();
    case LogicalTypeID::FLOAT:
      return value.getValue<float>();
    case LogicalTypeID::STRING:
      return value.getValue<std::string>();
    case LogicalTypeID::LIST:
    case LogicalTypeID::ARRAY:
      return children_to_array(value);
    // Nodes and relationships are read like structs: child i holds the value of field i, so names
    // and values are paired by position, and the loop stops at the shorter of the two.
    case LogicalTypeID::STRUCT:
    case LogicalTypeID::NODE:
    case LogicalTypeID::REL: {
      auto out = nlohmann::json::object();
      const auto& fields = lb::StructType::getFields(value.getDataType());
      auto n = lb::NestedVal::getChildrenSize(&value);
      for (uint32_t i = 0; i < n && i < fields.size(); ++i) {
        out[fields[i].getName()] = to_json(*lb::NestedVal::getChildVal(&value, i));
      }
      return out;
    }
    default:
      return value.toString();
  }
}

// The database files this process has open. The engine locks a file against other processes
// only: a second Database object on a file this process holds would open and then overwrite
// what the first one writes.
std::mutex open_files_mutex;
// Holds the `file_key` of each claimed file and is touched only under the mutex above. A key goes
// in before the file is opened and comes out after it is closed.
std::set<std::string> open_files;

// Gives different spellings of one path the same key, so "/w/./g" and "/w/g" collide as they must.
// The weak form also accepts a file that does not exist yet. If the path cannot be resolved, its
// text as given is the key.
std::string file_key(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : full.string();
}

// Answers null for a Row that holds no tuple and for an index past the last column, so the readers
// below need no bounds checks of their own.
lb::Value* cell(lbug::processor::FlatTuple* tuple, std::size_t index) {
  if (!tuple || index >= tuple->len()) return nullptr;
  return tuple->getValue(index);
}

std::string text_of(const lb::Value& value) {
  if (value.isNull()) return "";
  if (value.getDataType().getLogicalTypeID() == LogicalTypeID::STRING) return value.getValue<std::string>();
  return value.toString();
}

// Atomic because it can be changed while other threads cut rows into chunks.
std::atomic<std::size_t> batch_size{kBatchRows};

// The engine type of a scalar JSON value; null has none (ANY).
LogicalTypeID scalar_type(const nlohmann::json& value) {
  if (value.is_boolean()) return LogicalTypeID::BOOL;
  // Has to precede the integer test, which is also true for unsigned numbers. Only values above
  // INT64_MAX become UINT64, so 5 stored as unsigned and -5 stored as signed share INT64 and may
  // stand in one column.
  if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) return LogicalTypeID::UINT64;
  if (value.is_number_integer()) return LogicalTypeID::INT64;
  if (value.is_number_float()) return LogicalTypeID::DOUBLE;
  if (value.is_string()) return LogicalTypeID::STRING;
  return LogicalTypeID::ANY;
}

[[noreturn]] void unsupported(const std::string& name) {
  throw Error("parameter $" + name + " has an unsupported type");
}

// `value` (a scalar or null) as an engine value of `type` (a null of that type).
std::unique_ptr<lb::Value> scalar_value(const nlohmann::json& value, LogicalTypeID type) {
  // Handled before the switch, since reading a null as any of the types below would throw. Giving
  // the null a type lets it sit in a list or struct whose other values have that type.
  if (value.is_null()) return std::make_unique<lb::Value>(lb::Value::createNullValue(lb::LogicalType(type)));
  switch (type) {
    case LogicalTypeID::BOOL:
      return std::make_unique<lb::Value>(value.get<bool>());
    case LogicalTypeID::UINT64:
      return std::make_unique<lb::Value>(value.get<uint64_t>());
    case LogicalTypeID::INT64:
      return std::make_unique<lb::Value>(value.get<int64_t>());
    case LogicalTypeID::DOUBLE:
      return std::make_unique<lb::Value>(value.get<double>());
    // Reached with STRING: callers turn ANY away first, and `get_ref` throws if the value is not a
    // string.
    default:
      return std::make_unique<lb::Value>(value.get_ref<const std::string&>());
  }
}

// The one type of a column of scalars (their first non-null value's; all null: STRING), or none
// (ANY) when they disagree or one is no scalar.
LogicalTypeID column_type(const nlohmann::json& rows, const std::string* field) {
  auto type = LogicalTypeID::STRING;
  bool seen = false;
  for (const auto& row : rows) {
    const nlohmann::json* cell = &row;
    if (field) {
      auto it = row.is_object() ? row.find(*field) : row.end();
      if (it == row.end()) continue;  // the row is refused when it is bound
      cell = &*it;
    }
    if (cell->is_null()) continue;
    auto t = scalar_type(*cell);
    if (t == LogicalTypeID::ANY || (seen && t != type)) return LogicalTypeID::ANY;
    type = t;
    seen = true;
  }
  return type;
}

// A parameter: a scalar, null, a list of scalars of one type, or a list of objects with the same
// keys whose columns are scalars of one type each (a list of structs, for UNWIND).
std::unique_ptr<lb::Value> bind_value(const std::string& name, const nlohmann::json& value) {
  if (!value.is_array()) {
    if (value.is_null()) return std::make_unique<lb::Value>(lb::Value::createNullValue());
    auto type = scalar_type(value);
    if (type == LogicalTypeID::ANY) unsupported(name);
    return scalar_value(value, type);
  }
  // An empty list has no element to take a type from, so callers must skip the statement when
  // there are no rows.
  if (value.empty()) unsupported(name);
  std::vector<std::unique_ptr<lb::Value>> items;
  items.reserve(value.size());
  // The first element decides how the whole list is read; an object further on in a list of
  // scalars makes the column type ANY and is refused.
  if (!value.front().is_object()) {
    auto type = column_type(value, nullptr);
    if (type == LogicalTypeID::ANY) unsupported(name);
    for (const auto& item : value) items.push_back(scalar_value(item, type));
    return std::make_unique<lb::Value>(lb::LogicalType::LIST(lb::LogicalType(type)), std::move(items));
  }
  // The first row sets the field names and their order, and later rows are looked up by name in
  // that order.
  std::vector<std::string> keys;
  for (const auto& [key, field] : value.front().items()) keys.push_back(key);
  std::vector<LogicalTypeID> types;
  for (const auto& key : keys) {
    types.push_back(column_type(value, &key));
    if (types.back() == LogicalTypeID::ANY) unsupported(name);
  }
  // Builds a fresh type on each call because every struct value, and the list around them, takes
  // one for itself.
  auto struct_type = [&] {
    std::vector<lb::StructField> fields;
    for (std::size_t i = 0; i < keys.size(); ++i) fields.emplace_back(keys[i], lb::LogicalType(types[i]));
    return lb::LogicalType::STRUCT(std::move(fields));
  };
  for (const auto& row : value) {
    // An equal number of keys, together with the lookup of each key below, means the row has
    // exactly the keys of the first: neither a missing nor an extra one gets through.
    if (!row.is_object() || row.size() != keys.size()) unsupported(name);
    std::vector<std::unique_ptr<lb::Value>> fields;
    fields.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto cell = row.find(keys[i]);
      if (cell == row.end()) unsupported(name);
      fields.push_back(scalar_value(*cell, types[i]));
    }
    items.push_back(std::make_unique<lb::Value>(struct_type(), std::move(fields)));
  }
  return std::make_unique<lb::Value>(lb::LogicalType::LIST(struct_type()), std::move(items));
}

}  // namespace

std::size_t Row::size() const { return tuple_ ? tuple_->len() : 0; }

// An absent cell and a null both read as an empty string, so a caller cannot tell them apart here.
std::string val_str(const Row& row, std::size_t index) {
  auto* value = cell(row.tuple_, index);
  return value ? text_of(*value) : std::string();
}

// Differs from `to_json`: a null or absent cell is an empty string, not JSON null, and only the
// types listed keep their JSON form. An INT32 of 7 therefore comes back as the text "7", as do the
// other narrow integers.
nlohmann::json value_to_json(const Row& row, std::size_t index) {
  auto* value = cell(row.tuple_, index);
  if (!value) return "";
  if (!value->isNull()) {
    switch (value->getDataType().getLogicalTypeID()) {
      case LogicalTypeID::BOOL:
        return value->getValue<bool>();
      case LogicalTypeID::SERIAL:
      case LogicalTypeID::INT64:
        return value->getValue<int64_t>();
      case LogicalTypeID::DOUBLE: {
        double d = value->getValue<double>();
        // JSON has no infinity or NaN, so these become null.
        return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
      }
      case LogicalTypeID::STRING:
        return value->getValue<std::string>();
      default:
        break;
    }
  }
  return text_of(*value);
}

// Only parses the text and runs nothing. One extension statement among several is enough for true,
// and text that does not parse throws instead of answering false.
bool touches_extensions(const std::string& cypher) {
  std::vector<std::shared_ptr<lbug::parser::Statement>> statements;
  try {
    statements = lbug::parser::Parser::parseQuery(cypher);
  } catch (const lb::Exception& e) {
    throw Error(e.what());
  }
  for (const auto& statement : statements) {
    const lbug::parser::Statement* s = statement.get();
    // EXPLAIN wraps another statement and would hide its type, so the wrappers are peeled off
    // until the inner one shows.
    while (s && s->getStatementType() == lb::StatementType::EXPLAIN) {
      s = s->constPtrCast<lbug::parser::ExplainStatement>()->getStatementToExplain();
    }
    if (s && s->getStatementType() == lb::StatementType::EXTENSION) return true;
  }
  return false;
}

// Ties the claim on the file to the open database: destroying the handle closes the file first and
// gives up the key second.
struct Database::Handle {
  std::string key;
  std::unique_ptr<lbug::main::Database> db;
  ~Handle() {
    db.reset();  // closes the file (and checkpoints) before another object may take it
    std::lock_guard lock(open_files_mutex);
    open_files.erase(key);
  }
};

Database::Database(const std::string& path, std::uint64_t max_threads) : path_(path) {
  auto key = file_key(path);
  {
    std::lock_guard lock(open_files_mutex);
    // Throws before any Handle exists, so a refused second open does not erase the key that
    // belongs to the first.
    if (!open_files.insert(key).second) throw Error("the database file is in use by this process");
  }
  // Made after the lock is released, because its destructor takes the same mutex. From here on the
  // handle owns the key, so if the open below throws, the key is given back and the path can be
  // tried again.
  auto handle = std::make_unique<Handle>();
  handle->key = key;
  lbug::main::SystemConfig config;  // the engine's defaults for the size and the log's threshold
  // The engine's own default pool is most of the machine's memory, which a large write then fills:
  // a desktop application bounds it (pages beyond it are evicted to the file and read back).
  config.bufferPoolSize = kBufferPoolBytes;
  config.maxNumThreads = max_threads;
  config.enableCompression = true;
  config.readOnly = false;
  config.autoCheckpoint = true;
  config.throwOnWalReplayFailure = false;
  try {
    handle->db = std::make_unique<lbug::main::Database>(path, config);
  } catch (const lb::Exception& e) {
    throw Error(e.what());
  }
  impl_ = std::move(handle);
}

Database::~Database() = default;

lbug::main::Database& Database::native() const { return *impl_->db; }

struct Result::Impl {
  std::unique_ptr<lbug::main::QueryResult> head;  // owns every result of a multi-statement query
  lbug::main::QueryResult* result = nullptr;      // the one read: the last
};

// Needs `impl->result` to be set already, which `checked` does. The column names are fetched once
// and set the width of each row read later.
Result::Result(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { columns_ = impl_->result->getColumnNames(); }
Result::Result(Result&&) noexcept = default;
Result& Result::operator=(Result&&) noexcept = default;
Result::~Result() = default;

// Copies the cells into JSON, so the row stays valid after later reads. It has one entry per
// column, with null where the tuple is shorter.
bool Result::next(std::vector<nlohmann::json>& row) {
  row.clear();
  if (!impl_->result->hasNext()) return false;
  auto tuple = impl_->result->getNext();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    row.push_back(i < tuple->len() ? to_json(*tuple->getValue(i)) : nlohmann::json(nullptr));
  }
  return true;
}

// Cheaper than the JSON form, but the Row only points into the result: it is good until the next
// call and no longer than the result lives. At the end it is left without a tuple and reads as
// empty.
bool Result::next(Row& row) {
  row.tuple_ = nullptr;
  if (!impl_->result->hasNext()) return false;
  row.tuple_ = impl_->result->getNext().get();  // the result keeps the tuple and reuses it
  return true;
}

// Reads whatever is left, so rows already taken with `next` are not included. Columns of the same
// name share one member, and the last of them wins.
nlohmann::json Result::rows() {
  auto out = nlohmann::json::array();
  std::vector<nlohmann::json> row;
  while (next(row)) {
    auto obj = nlohmann::json::object();
    for (std::size_t i = 0; i < columns_.size(); ++i) obj[columns_[i]] = row[i];
    out.push_back(std::move(obj));
  }
  return out;
}

struct Statement::Impl {
  std::unique_ptr<lbug::main::PreparedStatement> stmt;
};
Statement::Statement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

struct Connection::Impl {
  std::unique_ptr<lbug::main::Connection> conn;
};

Connection::Connection(Database& db) : impl_(std::make_unique<Impl>()) {
  try {
    // Takes a bare pointer, so ownership stays with the Database, which must outlive the
    // connection.
    impl_->conn = std::make_unique<lbug::main::Connection>(db.impl_->db.get());
  } catch (const lb::Exception& e) {
    throw Error(e.what());
  }
}

Connection::~Connection() = default;

// The result to read, or Error with the message of the first statement that failed.
Result Connection::checked(std::unique_ptr<Result::Impl> impl) {
  impl->result = impl->head.get();
  for (auto* r = impl->head.get(); r; r = r->hasNextQueryResult() ? r->getNextQueryResult() : nullptr) {
    if (!r->isSuccess()) throw Error(r->getErrorMessage());
    impl->result = r;
  }
  return Result(std::move(impl));
}

namespace {

// Statements left until one fails, counting that one; zero means no failure is due.
std::atomic<std::size_t> statements_to_failure{0};
std::atomic<bool> failure_fired{false};

void count_statement() {
  auto left = statements_to_failure.load(std::memory_order_relaxed);
  // A failed exchange reloads `left`, so two threads cannot take the same count. After a success
  // `left` holds the value before the decrement: set to 3, two calls pass and the third sees 1 and
  // throws. Zero is left alone, so it fires once.
  while (left != 0 && !statements_to_failure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) {
    failure_fired = true;
    throw Error("injected failure");
  }
}

}  // namespace

// Clears the flag before arming the countdown, so a failure that fires at once is not wiped out.
// Preparing and executing count separately: with n = 2, a prepared statement fails at its
// execution.
void fail_nth_statement(std::size_t n) {
  failure_fired = false;
  statements_to_failure = n;
}

bool injected_failure_fired() { return failure_fired; }

Result Connection::query(const std::string& cypher) {
  count_statement();
  auto impl = std::make_unique<Result::Impl>();
  impl->head = impl_->conn->query(cypher);
  return checked(std::move(impl));
}

// Skips `count_statement`, so a checkpoint does not shift which statement an armed failure hits.
void Connection::checkpoint() {
  auto impl = std::make_unique<Result::Impl>();
  impl->head = impl_->conn->query("CHECKPOINT");
  checked(std::move(impl));
}

Statement Connection::prepare(const std::string& cypher) {
  count_statement();
  auto impl = std::make_unique<Statement::Impl>();
  impl->stmt = impl_->conn->prepare(cypher);
  if (!impl->stmt->isSuccess()) throw Error(impl->stmt->getErrorMessage());
  return Statement(std::move(impl));
}

// Null params mean none. The values are bound anew on each call, so one prepared statement can be
// executed many times, for instance once per chunk of rows.
Result Connection::execute(Statement& statement, const nlohmann::json& params) {
  count_statement();
  if (!params.is_null() && !params.is_object()) throw Error("parameters must be an object");
  std::unordered_map<std::string, std::unique_ptr<lb::Value>> bound;
  if (params.is_object()) {
    for (const auto& [name, value] : params.items()) bound.emplace(name, bind_value(name, value));
  }
  auto impl = std::make_unique<Result::Impl>();
  impl->head = impl_->conn->executeWithParams(statement.impl_->stmt.get(), std::move(bound));
  return checked(std::move(impl));
}

std::size_t batch_rows() { return batch_size.load(std::memory_order_relaxed); }

// Zero restores the default, which also keeps the chunk size from ever being zero.
void set_batch_rows(std::size_t rows) { batch_size.store(rows ? rows : kBatchRows, std::memory_order_relaxed); }

// Keeps the order: five rows at a size of 2 give chunks of 2, 2 and 1. A chunk is started only
// when a row is there to go in, so none is empty and each can be bound as a list; no rows give no
// chunks.
std::vector<nlohmann::json> chunked(nlohmann::json rows) {
  std::vector<nlohmann::json> chunks;
  if (!rows.is_array()) return chunks;
  const auto size = batch_rows();
  for (auto& row : rows) {
    if (chunks.empty() || chunks.back().size() >= size) chunks.push_back(nlohmann::json::array());
    chunks.back().push_back(std::move(row));
  }
  return chunks;
}

nlohmann::json rows_param(nlohmann::json rows) {
  auto params = nlohmann::json::object();
  params["rows"] = std::move(rows);
  return params;
}

// A repeated key keeps the place of its first row but the content of its last: a1, b, a2 becomes
// a2, b. `at` maps each key to its index in `out`.
nlohmann::json last_per_key(nlohmann::json rows, std::initializer_list<const char*> keys) {
  auto out = nlohmann::json::array();
  std::unordered_map<std::string, std::size_t> at;
  std::string key;
  for (auto& row : rows) {
    // Each value as a tag (string, other JSON, absent), its length, ":" and its text, so that no
    // two different lists of values give the same key.
    key.clear();
    for (const char* k : keys) {
      auto cell = row.find(k);
      std::string dumped;
      // Points at the string inside the row to avoid a copy, so the key must be complete before
      // the row is moved away below.
      const std::string* text = &dumped;
      char tag = '-';
      if (cell != row.end() && cell->is_string()) {
        tag = 's';
        text = &cell->get_ref<const std::string&>();
      } else if (cell != row.end()) {
        tag = 'j';
        dumped = cell->dump();
      }
      // For one key column, the string "1" gives "s1:1", the number 1 gives "j1:1" and a missing
      // member gives "-0:", so the three stay apart.
      key.push_back(tag);
      key.append(std::to_string(text->size())).push_back(':');
      key.append(*text);
    }
    auto [it, fresh] = at.emplace(key, out.size());
    if (fresh) {
      out.push_back(std::move(row));
    } else {
      out[it->second] = std::move(row);
    }
  }
  return out;
}

}  // namespace orvane::graph
