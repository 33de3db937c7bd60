/*
 * Turns the notes, file listings and extra records of one or more roots into resource rows and
 * into occurrence rows that point from one resource to another. The command at the end gathers an
 * index and a file list per root, has Builder fill a Rows, and passes that on to be ingested.
 * Builder walks links and records twice: the first walk settles which documents become resources,
 * the second writes occurrences against the resulting table. A document's id hashes its normalised
 * root and path, so different spellings of one path must pass through the same normalising
 * functions to meet in one row.
 */
#include "graph_db/reference_projection.hpp"

#include <malloc.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "lib/context.hpp"
#include "lib/utf8.hpp"
#include "workspace/commands.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;
using workspace::js_trim;
using workspace::nfc_text;

// ---- text as the window's strings hold it -------------------------------------------------------

std::string hex16(std::uint64_t h) {
  // Digits are filled from the right, so small values keep their leading zeros: 0x1f gives
  // "000000000000001f".
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 15];
  return out;
}

// The text of `parts` as JSON.stringify writes an array of strings (a byte that is no UTF-8 as
// U+FFFD, as the window's text decoder reads it).
std::string json_strings(const std::vector<std::string_view>& parts) {
  // The quotes and commas of the JSON form keep neighbouring parts apart, so {"a", "bc"} and
  // {"ab", "c"} hash differently.
  json list = json::array();
  for (std::string_view p : parts) list.push_back(std::string(p));
  return list.dump(-1, ' ', false, json::error_handler_t::replace);
}

// All trailing slashes of both kinds go, but separators inside the root stay as they are. "/w/"
// and "/w" become the same root, and "/" becomes the empty text.
std::string normalize_root(std::string_view root) {
  std::string s = nfc_text(root);
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// A document's id: of its normalised root and its path.
std::string document_id_of(std::string_view normal_root, std::string_view rel_path) {
  std::string key(normal_root);
  // The zero byte marks where the root ends, so root "/a" with path "b/c" cannot give the same key
  // as root "/a/b" with path "c".
  key += '\0';
  key += normalize_ref_path(rel_path);
  return "document:" + hash_text64(key);
}

// Only '/' separates here. A path that ends in a slash has an empty tail and is returned whole, so
// the result is empty only for an empty path.
std::string_view last_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view tail = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return tail.empty() ? path : tail;
}

