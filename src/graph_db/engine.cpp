#include "graph_db/engine.hpp"

#include <lbug.h>

namespace orvane::graph {

namespace {

std::string take_string(char* s) {
  if (!s) return {};
  std::string out(s);
  lbug_destroy_string(s);
  return out;
}

struct OwnedValue {
  lbug_value* v;
  ~OwnedValue() {
    if (v) lbug_value_destroy(v);
  }
};

nlohmann::json to_json(lbug_value* value) {
  if (lbug_value_is_null(value)) return nullptr;
  lbug_logical_type type;
  lbug_value_get_data_type(value, &type);
  auto id = lbug_data_type_get_id(&type);
  lbug_data_type_destroy(&type);
  switch (id) {
    case LBUG_BOOL: {
      bool b = false;
      lbug_value_get_bool(value, &b);
      return b;
    }
    case LBUG_SERIAL:
    case LBUG_INT64: {
      int64_t n = 0;
      lbug_value_get_int64(value, &n);
      return n;
    }
    case LBUG_INT32: {
      int32_t n = 0;
      lbug_value_get_int32(value, &n);
      return n;
    }
    case LBUG_INT16: {
      int16_t n = 0;
      lbug_value_get_int16(value, &n);
      return n;
    }
    case LBUG_INT8: {
      int8_t n = 0;
      lbug_value_get_int8(value, &n);
      return n;
    }
    case LBUG_UINT64: {
      uint64_t n = 0;
      lbug_value_get_uint64(value, &n);
      return n;
    }
    case LBUG_UINT32: {
      uint32_t n = 0;
      lbug_value_get_uint32(value, &n);
      return n;
    }
    case LBUG_UINT16: {
      uint16_t n = 0;
      lbug_value_get_uint16(value, &n);
      return n;
    }
    case LBUG_UINT8: {
      uint8_t n = 0;
      lbug_value_get_uint8(value, &n);
      return n;
    }
    case LBUG_DOUBLE: {
      double d = 0;
      lbug_value_get_double(value, &d);
      return d;
    }
    case LBUG_FLOAT: {
      float f = 0;
      lbug_value_get_float(value, &f);
      return f;
    }
    case LBUG_STRING: {
      char* s = nullptr;
      if (lbug_value_get_string(value, &s) != LbugSuccess) return nullptr;
      return take_string(s);
    }
    case LBUG_LIST:
    case LBUG_ARRAY: {
      uint64_t n = 0;
      lbug_value_get_list_size(value, &n);
      auto out = nlohmann::json::array();
      for (uint64_t i = 0; i < n; ++i) {
        lbug_value element;
        if (lbug_value_get_list_element(value, i, &element) != LbugSuccess) break;
        out.push_back(to_json(&element));
        lbug_value_destroy(&element);
      }
      return out;
    }
    case LBUG_STRUCT:
    case LBUG_NODE:
    case LBUG_REL: {
      uint64_t n = 0;
      lbug_value_get_struct_num_fields(value, &n);
      auto out = nlohmann::json::object();
      for (uint64_t i = 0; i < n; ++i) {
        char* name = nullptr;
        lbug_value field;
        if (lbug_value_get_struct_field_name(value, i, &name) != LbugSuccess) break;
        std::string key = take_string(name);
        if (lbug_value_get_struct_field_value(value, i, &field) != LbugSuccess) break;
        out[key] = to_json(&field);
        lbug_value_destroy(&field);
      }
      return out;
    }
    default:
      return take_string(lbug_value_to_string(value));
  }
}

void check(lbug_state state, const char* what) {
  if (state != LbugSuccess) throw Error(what);
}

}  // namespace

struct Database::Handle {
  lbug_database db{};
};

Database::Database(const std::string& path, std::uint64_t max_threads) : impl_(std::make_unique<Handle>()) {
  auto config = lbug_default_system_config();
  config.max_num_threads = max_threads;
  if (lbug_database_init(path.c_str(), config, &impl_->db) != LbugSuccess) {
    throw Error("cannot open the database at " + path);
  }
}

Database::~Database() { lbug_database_destroy(&impl_->db); }

void* Database::handle() const { return &impl_->db; }

struct Result::Impl {
  lbug_query_result result{};
  ~Impl() { lbug_query_result_destroy(&result); }
};

Result::Result(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  auto n = lbug_query_result_get_num_columns(&impl_->result);
  for (uint64_t i = 0; i < n; ++i) {
    char* name = nullptr;
    lbug_query_result_get_column_name(&impl_->result, i, &name);
    columns_.push_back(take_string(name));
  }
}
Result::Result(Result&&) noexcept = default;
Result& Result::operator=(Result&&) noexcept = default;
Result::~Result() = default;

bool Result::next(std::vector<nlohmann::json>& row) {
  row.clear();
  if (!lbug_query_result_has_next(&impl_->result)) return false;
  lbug_flat_tuple tuple;
  check(lbug_query_result_get_next(&impl_->result, &tuple), "cannot read the next row");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    lbug_value value;
    if (lbug_flat_tuple_get_value(&tuple, i, &value) != LbugSuccess) {
      row.emplace_back(nullptr);
      continue;
    }
    row.push_back(to_json(&value));
    lbug_value_destroy(&value);
  }
  lbug_flat_tuple_destroy(&tuple);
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
  lbug_prepared_statement stmt{};
  ~Impl() { lbug_prepared_statement_destroy(&stmt); }
};
Statement::Statement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

