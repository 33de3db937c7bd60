#include "graph_db/note_links.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph_db/frame.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxHops = 5;

constexpr const char* kNoteUpsert =
    "MERGE (n:Note {path: $path}) ON CREATE SET n.title = $title ON MATCH SET n.title = $title";
constexpr const char* kNoteBatch =
    "UNWIND $rows AS r MERGE (n:Note {path: r.path}) ON CREATE SET n.title = r.title ON MATCH SET n.title = r.title";
constexpr const char* kLinkUpsert = "MATCH (a:Note {path: $source}), (b:Note {path: $target}) MERGE (a)-[:LINKS_TO]->(b)";
// Only links whose two ends are live notes reach this statement, so MERGE finds the ends (through
// the key index, where a MATCH on a property of the unwound row compares each row with every note)
// and creates none.
constexpr const char* kLinkBatch =
    "UNWIND $rows AS r MERGE (a:Note {path: r.source}) MERGE (b:Note {path: r.target}) MERGE (a)-[:LINKS_TO]->(b)";
// After a reset no link exists and each pair comes once, so the links are created, their ends
// matched on keys bound to plain variables, one end a query part: the engine joins the chunk with
// the notes by hashing instead of looking each row up on its own (the engine cannot MERGE in this
// form).
constexpr const char* kLinkCreate =
    "UNWIND $rows AS r WITH r.source AS a, r.target AS b MATCH (x:Note {path: a}) WITH x, b "
    "MATCH (y:Note {path: b}) CREATE (x)-[:LINKS_TO]->(y)";

// A sync without reset of this many rows or fewer (a note or a few changed) writes them one by
// one, through statements that find each row's notes by their keys: a batched statement costs a
// pass over every note or link whatever its number of rows (for five links 50 ms at 20,000 notes,
// growing with the graph), one row a statement 1-3 ms.
constexpr std::size_t kFewRows = 64;
// The links a note has, and one link created between two notes found by their keys (none when
// either is no note).
constexpr const char* kLinksOf = "MATCH (a:Note {path: $source})-[:LINKS_TO]->(b:Note) RETURN b.path";
constexpr const char* kLinkCreateOne =
    "MATCH (a:Note {path: $source}), (b:Note {path: $target}) CREATE (a)-[:LINKS_TO]->(b)";

// Upserts `rows` in order, a chunk a statement, outside any transaction; the rows that agree at
// `keys` are collapsed first into the last of them (at the place of the first), which stores what
// upserting them one by one would, and lets `batch` create rows after a reset. A chunk that fails
// has been rolled back whole by the engine; its rows then go one by one, so that a failing row
// leaves the rows before it applied and fails with its own message, as single upserts would (so
// do all rows when the batched statement cannot be prepared, or when `batch` is null).
void upsert_in_chunks(Connection& conn, json rows, std::initializer_list<const char*> keys, const char* batch,
                      const char* single, std::string_view prepare_name, std::string_view name) {
  std::optional<Statement> many, one;
  try {
    if (batch) many = conn.prepare(batch);
  } catch (const Error&) {
  }
  for (auto& chunk : chunked(last_per_key(std::move(rows), keys))) {
    const json params = rows_param(std::move(chunk));
    if (many) {
      try {
        conn.execute(*many, params);
        continue;
      } catch (const Error&) {
      }
    }
    if (!one) one = step(prepare_name, [&] { return conn.prepare(single); });
    for (const json& row : params["rows"]) step(name, [&] { conn.execute(*one, row); });
  }
}

// Upserts a few links, which stores what `kLinkUpsert` row by row would: the links of each
// source are read once, and each link not among them is created where both its ends are notes.
// When the links cannot be read, every row goes through `kLinkUpsert`.
void upsert_few_links(Connection& conn, json rows) {
  rows = last_per_key(std::move(rows), {"source", "target"});
  std::unordered_map<std::string, std::unordered_set<std::string>> existing;
  std::optional<Statement> create;
  try {
    auto read = conn.prepare(kLinksOf);
    create = conn.prepare(kLinkCreateOne);
    Row row;
    for (const json& link : rows) {
      auto source = link["source"].get<std::string>();
      if (existing.contains(source)) continue;
      auto& targets = existing[source];
      auto result = conn.execute(read, {{"source", source}});
      while (result.next(row)) targets.insert(val_str(row, 0));
    }
  } catch (const Error&) {
    upsert_in_chunks(conn, std::move(rows), {"source", "target"}, nullptr, kLinkUpsert, "prepare edge upsert",
                     "edge upsert");
    return;
  }
  for (const json& link : rows) {
    if (existing[link["source"].get<std::string>()].contains(link["target"].get<std::string>())) continue;
    step("edge upsert", [&] { conn.execute(*create, link); });
  }
}

// Which of `paths` are notes, or none when they cannot be read: after a reset every note (one
// scan), else only the paths asked for (through the key index), so that a change of a few notes
// costs what they cost and not a read of every note.
std::optional<std::unordered_set<std::string>> live_notes(Connection& conn, const json& paths, bool every) {
  try {
    std::unordered_set<std::string> live;
    Row row;
    if (every) {
      auto result = conn.query("MATCH (n:Note) RETURN n.path");
      while (result.next(row)) live.insert(val_str(row, 0));
      return live;
    }
    auto statement = conn.prepare("UNWIND $paths AS p MATCH (n:Note {path: p}) RETURN n.path");
    for (auto& chunk : chunked(paths)) {
      auto result = conn.execute(statement, {{"paths", std::move(chunk)}});
      while (result.next(row)) live.insert(val_str(row, 0));
    }
    return live;
  } catch (const Error&) {
    return std::nullopt;
  }
}

