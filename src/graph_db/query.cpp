/*
 * Runs a user's Cypher text on a framed connection and turns the last result into a JSON table.
 * The registered command enters the frame for its optional root and hands the connection to
 * run_console, which checks the text and then queries, both through guarded.
 */
#include "graph_db/query.hpp"

#include "graph_db/frame.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

// Runs `work`: an engine error is "query failed: ...", anything else thrown "query crashed: ...".
template <class F>
decltype(auto) guarded(F&& work) {
  try {
    return work();
  } catch (const Error& e) {
    throw std::runtime_error(std::string("query failed: ") + e.what());
  } catch (...) {
    throw std::runtime_error("query crashed: " + panic_msg(std::current_exception()));
  }
}

json run_console(const std::string& cypher, Connection& conn) {
  // Thrown outside guarded, which would otherwise wrap this finished message in a second prefix,
  // "query crashed: ".
  if (guarded([&] { return touches_extensions(cypher); })) throw std::runtime_error(kExtensionsRefused);
  return guarded([&] {
    auto result = conn.query(cypher);
    const auto& names = result.columns();
    json rows = json::array();
    Row row;
    while (result.next(row)) {
      json cells = json::array();
      // Cells go by position, so two columns of one name both stay.
      for (std::size_t i = 0; i < names.size(); ++i) cells.push_back(value_to_json(row, i));
      rows.push_back(std::move(cells));
    }
    return json{{"columns", names}, {"rows", std::move(rows)}};
  });
}

}  // namespace

void register_query_command(Dispatcher& dispatcher) {
  dispatcher.register_command("graphdb_query", [](const Args& args, const CallContext& ctx) {
    auto& state = ctx.states.get<GraphDbState>();
    return run_in_frame(state, Frame::Q, args.optional<std::string>("root"), [&](Connection& conn) {
      // Cleared before the text runs, so it also holds when a later statement fails after earlier
      // ones took effect.
      state.schema_ready = false;  // the text may change any table
      return run_console(args.get<std::string>("cypher"), conn);
    });
  });
  dispatcher.use_lane("graphdb_query", kLane, kLaneThreads);
}

}  // namespace orvane::graph
