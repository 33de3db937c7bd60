// The reference projection of a workspace, made in the back end from each root's link index and
// file listing, merged with the part the window makes of the records it holds (goals, tasks,
// comments, mind maps, reminders ...), and written into the rows the reference mirror ingests.
//
// The window sends, besides the roots, two small lists:
//   textLinks  [{root, via, texts: [{relPath, links: [{target, alias}]}]}], the wiki links of the
//              texts about notes (comments) that count as the notes' own, per source in order;
//   records    the records' resources and pointers in the order the sources made them, each one of
//              {resource: {id, kind, locator, title?, state?, version?}},
//              {source: {root, relPath, kind, title}} (a document taken as a source), or
//              {pointer: {sourceId, kind, location, policy, metadata?, id?} with one of
//                 target: {targetId, targetKind, targetLocator, targetTitle?, absentState},
//                 document: {root, path}   (a document of a root by path),
//                 link: {root, target}}    (a wiki-link target written in a record of the root).
//
// Documents are named as the window names them: a locator of the normalised root, "::" and the
// path, an id of 64-bit FNV-1a over UTF-16 code units; the notes' wiki links first (each note
// with links a source, each link an occurrence "wikilink:<i>"), then the records' pointers.
// Resources are unique by id (a later one replaces an earlier), occurrences likewise; only the
// resources some occurrence names are kept.
//
//   graphdb_ingest_reference_workspace {root, roots, textLinks, records, reset, signature}
//     Builds the projection of `roots` (the main root and the added folders) and writes it as
//     graphdb_ingest_reference_graph does; answers {resources, references, documents} (documents:
//     the resources that are notes, mind maps or files). A non-empty signature equal to the stored
//     one builds and writes nothing: {resources: 0, references: 0, documents: 0, unchanged: true}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "graph_db/reference_rows.hpp"
#include "lib/dispatcher.hpp"
#include "workspace/link_index.hpp"
#include "workspace/listing.hpp"

namespace orvane::graph {

// One workspace root as the projection reads it.
struct ProjectionRoot {
  std::string root;
  std::shared_ptr<const workspace::LinkIndex> index;  // null: no notes
  std::vector<workspace::FileRecord> files;
};

// The projection's rows (unsorted). Throws std::runtime_error on records of the wrong shape.
void build_reference_rows(const std::vector<ProjectionRoot>& roots, const nlohmann::json& text_links,
                          const nlohmann::json& records, Rows& out);

// The helpers the ids are made with, as the window makes them.
std::string normalize_ref_path(std::string_view path);
std::string document_resource_id(std::string_view root, std::string_view rel_path);
std::string hash_text64(std::string_view text);

void register_reference_workspace_command(Dispatcher& dispatcher);

}  // namespace orvane::graph