json sync_graph(const Args& args, Connection& conn) {
  const json& nodes = args.value("nodes");
  const json& edges = args.value("edges");
  const bool reset = args.get<bool>("reset");
  if (reset) {
    // The engine can fault scanning the links of notes whose links were deleted while those were
    // still held in memory since the last checkpoint (it did so deleting the notes after the
    // links); written out first, they are scanned from the file. Without it the reset still runs.
    try {
      conn.query("CHECKPOINT");
    } catch (const Error&) {
    }
    step("reset rels", [&] { conn.query("MATCH ()-[r:LINKS_TO]->() DELETE r"); });
    step("reset nodes", [&] { conn.query("MATCH (n:Note) DELETE n"); });
  }
  if (!nodes.empty()) {
    json rows = json::array();
    for (const json& node : nodes) rows.push_back({{"path", node["id"]}, {"title", node["title"]}});
    const bool few = !reset && rows.size() <= kFewRows;
    upsert_in_chunks(conn, std::move(rows), {"path"}, few ? nullptr : kNoteBatch, kNoteUpsert, "prepare node upsert",
                     "node upsert");
  }
  if (!edges.empty() && !reset && edges.size() <= kFewRows) {
    json rows = json::array();
    for (const json& edge : edges) rows.push_back({{"source", edge["source"]}, {"target", edge["target"]}});
    upsert_few_links(conn, std::move(rows));
  } else if (!edges.empty()) {
    // A link with an end that is no note creates nothing: such links are left out here when the
    // notes can be read (the database lock keeps them as read), else every link goes alone
    // through the statement that matches its ends.
    std::unordered_set<std::string> ends;
    for (const json& edge : edges) {
      ends.insert(edge["source"].get<std::string>());
      ends.insert(edge["target"].get<std::string>());
    }
    json paths = json::array();
    for (const auto& p : ends) paths.push_back(p);
    const auto live = live_notes(conn, paths, reset);
    auto is_live = [&](const json& path) { return live->contains(path.get_ref<const std::string&>()); };
    json rows = json::array();
    for (const json& edge : edges) {
      if (live && !(is_live(edge["source"]) && is_live(edge["target"]))) continue;
      rows.push_back({{"source", edge["source"]}, {"target", edge["target"]}});
    }
    const char* batch = !live ? nullptr : reset ? kLinkCreate : kLinkBatch;
    upsert_in_chunks(conn, std::move(rows), {"source", "target"}, batch, kLinkUpsert, "prepare edge upsert",
                     "edge upsert");
  }
  return {{"nodes", nodes.size()}, {"edges", edges.size()}};
}

// The object {first: a, second: b}, built in place (an answer of `graphdb_related` can hold
// 100,000 of them).
json pair(const char* first, std::string a, const char* second, std::string b) {
  json out(json::value_t::object);
  auto& fields = out.get_ref<json::object_t&>();
  fields.emplace(first, std::move(a));
  fields.emplace(second, std::move(b));
  return out;
}

json related(const Args& args, Connection& conn) {
  const auto hops = clamp_limit(args.get<std::uint32_t>("hops"), kMaxHops);
  const json id_param = {{"id", args.get<std::string>("id")}};
  std::unordered_set<std::string> seen;
  json nodes = json::array();
  auto add_rows = [&](Result& result) {
    Row row;
    while (result.next(row)) {
      std::string path = val_str(row, 0);
      if (path.empty() || !seen.insert(path).second) continue;
      nodes.push_back(pair("id", std::move(path), "title", val_str(row, 1)));
    }
  };

  auto centre = step("prepare centre", [&] { return conn.prepare("MATCH (c:Note {path: $id}) RETURN c.path, c.title"); });
  auto centre_rows = step("centre query", [&] { return conn.execute(centre, id_param); });
  add_rows(centre_rows);

  auto around = step("prepare neighbours", [&] {
    return conn.prepare("MATCH (c:Note {path: $id})-[:LINKS_TO*1.." + std::to_string(hops) +
                        "]-(m:Note) RETURN DISTINCT m.path, m.title");
  });
  auto around_rows = step("neighbours query", [&] { return conn.execute(around, id_param); });
  add_rows(around_rows);

  // The outgoing links of every returned note in one statement (hops 4 and 5 return nearly every
  // note: one statement a note took minutes), the links of each note kept in the engine's order
  // and the notes in `nodes` order.
  json edges = json::array();
  if (!nodes.empty()) {
    auto out = step("prepare edges", [&] {
      return conn.prepare("UNWIND $paths AS p MATCH (a:Note {path: p})-[:LINKS_TO]->(b:Note) RETURN a.path, b.path");
    });
    json paths = json::array();
    for (const json& node : nodes) paths.push_back(node["id"]);
    auto targets = step("edge query", [&] { return conn.execute(out, {{"paths", std::move(paths)}}); });
    std::unordered_map<std::string, std::vector<std::string>> links;
    Row row;
    while (targets.next(row)) {
      std::string target = val_str(row, 1);
      if (!target.empty() && seen.contains(target)) links[val_str(row, 0)].push_back(std::move(target));
    }
    for (const json& node : nodes) {
      const auto& source = node["id"].get_ref<const std::string&>();
      auto found = links.find(source);
      if (found == links.end()) continue;
      for (auto& target : found->second) edges.push_back(pair("source", source, "target", std::move(target)));
    }
  }
  return {{"nodes", std::move(nodes)}, {"edges", std::move(edges)}};
}

}  // namespace

void register_note_link_commands(Dispatcher& dispatcher) {
  register_framed(dispatcher, "graphdb_sync_graph", Frame::S, sync_graph);
  register_framed(dispatcher, "graphdb_related", Frame::Q, related);
}

}  // namespace orvane::graph
