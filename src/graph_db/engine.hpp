// A small C++ layer over the graph database engine's C interface: owning handles for databases,
// connections, prepared statements and results, with values converted to JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::graph {

// A failure reported by the engine; what() is the engine's own message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // Opens (or creates) the database at `path`; queries use at most `max_threads` threads.
  explicit Database(const std::string& path, std::uint64_t max_threads = 1);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void* handle() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> impl_;
};

class Result {
 public:
  Result(Result&&) noexcept;
  Result& operator=(Result&&) noexcept;
  ~Result();

  const std::vector<std::string>& columns() const { return columns_; }
  // The next row, or false at the end.
  bool next(std::vector<nlohmann::json>& row);
  // Every remaining row as an object keyed by column name.
  nlohmann::json rows();

 private:
  friend class Connection;
  struct Impl;
  explicit Result(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::vector<std::string> columns_;
};

class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

 private:
  friend class Connection;
  struct Impl;
  explicit Statement(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Connection {
 public:
  explicit Connection(Database& db);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs Cypher text (one or more statements; the result of the last is returned).
  Result query(const std::string& cypher);
  Statement prepare(const std::string& cypher);
  // Runs a prepared statement with `$name` parameters taken from the JSON object `params`
  // (null, booleans, integers, doubles and strings).
  Result execute(Statement& statement, const nlohmann::json& params);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::graph