// Only `s` is lowered, and only its ASCII letters, so `suffix` must be given in lower case.
bool ends_with_lower(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

const char* document_kind(std::string_view path) {
  return ends_with_lower(path, ".md") ? "note" : ends_with_lower(path, ".xmind") ? "mindmap" : "file";
}

// A link target completed to a path: trimmed, without "./", ".md" added when the last segment has
// no extension.
std::string complete_link_target(std::string_view target) {
  // For example " ./plans/q1 " becomes "plans/q1.md", while "v1.2" stays as it is because its dot
  // counts as an extension. A dot in a folder name does not count.
  std::string_view path = js_trim(target);
  if (path.starts_with("./")) path.remove_prefix(2);
  std::string out(path);
  if (last_segment(path).find('.') == std::string_view::npos) out += ".md";
  return out;
}

// Policy and metadata take no part in the id, so changing only those keeps the occurrence's
// identity.
std::string occurrence_id(std::string_view source, std::string_view target, std::string_view kind,
                          std::string_view location, std::string_view target_locator) {
  return "reference:" + hash_text64(json_strings({source, target, kind, location, target_locator}));
}

// Shared empty values with static lifetime: field() and the Builder hand out or keep references to
// them, which a temporary could not support.
const json kNoJson;
const json kNoRecords = json::array();
// A missing key and a value that is no object both read as null, so callers test only for null.
// The reference points into `o`, which must outlive it.
const json& field(const json& o, const char* key) {
  if (!o.is_object()) return kNoJson;
  auto it = o.find(key);
  return it == o.end() ? kNoJson : *it;
}
// Absent or null reads as the empty text; any other type that is not a string throws, which stops
// the whole build.
std::string text_of(const json& o, const char* key) {
  const json& v = field(o, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  throw std::runtime_error(std::string("reference records: ") + key + " is not a text");
}
// Keeps "not given" apart from "given but empty", a difference that clean() relies on for the
// state.
std::optional<std::string> maybe_text(const json& o, const char* key) {
  const json& v = field(o, key);
  if (v.is_null()) return std::nullopt;
  return text_of(o, key);
}

// ---- the builder ----------------------------------------------------------------------------

struct Raw {
  // A resource as found, before clean() trims and normalises it. Several may carry the same id.
  std::string id, kind, locator;
  // Unset values get their defaults in clean(): the locator for the title, "active" for the state.
  std::optional<std::string> title, state;
  std::string version;
};

// The cleaned form held in table_, whose key is the trimmed id.
struct Resource {
  std::string kind, locator, title, state, version;
};

// Where an occurrence leads. absent_state matters only when the table has no row for the id:
// point() then makes a row with that state.
struct Target {
  std::string id, kind, locator;
  std::optional<std::string> title;
  std::string absent_state;
};

// rel_path is set when an index resolved the target to a note. `via` is empty for links in the
// note itself and otherwise names the text source they came from.
struct Link {
  std::string target, alias, via;
  std::optional<std::string> rel_path;
};

// Keeps references to the roots, the records and the output, so all three must outlive it. It is
// meant for a single run().
class Builder {
 public:
  Builder(const std::vector<ProjectionRoot>& roots, const json& text_links, const json& records, Rows& out)
      : roots_(roots), records_(records.is_array() ? records : kNoRecords), out_(out) {
    // Null records mean none; any other value that is not a list is refused before work starts.
    if (!records.is_null() && !records.is_array()) throw std::runtime_error("reference records are not a list");
    for (const auto& r : roots_) {
      const std::string normal = normalize_root(r.root);
      // When two roots normalise alike, lookups by root use the index of the first one that has
      // one.
      if (r.index && !index_of_.contains(normal)) index_of_.emplace(normal, r.index.get());
    }
    // Must come after index_of_ is filled, since the links are resolved through it while being
    // read.
    read_text_links(text_links);
  }

  // The order is binding: candidates must exist before links can promote them, and the table must
  // be full before the second walk, because point() drops an occurrence whose source has no row.
  void run() {
    candidates();
    // the resources: the notes with links and what their links find, then the records'
    note_links(false);
    for (const json& op : records_) record(op, false);
    // Later entries overwrite earlier ones with the same id, so a record's own resource wins over
    // the one found through a note.
    for (const Raw* r : resources_) table_resource(*r);
    // the occurrences: the notes' links, then the records' pointers
    note_links(true);
    for (const json& op : records_) record(op, true);
    finish();
  }

 private:
  // Normalises each spelling of a root once. The returned reference stays valid because an
  // unordered_map does not move its elements when it grows.
  const std::string& root_of(const std::string& root) {
    auto it = normal_roots_.find(root);
    if (it == normal_roots_.end()) it = normal_roots_.emplace(root, normalize_root(root)).first;
    return it->second;
  }
  // Joins the normalised root and the path with "::": root "/w/" and path "a.md" give "/w::a.md".
  // The path is taken as given, so callers normalise it first.
  std::string locator(const std::string& root, std::string_view path) { return root_of(root) + "::" + std::string(path); }
  std::string doc_id(const std::string& root, std::string_view rel_path) { return document_id_of(root_of(root), rel_path); }
  // The same kind of cache for whole locators, many of which recur once per link.
  const std::string& normal(const std::string& text) {
    auto it = normals_.find(text);
    if (it == normals_.end()) it = normals_.emplace(text, normalize_ref_path(text)).first;
    return it->second;
  }

  // Collects every document that could become a resource; nothing is promoted yet. Unlinked
  // documents stay here and never reach the output.
  void candidates() {
    for (const auto& r : roots_) {
      if (!r.index) continue;
      r.index->each_note([&](const std::string& rel, const workspace::ParsedNote& parsed, const auto&) {
        std::string loc = locator(r.root, normalize_ref_path(rel));
        candidates_[loc] = Raw{doc_id(r.root, rel), "note", loc, parsed.title, std::nullopt, std::to_string(parsed.text_length)};
      });
    }
    for (const auto& r : roots_) {
      for (const auto& f : r.files) {
        std::string loc = locator(r.root, normalize_ref_path(f.rel_path));
        // Assigning replaces a note already stored under this locator: the title becomes the file
        // name and the version the modification time instead of the text length.
        candidates_[loc] =
            Raw{doc_id(r.root, f.rel_path), document_kind(f.rel_path), loc, std::string(last_segment(f.rel_path)),
                std::nullopt, std::to_string(f.modified_ms)};
      }
    }
  }

  // `c` is a candidate or one of `owned_`: its place stays while the build runs.
  void promote(const Raw& c) {
    // The locator is recorded on first promotion, so repeated calls add nothing and first-found
    // order holds. Storing the address works because map elements stay put on a rehash and a deque
    // does not move its elements on emplace_back.
    if (promoted_.insert(c.locator).second) resources_.push_back(&c);
  }

  // A document of `root` by path; its candidate promoted when there is one.
  Target document(const std::string& root, std::string_view path) {
    // Normalising first lets "a\b.md" and "a/b.md" find the same candidate.
    const std::string p = normalize_ref_path(path);
    std::string loc = locator(root, p);
    auto it = candidates_.find(loc);
    if (it == candidates_.end()) {
      // No candidate: the target is described from its path alone, and point() later makes a
      // "missing" row for it.
      return Target{doc_id(root, p), document_kind(p), std::move(loc), std::string(last_segment(p)), "missing"};
    }
    promote(it->second);
    return Target{it->second.id, it->second.kind, std::move(loc), it->second.title, "missing"};
  }

  // Groups links from texts about notes by normalised root, then source, then note path. Null
  // means there are none; another non-list throws, while a source without a "texts" list merely
  // adds nothing.
  void read_text_links(const json& text_links) {
    if (text_links.is_null()) return;
    if (!text_links.is_array()) throw std::runtime_error("reference text links are not a list");
    for (const json& source : text_links) {
      const std::string root = text_of(source, "root");
      const std::string via = text_of(source, "via");
      auto found = index_of_.find(root_of(root));
      const workspace::LinkIndex* index = found == index_of_.end() ? nullptr : found->second;
      auto& sources = text_sources_[root_of(root)];
      // Each source gets its own map even under a shared root, so links_of() can remove repeats
      // source by source in the given order.
      sources.push_back({});
      auto& per_note = sources.back();
      const json& texts = field(source, "texts");
      if (!texts.is_array()) continue;
      for (const json& t : texts) {
        const std::string rel = text_of(t, "relPath");
        auto& list = per_note[rel];
        const json& links = field(t, "links");
        if (!links.is_array()) continue;
        for (const json& l : links) {
          Link link{text_of(l, "target"), text_of(l, "alias"), via, std::nullopt};
          // Without an index the link stays unresolved, and links_of() then skips it.
          if (index) link.rel_path = index->resolve_path(link.target);
          list.push_back(std::move(link));
        }
      }
    }
  }

  // The note's links: its own, then those of the texts about it that lead to other notes.
  std::vector<Link> links_of(const std::string& root, const std::string& rel, const workspace::ParsedNote& parsed,
                             const std::vector<const std::string*>& targets) {
    // The note's own links keep their order and repeats, since their positions become locations.
    // With own links to b.md and c.md, and text links to c.md, d.md and d.md, the result is b, c,
    // d, and d has position 2.
    std::vector<Link> links;
    links.reserve(parsed.links.size());
    for (std::size_t i = 0; i < parsed.links.size(); ++i) {
      Link l{parsed.links[i].target, parsed.links[i].alias, "", std::nullopt};
      // `targets` runs parallel to the parsed links; a null entry or a shorter list leaves the
      // link unresolved.
      if (i < targets.size() && targets[i]) l.rel_path = *targets[i];
      links.push_back(std::move(l));
    }
    auto sources = text_sources_.find(root_of(root));
    if (sources == text_sources_.end()) return links;
    for (const auto& per_note : sources->second) {
      auto texts = per_note.find(rel);
      if (texts == per_note.end()) continue;
      std::vector<const Link*> list;
      for (const Link& l : texts->second) {
        // Links from outside texts count only when they reach another note, so unresolved ones and
        // those back to this note are left out.
        if (!l.rel_path || *l.rel_path == rel) continue;
        bool seen = false;
        for (const Link* x : list) seen = seen || *x->rel_path == *l.rel_path;
        if (!seen) list.push_back(&l);
      }
      for (const Link* l : list) {
        bool there = false;
        for (const Link& o : links) there = there || (o.rel_path && *o.rel_path == *l->rel_path);
        // Added only when no earlier link, from the note or a previous source, already leads to
        // the same note.
        if (!there) links.push_back(*l);
      }
    }
    return links;
  }

  // With `pointers` false it only promotes sources and their targets; with true it writes the
  // occurrences. Both walks build the same link list, so an index position means the same in each.
  void note_links(bool pointers) {
    for (const auto& r : roots_) {
      if (!r.index) continue;
      r.index->each_note([&](const std::string& rel, const workspace::ParsedNote& parsed, const auto& targets) {
        const std::vector<Link> links = links_of(r.root, rel, parsed, targets);
        if (links.empty()) return;
        // the index is read three times; a note it gained in between waits for the next build
        auto found = candidates_.find(locator(r.root, normalize_ref_path(rel)));
        if (found == candidates_.end()) return;
        const Raw& source = found->second;
        if (!pointers) promote(source);
        for (std::size_t i = 0; i < links.size(); ++i) {
          const Link& l = links[i];
          // A link the index could not resolve still gets a path made from its text, so it appears
          // as a pointer to a document that may be missing.
          Target t = document(r.root, l.rel_path ? *l.rel_path : complete_link_target(l.target));
          if (!pointers) continue;
          // The position in the combined list is part of the location and so of the derived id; a
          // link inserted earlier shifts the ids of those after it. The empty last argument asks
          // point() to derive the id.
          point(source.id, t, l.via == "comment" ? "comment-wikilink" : "wikilink", "wikilink:" + std::to_string(i),
                "preserve", json{{"target", l.target}, {"alias", l.alias}}, "");
        }
      });
    }
  }

  // Handles one entry, which counts as a resource, a source or a pointer, tested in that order.
  // Resources and sources act only in the first walk.
  void record(const json& op, bool pointers) {
    if (const json& r = field(op, "resource"); !r.is_null()) {
      if (!pointers) {
        // Pushed without promote(), so repeats are kept and the last one with a given id decides
        // the table row. The deque owns the value that the pointer refers to.
        resources_.push_back(&owned_.emplace_back(Raw{text_of(r, "id"), text_of(r, "kind"), text_of(r, "locator"),
                                                      maybe_text(r, "title"), maybe_text(r, "state"),
                                                      text_of(r, "version")}));
      }
      return;
    }
    if (const json& s = field(op, "source"); !s.is_null()) {
      if (pointers) return;
      const std::string root = text_of(s, "root");
      const std::string rel = text_of(s, "relPath");
      std::string loc = locator(root, normalize_ref_path(rel));
      auto it = candidates_.find(loc);
      // A listed document is used as found; an unlisted one is made up from the record and counts
      // as "active", since its state is unset.
      if (it != candidates_.end()) promote(it->second);
      else promote(owned_.emplace_back(Raw{doc_id(root, rel), text_of(s, "kind"), loc, text_of(s, "title"), std::nullopt, ""}));
      return;
    }
    const json& p = field(op, "pointer");
    if (!p.is_object()) throw std::runtime_error("reference records: an entry is neither resource, source nor pointer");
    // The target is worked out in both walks, because document() must promote it in the first one,
    // before the table is filled.
    Target t;
    if (const json& e = field(p, "target"); !e.is_null()) {
      t = Target{text_of(e, "targetId"), text_of(e, "targetKind"), text_of(e, "targetLocator"), maybe_text(e, "targetTitle"),
                 text_of(e, "absentState")};
    } else if (const json& d = field(p, "document"); !d.is_null()) {
      t = document(text_of(d, "root"), text_of(d, "path"));
    } else if (const json& l = field(p, "link"); !l.is_null()) {
      const std::string root = text_of(l, "root");
      const std::string target = text_of(l, "target");
      auto found = index_of_.find(root_of(root));
      std::optional<std::string> path;
      if (found != index_of_.end()) path = found->second->resolve_path(target);
      // The same fallback as for note links: the index's answer first, then the completed text.
      t = document(root, path ? *path : complete_link_target(target));
    } else {
      throw std::runtime_error("reference records: a pointer has no target");
    }
    if (!pointers) return;
    const json& metadata = field(p, "metadata");
    point(text_of(p, "sourceId"), t, text_of(p, "kind"), text_of(p, "location"), text_of(p, "policy"),
          metadata.is_null() ? json::object() : metadata, text_of(p, "id"));
  }

  // A resource cleaned: null without an id or a locator.
  std::optional<std::pair<std::string, Resource>> clean(const Raw& r) {
    // Ids are trimmed here and in point(), so both sides of a lookup use the same form.
    std::string id(js_trim(r.id));
    if (id.empty() || js_trim(r.locator).empty()) return std::nullopt;
    const std::string& loc = normal(r.locator);
    const std::string& title = r.title && !r.title->empty() ? *r.title : loc;
    return std::pair{std::move(id), Resource{r.kind, loc, std::string(js_trim(title)), r.state.value_or("active"), r.version}};
  }

  void table_resource(const Raw& r) {
    if (auto c = clean(r)) table_.insert_or_assign(std::move(c->first), std::move(c->second));
  }

  // Writes one occurrence, making the target's row if needed. It does nothing when the source has
  // no row, the target id is blank, or a target to be made has a blank locator.
  void point(const std::string& raw_source, const Target& t, const std::string& raw_kind, const std::string& raw_location,
             const std::string& policy, const json& metadata, const std::string& raw_id) {
    const std::string source(js_trim(raw_source));
    const std::string target_id(js_trim(t.id));
    if (!table_.contains(source) || target_id.empty()) return;
    auto it = table_.find(target_id);
    if (it == table_.end()) {
      // A link to a nonexistent x.md gets a row with state "missing" here, and its occurrence
      // becomes "dangling". Later pointers to that id reuse the row, whatever absent state they
      // bring.
      auto made = clean(Raw{target_id, t.kind, t.locator, t.title, t.absent_state, ""});
      if (!made) return;
      it = table_.emplace(std::move(made->first), std::move(made->second)).first;
    }
    const std::string& state = it->second.state;
    const char* occurrence_state = state == "active" ? "live" : state == "unknown" ? "ambiguous" : "dangling";
    const std::string kind(js_trim(raw_kind));
    const std::string location(js_trim(raw_location));
    const std::string target_locator = normal(t.locator);
    std::string id(js_trim(raw_id));
    if (id.empty()) id = occurrence_id(source, it->first, kind, location, target_locator);
    OccurrenceRow row;
    auto& texts = out_.texts;
    // The row refers to text held in out_.texts, not to the local strings, which end with this
    // call.
    row.fields = {texts.add(id), texts.add(target_locator), texts.add(kind), texts.add(location), texts.add(policy),
                  texts.add(occurrence_state)};
    row.source = texts.add(source);
    row.target = texts.add(it->first);
    row.metadata = texts.add(metadata.dump());
    // A second occurrence with the same id replaces the first in its place, so ids stay unique and
    // the order is that of first appearance.
    auto [at, fresh] = occurrence_at_.try_emplace(row.id(), out_.references.size());
    if (fresh) out_.references.push_back(row);
    else out_.references[at->second] = row;
  }

  // Writes only resources that some occurrence names as source or target; the others are dropped.
  // It must run last, and rows come out in the hash table's order, which is not fixed.
  void finish() {
    std::unordered_set<std::string_view> named;
    named.reserve(out_.references.size());
    for (const OccurrenceRow& o : out_.references) {
      named.insert(o.source);
      named.insert(o.target);
    }
    auto& texts = out_.texts;
    for (const auto& [id, r] : table_) {
      if (!named.contains(id)) continue;
      ResourceRow row;
      row.fields = {texts.add(id), texts.add(r.kind), texts.add(r.locator), texts.add(r.title), texts.add(r.state),
                    texts.add(r.version), std::string_view(), std::string_view()};
      out_.resources.push_back(row);
    }
  }

  const std::vector<ProjectionRoot>& roots_;
  const json& records_;
  Rows& out_;
  std::unordered_map<std::string, std::string> normal_roots_, normals_;
  // Borrowed pointers; the entries of roots_ hold the indexes.
  std::unordered_map<std::string, const workspace::LinkIndex*> index_of_;
  // per normalised root: per source, per note the links of its texts
  std::unordered_map<std::string, std::vector<std::unordered_map<std::string, std::vector<Link>>>> text_sources_;
  std::unordered_map<std::string, Raw> candidates_;  // by locator: the notes, then the files
  std::unordered_set<std::string> promoted_;
  std::deque<Raw> owned_;  // the records' resources and the documents taken as sources without a listing
  // Points into candidates_ and owned_; the order decides which entry wins when ids repeat.
  std::vector<const Raw*> resources_;
  std::unordered_map<std::string, Resource> table_;
  // Occurrence id to its position in out_.references. The keys are views, so the text behind them
  // must stay in place during the build.
  std::unordered_map<std::string_view, std::size_t> occurrence_at_;
};

}  // namespace

// 64-bit FNV-1a, fed with whole UTF-16 units instead of bytes, so its results differ from a
// byte-wise FNV for the same text. Stored ids depend on it, and the empty text gives
// "cbf29ce484222325".
std::string hash_text64(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  each_utf16_unit(text, [&](std::uint32_t u) {
    h ^= u;
    h *= 0x100000001b3ull;
  });
  return hex16(h);
}

std::string normalize_ref_path(std::string_view path) {
  std::string s = nfc_text(js_trim(path));
  // Backslashes are turned before the "./" test, so ".\a.md" also becomes "a.md". Only one leading
  // "./" goes, and ".." is not resolved.
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  if (s.starts_with("./")) s.erase(0, 2);
  return s;
}

std::string document_resource_id(std::string_view root, std::string_view rel_path) {
  return document_id_of(normalize_root(root), rel_path);
}

void build_reference_rows(const std::vector<ProjectionRoot>& roots, const json& text_links, const json& records,
                          Rows& out) {
  // A malformed pointer field can throw during the second walk, so after an exception `out` may
  // hold part of the rows and should be discarded.
  Builder(roots, text_links, records, out).run();
}

void register_reference_workspace_command(Dispatcher& dispatcher) {
  dispatcher.register_command("graphdb_ingest_reference_workspace", [](const Args& args, const CallContext& ctx) {
    const std::string root = args.get<std::string>("root");
    const std::string signature = args.get<std::string>("signature");
    auto& state = ctx.states.get<GraphDbState>();
    // an unchanged workspace: nothing to build
    if (reference_signature_stored(state, root, signature)) {
      return json{{"resources", 0}, {"references", 0}, {"documents", 0}, {"unchanged", true}};
    }
    std::vector<ProjectionRoot> roots;
    const json& listed = args.value("roots");
    if (!listed.is_array()) throw std::runtime_error("reference roots are not a list");
    for (const json& r : listed) {
      if (!r.is_string()) throw std::runtime_error("reference roots are not a list of paths");
      ProjectionRoot pr;
      pr.root = r.get<std::string>();
      pr.index = workspace_link_index(pr.root, ctx);
      pr.files = workspace_files(pr.root, ctx);
      roots.push_back(std::move(pr));
    }
    Rows rows;
    // Missing optional arguments become null, which the builder reads as none.
    build_reference_rows(roots, args.has("textLinks") ? args.value("textLinks") : json(),
                         args.has("records") ? args.value("records") : json(), rows);
    // Lets go of the index handles and file lists, which nothing below needs, before the heap is
    // trimmed.
    roots.clear();
    // the builder's tables are gone: their pages go back before the long write (and the
    // dispatcher trims the heap again after it)
    ::malloc_trim(0);
    json answer = ingest_reference_rows(state, root, rows, args.get<bool>("reset"), signature);
    std::size_t documents = 0;
    for (const ResourceRow& r : rows.resources) {
      // Field 1 is the kind, as finish() lays out a resource row. Missing documents are counted
      // too, since their rows carry the same kinds.
      const std::string_view kind = r.fields[1];
      documents += kind == "note" || kind == "mindmap" || kind == "file" ? 1 : 0;
    }
    answer["documents"] = documents;
    return answer;
  });
  dispatcher.use_lane("graphdb_ingest_reference_workspace", kLane, kLaneThreads);
}

}  // namespace orvane::graph