struct Connection::Impl {
  lbug_connection conn{};
};

Connection::Connection(Database& db) : impl_(std::make_unique<Impl>()) {
  if (lbug_connection_init(static_cast<lbug_database*>(db.handle()), &impl_->conn) != LbugSuccess) {
    throw Error("cannot open a connection");
  }
}

Connection::~Connection() { lbug_connection_destroy(&impl_->conn); }

Result Connection::query(const std::string& cypher) {
  auto impl = std::make_unique<Result::Impl>();
  lbug_connection_query(&impl_->conn, cypher.c_str(), &impl->result);
  if (!lbug_query_result_is_success(&impl->result)) {
    throw Error(take_string(lbug_query_result_get_error_message(&impl->result)));
  }
  return Result(std::move(impl));
}

Statement Connection::prepare(const std::string& cypher) {
  auto impl = std::make_unique<Statement::Impl>();
  lbug_connection_prepare(&impl_->conn, cypher.c_str(), &impl->stmt);
  if (!lbug_prepared_statement_is_success(&impl->stmt)) {
    throw Error(take_string(lbug_prepared_statement_get_error_message(&impl->stmt)));
  }
  return Statement(std::move(impl));
}

Result Connection::execute(Statement& statement, const nlohmann::json& params) {
  auto* stmt = &statement.impl_->stmt;
  if (!params.is_null() && !params.is_object()) throw Error("parameters must be an object");
  if (params.is_object()) {
    for (const auto& [name, value] : params.items()) {
      lbug_state state = LbugSuccess;
      if (value.is_boolean()) {
        state = lbug_prepared_statement_bind_bool(stmt, name.c_str(), value.get<bool>());
      } else if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) {
        state = lbug_prepared_statement_bind_uint64(stmt, name.c_str(), value.get<uint64_t>());
      } else if (value.is_number_integer()) {
        state = lbug_prepared_statement_bind_int64(stmt, name.c_str(), value.get<int64_t>());
      } else if (value.is_number_float()) {
        state = lbug_prepared_statement_bind_double(stmt, name.c_str(), value.get<double>());
      } else if (value.is_string()) {
        state = lbug_prepared_statement_bind_string(stmt, name.c_str(), value.get_ref<const std::string&>().c_str());
      } else if (value.is_null()) {
        OwnedValue null_value{lbug_value_create_null()};
        state = lbug_prepared_statement_bind_value(stmt, name.c_str(), null_value.v);
      } else {
        throw Error("parameter $" + name + " has an unsupported type");
      }
      if (state != LbugSuccess) throw Error("cannot bind parameter $" + name);
    }
  }
  auto impl = std::make_unique<Result::Impl>();
  lbug_connection_execute(&impl_->conn, stmt, &impl->result);
  if (!lbug_query_result_is_success(&impl->result)) {
    throw Error(take_string(lbug_query_result_get_error_message(&impl->result)));
  }
  return Result(std::move(impl));
}

}  // namespace orvane::graph
