// The one layer over the graph database engine (LadybugDB, through its C++ interface): owning
// handles for databases, connections, prepared statements and results, with values converted to
// JSON. Nothing else includes the engine's headers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lbug::main {
class Database;
}
namespace lbug::processor {
class FlatTuple;
}

namespace orvane::graph {

// A failure reported by the engine; what() is the engine's own message. Anything else thrown out
// of these classes (std::exception of another kind) is the engine failing unexpectedly.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine's buffer pool: the file's pages it keeps in memory, and the memory of a query's
// intermediate results. Bounded for a desktop application (the engine's default is most of the
// machine's memory, which a large write would fill and keep).
inline constexpr std::uint64_t kBufferPoolBytes = 256ull << 20;

class Database {
 public:
  // Opens (or creates) the database file at `path`: read-write, compression and automatic
  // checkpoints on, a buffer pool of kBufferPoolBytes, the engine's default size limit and checkpoint threshold,
  // queries on at most `max_threads` threads. A log whose last record was torn (the process
  // stopped inside a commit) is replayed up to the last whole commit instead of refusing the
  // open. Throws Error with the engine's message when the engine refuses the file, including
  // when another Database object of this process has it open (the engine's own file lock only
  // keeps other processes out).
  explicit Database(const std::string& path, std::uint64_t max_threads = 1);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  // The engine's own object (for measuring this layer against the engine's interface).
  lbug::main::Database& native() const;

 private:
  friend class Connection;
  struct Handle;
  std::string path_;
  std::unique_ptr<Handle> impl_;
};

// One row of a result, read in place: valid until its result reads the next row.
class Row {
 public:
  std::size_t size() const;

 private:
  friend class Result;
  friend std::string val_str(const Row& row, std::size_t index);
  friend nlohmann::json value_to_json(const Row& row, std::size_t index);
  lbug::processor::FlatTuple* tuple_ = nullptr;
};

// The value at `index` as text: a STRING unchanged, null as the empty text, anything else in the
// engine's text form (booleans "True" and "False", numbers in decimal, a list as its items'
// texts joined by commas in square brackets); an index past the end gives the empty text.
std::string val_str(const Row& row, std::size_t index);

// The value at `index` for the console: a boolean, an INT64 (or SERIAL) as a JSON integer, a
// DOUBLE as a JSON number (null when not finite), a STRING as a JSON string; every other value
// (null, other integer and float widths, dates, lists, nodes ...) as the JSON string of its
// val_str text.
nlohmann::json value_to_json(const Row& row, std::size_t index);

// Whether the Cypher text (one or more statements) installs, loads, updates or removes an engine
// extension, also under EXPLAIN or PROFILE; parsed by the engine's own parser. Throws Error with
// the engine's message when the text does not parse.
bool touches_extensions(const std::string& cypher);

class Result {
 public:
  Result(Result&&) noexcept;
  Result& operator=(Result&&) noexcept;
  ~Result();

  const std::vector<std::string>& columns() const { return columns_; }
  // The next row, or false at the end.
  bool next(std::vector<nlohmann::json>& row);
  // The next row read in place (see Row), or false at the end.
  bool next(Row& row);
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
  // Throws Error with the engine's message when no connection can be made.
  explicit Connection(Database& db);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs Cypher text (one or more statements; the result of the last is returned).
  Result query(const std::string& cypher);
  Statement prepare(const std::string& cypher);
  // Runs a prepared statement with `$name` parameters taken from the JSON object `params`:
  // null, booleans, integers, doubles and strings; a non-empty list of scalars of one type; or a
  // non-empty list of objects with the same keys, each key's values scalars of one type (null
  // allowed; a column of nulls is STRING), bound as a list of structs for `UNWIND $rows AS r`.
  // Anything else is Error "parameter $<name> has an unsupported type".
  Result execute(Statement& statement, const nlohmann::json& params);
  // Runs "CHECKPOINT". Throws Error. Not counted by fail_nth_statement below: its callers ignore
  // its failure, which is never a command's answer.
  void checkpoint();

 private:
  struct Impl;
  static Result checked(std::unique_ptr<Result::Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A test seam: the `n`-th statement from now (Connection::query, prepare and execute, counted
// over the process) throws Error "injected failure" without reaching the engine; 0, the default,
// turns it off. The product never sets it. `injected_failure_fired` tells whether the failure
// set last has happened (it fires once).
void fail_nth_statement(std::size_t n);
bool injected_failure_fired();

// Batched writes: rows go to the engine as a list parameter, at most batch_rows() rows a
// statement (default kBatchRows). set_batch_rows changes it for the process (0 restores the
// default); the tests use it to put rows across several chunks.
inline constexpr std::size_t kBatchRows = 4000;
std::size_t batch_rows();
void set_batch_rows(std::size_t rows);

// `rows` (an array) split in order into arrays of at most batch_rows() rows; none when empty.
std::vector<nlohmann::json> chunked(nlohmann::json rows);

// The parameters {"rows": rows}, taking `rows` without a copy.
nlohmann::json rows_param(nlohmann::json rows);

// `rows` (an array of objects) with the rows that agree at `keys` collapsed into the last of them,
// kept at the place of the first: one batched upsert then stores what upserting the rows one by
// one in order would.
nlohmann::json last_per_key(nlohmann::json rows, std::initializer_list<const char*> keys);

}  // namespace orvane::graph
