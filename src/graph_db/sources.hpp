// The source lists of the ontology: where an entity (`Entity.docs`) or a relation (`REL.doc`)
// was found, kept as the compact JSON array of {kind, ref, title} (keys in that order). A
// source's identity is (kind, ref); a list merged or renamed here never holds one twice, and
// merging never lets it grow past kMaxSources. Pure functions, no engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::graph {

inline constexpr std::size_t kMaxSources = 25;

struct OntologySource {
  std::string kind;
  std::string ref;
  std::string title;

  bool operator==(const OntologySource&) const = default;
};

// A stored list read back: trimmed empty text is the empty list; text not starting with "[" is
// the older single-path form, one note source whose title is the text after its last "/" with a
// final ".md" dropped; a JSON array that does not read (or an element without a string kind or
// ref) is the empty list.
std::vector<OntologySource> parse_sources(std::string_view stored);

// The compact JSON text of a list.
std::string sources_json(const std::vector<OntologySource>& sources);

// The stored list with `source` appended, unless a source of its (kind, ref) is listed (its
// title stays) or the list holds kMaxSources already.
std::string merge_source_json(std::string_view stored, const OntologySource& source);

// Whether the stored source is `reference` (or, with `prefix`, lies under the folder
// `reference`) and is of `kind` ("" = any kind).
bool source_matches(const OntologySource& stored, std::string_view kind, std::string_view reference, bool prefix);

struct RemovedSources {
  std::string text;  // the list without the matching sources
  bool any_left = false;
};

// None when no stored source matches; else the remaining list and whether it is non-empty.
std::optional<RemovedSources> remove_source_json(std::string_view stored, std::string_view kind,
                                                 std::string_view reference, bool prefix);

// None when no stored source has ref `from` (of `kind` when given); else the list with those
// sources moved to `to`, a source whose (kind, ref) then repeats an earlier one dropped.
std::optional<std::string> rename_source_json(std::string_view stored, std::string_view kind, std::string_view from,
                                              std::string_view to);

}  // namespace orvane::graph
