// The link index of a workspace root: for every note its title, its wiki links (resolved to the
// notes they name), its headings and its tags, with the backlinks of every note. It is kept per
// root (never the notes' texts: only what is read from them), brought in line with the root's
// listing at each look-up: a note is read again only when its time or size differs from what was
// indexed, or when the folder watcher reported its path. The views ask it for what they show (a
// note's backlinks, the names for completion, the broken links) or read it in bounded pages.
//
// The rules are those the page used when it built the index itself from a scan: front matter as
// its reader takes it (a note whose `secret` is set counts as empty), links written `[[target]]`,
// `[[target|alias]]` or `![[target]]`, and targets compared by `link_key`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/changed_paths.hpp"
#include "workspace/listing.hpp"

namespace orvane::workspace {

// The most notes one page of the index (or one list of names or broken links) holds.
constexpr std::size_t kLinkIndexPage = 5000;

struct WikiLink {
  std::string target;  // trimmed
  std::string alias;   // trimmed; empty for none
};

struct Heading {
  int level = 1;
  std::string text;
};

// What the index reads from one note's text.
struct ParsedNote {
  std::string title;  // the front matter's non-empty `title`, else the note's name
  bool secret = false;
  std::vector<WikiLink> links;
  std::vector<Heading> headings;
  std::vector<std::string> tags;  // the front matter's `tags`, then the body's "#tags", without repeats
  std::uint64_t text_length = 0;  // the body's length in UTF-16 code units (0 for a secret note)
  std::uint32_t text_hash = 0;    // 32-bit FNV-1a over the body's UTF-16 code units
  bool blank = true;              // the body is empty or white space alone (a secret note's too)
  bool envelope = false;          // the body holds a "```orvane-secret" fence (a sealed body, maybe)
};

// How link targets, paths, stems and titles are compared: trimmed, '\' as '/', each segment
// percent-decoded where it decodes, NFC, without leading "./" or repeated '/', without a final
// ".md" (any case), lower case.
std::string link_key(std::string_view text);

// A text as the page's String.prototype.trim leaves it, and as its normalize("NFC") does.
std::string_view js_trim(std::string_view text);
std::string nfc_text(std::string_view text);

// The wiki links of a text, in order.
std::vector<WikiLink> wiki_links(std::string_view text);

// The note's title and its body (the text after its front matter; empty for a secret note), as
// search reads them.
struct TitleAndBody {
  std::string title;
  std::string body;
};
TitleAndBody title_and_body(std::string_view text, std::string_view name);

// The note's title, links, headings and tags from its whole text and its name.
ParsedNote parse_note(std::string_view text, std::string_view name);

class LinkIndex {
 public:
  // One note as indexed. Paths are kept once, in the listing order; a link names its note by
  // that note's position there.
  struct Note {
    std::uint64_t modified_ms = 0;
    std::uint64_t size = 0;
    bool downloaded = true;
    ParsedNote parsed;
    // per link of `parsed.links`: the position of the note it names, kNoNote for none (empty
    // until resolved)
    std::vector<std::uint32_t> targets;
  };
  static constexpr std::uint32_t kNoNote = UINT32_MAX;

  // `root` exactly as the watcher was given it (the paths of its changes begin with it).
  explicit LinkIndex(std::string root);
  const std::string& root() const { return root_; }

  // From the folder watcher: these paths changed (none: anything may have changed). Any thread.
  void changed(const std::vector<std::string>& paths);

  // Brings the index in line with `listed`, the root's notes as listed now, reading through
  // `texts` the notes that changed. Answers whether anything changed.
  bool sync(const Listed& listed, const NoteTexts& texts);
  // The same, doing nothing while `listed` is the listing it was last brought in line with and
  // the watcher has reported nothing since (a listing kept by the watcher's cache stays the same
  // object while its folders are unchanged): the pages of one reading cost a page each.
  bool sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts);

  // Changes each time the index does (a look-up that finds nothing new keeps it).
  std::uint64_t version() const;

  // Each note in listing order, read under the index's lock: its path, what was read of it, and
  // per link the path of the note it names (null for none). `visit` must not call the index.
  using NoteVisit = std::function<void(const std::string& rel_path, const ParsedNote& parsed,
                                       const std::vector<const std::string*>& targets)>;
  void each_note(const NoteVisit& visit) const;
  // The path of the note that `target` names, as the notes' links are resolved; none for none.
  std::optional<std::string> resolve_path(const std::string& target) const;

  // The answers of the commands, each read under the index's lock.
  // {version, total, offset, notes: [...]} for the notes [offset, offset + limit) in listing order.
  nlohmann::json page(std::size_t offset, std::size_t limit) const;
  // The notes that link to `rel_path`, in listing order, never the note itself.
  nlohmann::json backlinks(const std::string& rel_path) const;
  // Up to `limit` notes whose stem, path or title holds `query` (compared as link keys), in
  // listing order: {relPath, name, title}; all notes (up to `limit`) for a blank query.
  nlohmann::json names(const std::string& query, std::size_t limit) const;
  // {total, links: [{from, target}]} for the links that name no note, up to `limit`.
  nlohmann::json broken(std::size_t limit) const;
  // {version, total, offset, notes: [{relPath, title, modifiedMs, textHash, blank, secret,
  // envelope}]} for the notes [offset, offset + limit): what an overview of the notes counts and
  // compares, without their links.
  nlohmann::json digest(std::size_t offset, std::size_t limit) const;

 private:
  nlohmann::json note_json(std::size_t at) const;
  std::uint32_t resolve(const std::string& target) const;
  void resolve_all();
  void rebuild_backlinks();
  void rebuild_positions();

  const std::string root_;
  ChangedPaths changed_;

  mutable std::mutex mutex_;
  std::weak_ptr<const Listed> synced_;  // the listing of the last sync by shared pointer
  std::vector<std::string> order_;      // listing order, each path once
  std::vector<Note> notes_;             // the note at each position of `order_`
  std::unordered_map<std::string_view, std::uint32_t> position_;  // path (a view of `order_`) → position
  std::unordered_map<std::string, std::uint32_t> lookup_;         // link key → position
  std::vector<std::vector<std::uint32_t>> backlinks_;             // per position: the notes linking to it
  std::uint64_t version_ = 0;
};

}  // namespace orvane::workspace
