/*
 * Turns the stored text of a source list into a vector and back, and builds each edit on that
 * round trip: parse, change the vector, write it out again. An edit therefore returns a list in
 * the single-path form as a JSON array, and a merge into an unreadable list starts from an empty
 * one. Removing and renaming return nullopt when nothing matched, which lets a caller tell
 * "nothing to write" from a list that became empty.
 */
#include "graph_db/sources.hpp"

#include <nlohmann/json.hpp>

namespace orvane::graph {

namespace {

using nlohmann::json;

// The result is a view into `text` and must not outlive it. Past the npos check some non-space
// character exists, so the search from the end finds one too.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Unlike operator==, this leaves out the title, so entries that differ only in title count as one
// source.
bool same_identity(const OntologySource& a, const OntologySource& b) { return a.kind == b.kind && a.ref == b.ref; }

}  // namespace

std::vector<OntologySource> parse_sources(std::string_view stored) {
  const auto text = trimmed(stored);
  if (text.empty()) return {};
  if (text.front() != '[') {
    std::string title(text.substr(text.rfind('/') == std::string_view::npos ? 0 : text.rfind('/') + 1));
    if (title.size() >= 3 && title.compare(title.size() - 3, 3, ".md") == 0) title.resize(title.size() - 3);
    return {{"note", std::string(text), std::move(title)}};
  }
  // The false argument turns parse exceptions off: bad text gives a discarded value, which is not
  // an array and so ends as the empty list.
  const json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_array()) return {};
  std::vector<OntologySource> sources;
  for (const json& item : parsed) {
    // One bad element discards the whole list, including elements already read. A missing or
    // non-string title is milder and becomes an empty string.
    if (!item.is_object()) return {};
    auto kind = item.find("kind");
    auto ref = item.find("ref");
    if (kind == item.end() || ref == item.end() || !kind->is_string() || !ref->is_string()) return {};
    auto title = item.find("title");
    sources.push_back({kind->get<std::string>(), ref->get<std::string>(),
                       title != item.end() && title->is_string() ? title->get<std::string>() : std::string()});
  }
  return sources;
}

std::string sources_json(const std::vector<OntologySource>& sources) {
  // Written by hand: the keys keep the order kind, ref, title (a JSON object would sort them).
  try {
    std::string out = "[";
    for (const auto& source : sources) {
      // `out` starts as "[" with size 1, so the comma is left out only before the first element.
      if (out.size() > 1) out += ',';
      out += "{\"kind\":" + json(source.kind).dump() + ",\"ref\":" + json(source.ref).dump() +
             ",\"title\":" + json(source.title).dump() + "}";
    }
    return out + "]";
  } catch (const json::exception&) {
    return "[]";  // text that is not UTF-8
  }
}

std::string merge_source_json(std::string_view stored, const OntologySource& source) {
  auto sources = parse_sources(stored);
  bool listed = false;
  for (const auto& s : sources) listed = listed || same_identity(s, source);
  if (!listed && sources.size() < kMaxSources) sources.push_back(source);
  return sources_json(sources);
}

bool source_matches(const OntologySource& stored, std::string_view kind, std::string_view reference, bool prefix) {
  if (!kind.empty() && stored.kind != kind) return false;
  if (stored.ref == reference) return true;
  // The character after the folder name must be a slash: for "projects", "projects/a.md" matches
  // and "projects-old/c.md" does not. The size test comes first so that the index stays in range.
  return prefix && stored.ref.size() > reference.size() && stored.ref.compare(0, reference.size(), reference) == 0 &&
         stored.ref[reference.size()] == '/';
}

std::optional<RemovedSources> remove_source_json(std::string_view stored, std::string_view kind,
                                                 std::string_view reference, bool prefix) {
  std::vector<OntologySource> left;
  bool matched = false;
  for (auto& source : parse_sources(stored)) {
    if (source_matches(source, kind, reference, prefix)) {
      matched = true;
    } else {
      left.push_back(std::move(source));
    }
  }
  if (!matched) return std::nullopt;
  return RemovedSources{sources_json(left), !left.empty()};
}

std::optional<std::string> rename_source_json(std::string_view stored, std::string_view kind, std::string_view from,
                                              std::string_view to) {
  auto sources = parse_sources(stored);
  auto renamed = [&](const OntologySource& s) { return s.ref == from && (kind.empty() || s.kind == kind); };
  bool any = false;
  for (const auto& s : sources) any = any || renamed(s);
  if (!any) return std::nullopt;
  std::vector<OntologySource> out;
  for (auto& source : sources) {
    // The ref changes before the duplicate check, so the new identity is compared with the entries
    // already kept. The earlier entry wins: with b.md (title B) ahead of a.md (title A), renaming
    // a.md to b.md leaves one entry titled B.
    if (renamed(source)) source.ref = std::string(to);
    bool repeated = false;
    for (const auto& kept : out) repeated = repeated || same_identity(kept, source);
    if (!repeated) out.push_back(std::move(source));
  }
  return sources_json(out);
}

}  // namespace orvane::graph
