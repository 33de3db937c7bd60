// The frame that the graph commands share, and the helpers their bodies use. A framed command
//   1. with a root (always for frame R; for S and Q when the caller names one): takes the
//      state's command lock, which every command that may change the open database takes, and
//      opens that root's database (its failure is the command's error);
//   2. takes the database lock, held to the end;
//   3. answers "graph db not open" when no database is open;
//   4. makes a connection for this command alone ("connection failed: <engine message>");
//   5. frames R and S: runs the schema routine unless it has succeeded on this open database
//      already (its message is the command's error);
//   6. runs the body, which reports a failed step as "<step> failed: <engine message>";
//   7. drops the connection and releases the locks.
// After any failure the open database stays open. Graph commands run on the dispatcher's lane
// "graph", so that while they wait for these locks they hold no thread of the worker pool.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "graph_db/engine.hpp"
#include "graph_db/state.hpp"
#include "lib/dispatcher.hpp"

namespace orvane::graph {

enum class Frame {
  R,  // opens `root`, runs the schema
  S,  // runs the schema on the open database (opens `root` first when given)
  Q,  // neither (opens `root` first when given)
};

// The dispatcher lane of the graph commands, and its threads: one. Every graph command holds the
// database lock for its work, so a second thread would only wait; one thread that always takes
// the calls keeps the engine's working set in its caches (the open of the open root answered
// 10-20 % sooner so than on a thread of two taking turns).
inline constexpr std::string_view kLane = "graph";
inline constexpr unsigned kLaneThreads = 1;

using Body = std::function<nlohmann::json(Connection&)>;

// Runs `body` in the frame. Throws std::runtime_error with the text the command answers.
nlohmann::json run_in_frame(GraphDbState& state, Frame frame, const std::optional<std::string>& root,
                            const Body& body);

// The frame of the two mirror writes: opens `root` and takes the database lock as frame R does,
// then writes the marker `operation` (graph_db/files.hpp; its failure is the command's error and
// nothing runs), runs the rest of frame R and the body, and removes the marker whatever happened.
// When both the body and the marker removal fail, the error is the body's text, "; " and the
// marker's.
nlohmann::json run_in_marked_frame(GraphDbState& state, const std::string& root, std::string_view operation,
                                   const Body& body);

using FramedHandler = std::function<nlohmann::json(const Args&, Connection&)>;

// Registers the command `name` on the graph lane, its body run in `frame` with the command's
// `root` argument (required for R, optional for S and Q).
void register_framed(Dispatcher& dispatcher, std::string_view name, Frame frame, FramedHandler body);

// Runs `work`; an engine failure becomes std::runtime_error "<name> failed: <engine message>".
template <class F>
decltype(auto) step(std::string_view name, F&& work) {
  try {
    return std::forward<F>(work)();
  } catch (const Error& e) {
    throw std::runtime_error(std::string(name) + " failed: " + e.what());
  }
}

// Runs `work` between "BEGIN TRANSACTION" and "COMMIT" on `conn`, then checkpoints (below). When
// anything in it throws, or the commit fails, the transaction is over (a failed statement has
// already made the engine roll back): ROLLBACK is sent, its own failure ignored, and the first
// failure is rethrown. Failures of the bracket itself are "begin <what> failed: ..." and
// "commit <what> failed: ..." (without `what`: "begin transaction failed: ..." and "commit
// failed: ...").
void in_transaction(Connection& conn, const std::function<void()>& work, std::string_view what = {});

// Ends a batch write: "CHECKPOINT" folds the engine's log into the database file, so that the
// file alone holds every batch written so far. A log that a killed writer leaves and the engine
// cannot replay then costs only the write that was in progress (the open falls back to the
// database without it, open.hpp). A failure is ignored: the batch is committed, and the engine
// checkpoints again later (at the latest when the database is closed).
void checkpoint(Connection& conn);

// A numeric limit from the caller: 0 becomes 1, above `max` becomes `max`.
std::uint32_t clamp_limit(std::uint32_t value, std::uint32_t max);

// Runs `cypher`; the first row's first value when it is a 64-bit integer (negative gives 0), else
// 0, also when the query fails or answers no row.
std::uint64_t count_query(Connection& conn, const std::string& cypher);

// The compact JSON text of `value` when it is an array, else "[]".
std::string json_array_str(const nlohmann::json& value);
// The compact JSON text of `value` when it is an object, else "{}".
std::string json_object_str(const nlohmann::json& value);

// The text of a caught failure that was no engine error: its what(), else "panic".
std::string panic_msg(const std::exception_ptr& panic);

}  // namespace orvane::graph
