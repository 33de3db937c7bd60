/*
 * Reads the whole entity graph as nodes and edges, counts its parts, and empties it. Stated and
 * inferred relations pass through one helper that appends to a shared edge list, so the second
 * read can be sized by what the first one kept. Reads swallow database errors and answer with what
 * they have, while the clearing runs a fixed table of deletes and lets a failure through.
 */
#include "graph_db/ontology_graph.hpp"

#include <string>

#include "graph_db/frame.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxGraphLimit = 50'000;

// Parsing without exceptions turns bad text into a discarded value, so "not json", "{}" and an
// empty text all give [].
json parsed_array(const std::string& text) {
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_array() ? parsed : json::array();
}

// Appends the edges of `cypher` (start id, end id, predicate, doc or rule), skipping rows with an
// empty end; a failing query appends nothing more.
void add_edges(Connection& conn, const std::string& cypher, bool inferred, json& edges) {
  try {
    auto result = conn.query(cypher);
    Row row;
    while (result.next(row)) {
      std::string source = val_str(row, 0), target = val_str(row, 1);
      // The query's LIMIT has already counted this row, so skipping it leaves a place free in the
      // edge list.
      if (source.empty() || target.empty()) continue;
      json& edge = edges.emplace_back(json::object());
      edge["source"] = std::move(source);
      edge["target"] = std::move(target);
      edge["predicate"] = val_str(row, 2);
      edge["inferred"] = inferred;
      // Column 3 holds the rule for inferred relations and the source list for stated ones; the
      // field that does not apply gets a fixed filler, so both kinds of edge have the same keys.
      edge["rule"] = inferred ? val_str(row, 3) : std::string();
      edge["sources"] = inferred ? std::string("[]") : val_str(row, 3);
    }
  } catch (const Error&) {
  }
}

json ontology_graph(const Args& args, Connection& conn) {
  const auto limit = clamp_limit(args.get<std::uint32_t>("limit"), kMaxGraphLimit);
  const std::string limit_text = std::to_string(limit);
  json nodes = json::array();
  try {
    auto result = conn.query(
        "MATCH (e:Entity) RETURN e.id, e.kind, e.name, e.type, e.docs, e.objectType, e.inferredTypes LIMIT " +
        limit_text);
    Row row;
    while (result.next(row)) {
      std::string id = val_str(row, 0);
      if (id.empty()) continue;
      json& node = nodes.emplace_back(json::object());
      node["id"] = std::move(id);
      node["kind"] = val_str(row, 1);
      node["name"] = val_str(row, 2);
      node["type"] = val_str(row, 3);
      node["objectType"] = val_str(row, 5);
      node["inferredTypes"] = parsed_array(val_str(row, 6));
      node["sources"] = val_str(row, 4);
    }
  } catch (const Error&) {
  }

  json edges = json::array();
  add_edges(conn, "MATCH (a:Entity)-[r:REL]->(b:Entity) RETURN a.id, b.id, r.predicate, r.doc LIMIT " + limit_text,
            false, edges);
  // The comparison also keeps the unsigned subtraction from wrapping. With a limit of 15 and 10
  // stated edges kept, the second query may return 5.
  if (edges.size() < limit) {
    const auto rest = std::to_string(limit - edges.size());
    add_edges(conn,
              "MATCH (a:Entity)-[r:INFERRED_REL]->(b:Entity) RETURN a.id, b.id, r.predicate, r.rule LIMIT " + rest,
              true, edges);
  }
  return {{"nodes", std::move(nodes)}, {"edges", std::move(edges)}};
}

json ontology_stats(const Args&, Connection& conn) {
  return {
      {"objects", count_query(conn, "MATCH (e:Entity) WHERE e.kind = 'object' RETURN count(e)")},
      {"activities", count_query(conn, "MATCH (e:Entity) WHERE e.kind = 'activity' RETURN count(e)")},
      {"relations", count_query(conn, "MATCH ()-[r:REL]->() RETURN count(r)")},
  };
}

// One delete query with the label that step() is given for it.
struct Delete {
  const char* cypher;
  const char* step;
};

// Order matters: a plain DELETE does not remove a node that still has relations, so both relation
// tables are emptied before the entities.
constexpr Delete kClear[] = {
    {"MATCH ()-[r:INFERRED_REL]->() DELETE r", "clear inferred relations"},
    {"MATCH ()-[r:REL]->() DELETE r", "clear relations"},
    {"MATCH (e:Entity) DELETE e", "clear entities"},
    {"MATCH (t:ObjectType) DELETE t", "clear object types"},
    {"MATCH (d:AnalyzedDoc) DELETE d", "clear analyzed-doc markers"},
    {"MATCH (l:EditLog) DELETE l", "clear edit log"},
    {"MATCH (v:OntologyViolation) DELETE v", "clear ontology violations"},
};

json clear_ontology(const Args&, Connection& conn) {
  // All four counts must be taken before the loop, since afterwards they would be 0.
  const auto entities = count_query(conn, "MATCH (e:Entity) RETURN count(e)");
  const auto stated = count_query(conn, "MATCH ()-[r:REL]->() RETURN count(r)");
  const auto inferred = count_query(conn, "MATCH ()-[r:INFERRED_REL]->() RETURN count(r)");
  const auto types = count_query(conn, "MATCH (t:ObjectType) RETURN count(t)");
  for (const auto& d : kClear) step(d.step, [&] { conn.query(d.cypher); });
  return {{"entities", entities}, {"relations", stated + inferred}, {"objectTypes", types}};
}

}  // namespace

void register_ontology_graph_commands(Dispatcher& dispatcher) {
  register_framed(dispatcher, "graphdb_ontology_graph", Frame::S, ontology_graph);
  register_framed(dispatcher, "graphdb_ontology_stats", Frame::S, ontology_stats);
  register_framed(dispatcher, "graphdb_clear_ontology", Frame::R, clear_ontology);
}

}  // namespace orvane::graph
