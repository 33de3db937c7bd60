#include "graph_db/engine.hpp"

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

nlohmann::json to_json(const lb::Value& value);

nlohmann::json children_to_array(const lb::Value& value) {
  auto out = nlohmann::json::array();
  auto n = lb::NestedVal::getChildrenSize(&value);
  for (uint32_t i = 0; i < n; ++i) out.push_back(to_json(*lb::NestedVal::getChildVal(&value, i)));
  return out;
}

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
std::set<std::string> open_files;

std::string file_key(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : full.string();
}

lb::Value* cell(lbug::processor::FlatTuple* tuple, std::size_t index) {
  if (!tuple || index >= tuple->len()) return nullptr;
  return tuple->getValue(index);
}

std::string text_of(const lb::Value& value) {
  if (value.isNull()) return "";
  if (value.getDataType().getLogicalTypeID() == LogicalTypeID::STRING) return value.getValue<std::string>();
  return value.toString();
}

}  // namespace

std::size_t Row::size() const { return tuple_ ? tuple_->len() : 0; }

std::string val_str(const Row& row, std::size_t index) {
  auto* value = cell(row.tuple_, index);
  return value ? text_of(*value) : std::string();
}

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

bool touches_extensions(const std::string& cypher) {
  std::vector<std::shared_ptr<lbug::parser::Statement>> statements;
  try {
    statements = lbug::parser::Parser::parseQuery(cypher);
  } catch (const lb::Exception& e) {
    throw Error(e.what());
  }
  for (const auto& statement : statements) {
    const lbug::parser::Statement* s = statement.get();
    while (s && s->getStatementType() == lb::StatementType::EXPLAIN) {
      s = s->constPtrCast<lbug::parser::ExplainStatement>()->getStatementToExplain();
    }
    if (s && s->getStatementType() == lb::StatementType::EXTENSION) return true;
  }
  return false;
}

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
    if (!open_files.insert(key).second) throw Error("the database file is in use by this process");
  }
  auto handle = std::make_unique<Handle>();
  handle->key = key;
  lbug::main::SystemConfig config;  // the engine's defaults for the buffer pool, size and threshold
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

Result::Result(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { columns_ = impl_->result->getColumnNames(); }
Result::Result(Result&&) noexcept = default;
Result& Result::operator=(Result&&) noexcept = default;
Result::~Result() = default;

bool Result::next(std::vector<nlohmann::json>& row) {
  row.clear();
  if (!impl_->result->hasNext()) return false;
  auto tuple = impl_->result->getNext();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    row.push_back(i < tuple->len() ? to_json(*tuple->getValue(i)) : nlohmann::json(nullptr));
  }
  return true;
}

bool Result::next(Row& row) {
  row.tuple_ = nullptr;
  if (!impl_->result->hasNext()) return false;
  row.tuple_ = impl_->result->getNext().get();  // the result keeps the tuple and reuses it
  return true;
}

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

Result Connection::query(const std::string& cypher) {
  auto impl = std::make_unique<Result::Impl>();
  impl->head = impl_->conn->query(cypher);
  return checked(std::move(impl));
}

Statement Connection::prepare(const std::string& cypher) {
  auto impl = std::make_unique<Statement::Impl>();
  impl->stmt = impl_->conn->prepare(cypher);
  if (!impl->stmt->isSuccess()) throw Error(impl->stmt->getErrorMessage());
  return Statement(std::move(impl));
}

Result Connection::execute(Statement& statement, const nlohmann::json& params) {
  if (!params.is_null() && !params.is_object()) throw Error("parameters must be an object");
  std::unordered_map<std::string, std::unique_ptr<lb::Value>> bound;
  if (params.is_object()) {
    for (const auto& [name, value] : params.items()) {
      std::unique_ptr<lb::Value> v;
      if (value.is_boolean()) {
        v = std::make_unique<lb::Value>(value.get<bool>());
      } else if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) {
        v = std::make_unique<lb::Value>(value.get<uint64_t>());
      } else if (value.is_number_integer()) {
        v = std::make_unique<lb::Value>(value.get<int64_t>());
      } else if (value.is_number_float()) {
        v = std::make_unique<lb::Value>(value.get<double>());
      } else if (value.is_string()) {
        v = std::make_unique<lb::Value>(value.get_ref<const std::string&>());
      } else if (value.is_null()) {
        v = std::make_unique<lb::Value>(lb::Value::createNullValue());
      } else {
        throw Error("parameter $" + name + " has an unsupported type");
      }
      bound.emplace(name, std::move(v));
    }
  }
  auto impl = std::make_unique<Result::Impl>();
  impl->head = impl_->conn->executeWithParams(statement.impl_->stmt.get(), std::move(bound));
  return checked(std::move(impl));
}

}  // namespace orvane::graph
