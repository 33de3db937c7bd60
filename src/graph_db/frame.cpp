/*
 * Runs a graph command's body against the open database, wrapped in the locks, the schema check
 * and the error texts that the commands share. A call goes from the dispatcher through
 * run_in_frame, or through run_in_marked_frame for marked writes, into run_connected, which makes
 * the connection and calls the body. Both entry points take command_mutex before db_mutex, and
 * code that takes the two in the opposite order can deadlock with them. The state's db and
 * schema_ready are read in run_connected with db_mutex already held by its caller.
 */
#include "graph_db/frame.hpp"

#include <mutex>

#include "graph_db/files.hpp"
#include "graph_db/open.hpp"
#include "graph_db/schema.hpp"

namespace orvane::graph {

namespace {

// Steps 3 to 6 of the frame, under the database lock.
nlohmann::json run_connected(GraphDbState& state, Frame frame, const Body& body) {
  if (!state.db) throw std::runtime_error("graph db not open");
  // The optional lets the connection be made inside the try, so that only its own failure gets the
  // "connection failed" text, and still live until the body has returned.
  std::optional<Connection> conn;
  try {
    conn.emplace(*state.db);
  } catch (const Error& e) {
    throw std::runtime_error(std::string("connection failed: ") + e.what());
  }
  if (frame != Frame::Q && !state.schema_ready) {
    if (auto error = init_schema_impl(*conn, false)) throw std::runtime_error(*error);
    // Set only after a run without error, so a failed schema run is tried again by the next R or S
    // command.
    state.schema_ready = true;
  }
  return body(*conn);
}

}  // namespace

nlohmann::json run_in_frame(GraphDbState& state, Frame frame, const std::optional<std::string>& root,
                            const Body& body) {
  // Stays empty without a root. Declared before db_lock, it is released after it.
  std::unique_lock<std::mutex> command_lock;
  if (root) {
    command_lock = std::unique_lock(state.command_mutex);
    ensure_open_or_err(state, *root);
  }
  std::lock_guard db_lock(state.db_mutex);
  return run_connected(state, frame, body);
}

nlohmann::json run_in_marked_frame(GraphDbState& state, const std::string& root, std::string_view operation,
                                   const Body& body) {
  std::lock_guard command_lock(state.command_mutex);
  ensure_open_or_err(state, root);
  std::lock_guard db_lock(state.db_mutex);
  // When no database is open, the path comes from the root. run_connected then throws, and the
  // marker is still finished below.
  const auto marker = begin_db_write(state.db ? std::filesystem::path(state.db->path()) : resolve_db_path(root),
                                     operation);
  nlohmann::json answer;
  std::optional<std::string> failure;
  // The failure is kept as text instead of leaving the function, so that finish_db_write runs
  // before anything is thrown.
  try {
    answer = run_connected(state, Frame::R, body);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  auto marker_failure = finish_db_write(marker);
  if (failure && marker_failure) throw std::runtime_error(*failure + "; " + *marker_failure);
  if (failure || marker_failure) throw std::runtime_error(failure ? *failure : *marker_failure);
  return answer;
}

void register_framed(Dispatcher& dispatcher, std::string_view name, Frame frame, FramedHandler body) {
  dispatcher.register_command(name, [frame, body = std::move(body)](const Args& args, const CallContext& ctx) {
    auto root = frame == Frame::R ? std::optional(args.get<std::string>("root")) : args.optional<std::string>("root");
    return run_in_frame(ctx.states.get<GraphDbState>(), frame, root,
                        [&](Connection& conn) { return body(args, conn); });
  });
  dispatcher.use_lane(name, kLane, kLaneThreads);
}

void in_transaction(Connection& conn, const std::function<void()>& work, std::string_view what) {
  // Swallows its own failure, so that the `throw;` after each call still rethrows the failure that
  // led to it.
  auto rollback = [&] {
    try {
      conn.query("ROLLBACK");
    } catch (...) {
      // Already rolled back by the engine.
    }
  };
  const std::string name(what);
  // Stands outside the try because a failed BEGIN leaves nothing to roll back. With `what`
  // "inference transaction" the error starts "begin inference transaction failed: ".
  step(name.empty() ? "begin transaction" : "begin " + name, [&] { conn.query("BEGIN TRANSACTION"); });
  try {
    work();
  } catch (...) {
    rollback();
    throw;
  }
  try {
    step(name.empty() ? "commit" : "commit " + name, [&] { conn.query("COMMIT"); });
  } catch (...) {
    rollback();
    throw;
  }
  checkpoint(conn);
}

void checkpoint(Connection& conn) {
  try {
    conn.checkpoint();
  } catch (const Error&) {
  }
}

// Zero is tested first, so 0 gives 1 even when `max` is 0.
std::uint32_t clamp_limit(std::uint32_t value, std::uint32_t max) {
  if (value == 0) return 1;
  return value > max ? max : value;
}

std::uint64_t count_query(Connection& conn, const std::string& cypher) {
  try {
    auto result = conn.query(cypher);
    std::vector<nlohmann::json> row;
    if (!result.next(row) || row.empty() || !row[0].is_number_integer()) return 0;
    // An unsigned value is read as it is, since one above the signed 64-bit maximum would not
    // survive the signed read below.
    if (row[0].is_number_unsigned()) return row[0].get<std::uint64_t>();
    auto n = row[0].get<std::int64_t>();
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  } catch (...) {
    return 0;
  }
}

std::string json_array_str(const nlohmann::json& value) { return value.is_array() ? value.dump() : "[]"; }

std::string json_object_str(const nlohmann::json& value) { return value.is_object() ? value.dump() : "{}"; }

std::string panic_msg(const std::exception_ptr& panic) {
  try {
    if (panic) std::rethrow_exception(panic);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "panic";
}

}  // namespace orvane::graph
