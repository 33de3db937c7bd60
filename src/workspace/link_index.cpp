/*
 * Reads notes into titles, tags, headings, wiki links and a fingerprint of the text, and tracks
 * which note each link leads to. parse_note splits the front matter from the body and runs the
 * body readers; sync compares a new listing with the state it holds, parses again only what may
 * have changed, then renews link targets and backlinks. The queries answer from that state under
 * mutex_. order_, notes_, backlinks_ and the numbers in position_, lookup_ and targets all share
 * one numbering, the note's place in the listing, so they have to be renewed together.
 */
#include "workspace/link_index.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "lib/utf8.hpp"
#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

using nlohmann::json;

// ---- UTF-8 helpers --------------------------------------------------------------------------

// The code point at `s[i]` and its length in bytes (a broken sequence reads as its first byte).
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  const long n = utf8_sequence_at(s, i);
  // A broken sequence still has length 1, so a caller stepping by the length moves forward. Needs
  // i < s.size().
  if (n <= 0) return {0xFFFD, 1};
  char32_t cp = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  // Each further byte adds six bits: E2 80 83 starts as 2, becomes 0x80, then 0x2003.
  for (long k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {cp, static_cast<std::size_t>(n)};
}

// White space as the page's String.prototype.trim and \s take it.
bool js_space(char32_t c) {
  // U+FEFF counts as white space here, so trim also takes off a byte-order mark; U+200B does not.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    auto [cp, n] = code_point_at(s, begin);
    if (!js_space(cp)) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Steps back from the last byte to the one that starts its character. For "x" and a no-break
    // space (78 C2 A0) start goes from 2 to 1, and 1 + 2 == 3 confirms that the character ends at
    // end; a stray continuation byte fails that check and stops the trimming.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto [cp, n] = code_point_at(s, start);
    if (start + n != end || !js_space(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool blank(std::string_view s) { return trim(s).empty(); }

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// decodeURIComponent of one segment; the segment as it stands when it does not decode.
std::string decode_segment(std::string_view s) {
  if (s.find('%') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // One bad escape leaves the whole segment undecoded: "a%20b%zz" keeps its %20 as well.
    if (i + 2 >= s.size()) return std::string(s);
    const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0) return std::string(s);
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Escapes that decode to ill-formed UTF-8, such as a lone %FF, also give back the segment as
  // written.
  return utf8_valid(out) ? out : std::string(s);
}

bool ascii_only(std::string_view s) { return utf8_ascii_run_end(s, 0) == s.size(); }

std::string nfc(std::string_view s) {
  if (ascii_only(s)) return std::string(s);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // When ICU reports an error the text goes on without being normalised, rather than failing the
  // caller.
  if (U_SUCCESS(status) && n) {
    icu::UnicodeString normal = n->normalize(u, status);
    if (U_SUCCESS(status)) u = std::move(normal);
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string lower(std::string_view s) {
  if (ascii_only(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool ends_with_md(std::string_view s) {
  if (s.size() < 3) return false;
  auto t = s.substr(s.size() - 3);
  return t[0] == '.' && (t[1] == 'm' || t[1] == 'M') && (t[2] == 'd' || t[2] == 'D');
}

// ---- front matter ---------------------------------------------------------------------------

std::string_view bare(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// "---" followed by white space is a fence, "----" is not. The second substr runs only after three
// characters have matched, so it cannot start beyond the line's end.
bool fence(std::string_view line) { return line.substr(0, 3) == "---" && blank(line.substr(3)); }

std::string unquote(std::string_view raw) {
  std::string_view v = trim(raw);
  // Double quotes are read as a JSON string, so escapes inside them are decoded; single quotes are
  // only taken off. A lone quote character has size 1 and stays as it is.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    try {
      json parsed = json::parse(v);
      if (parsed.is_string()) return parsed.get<std::string>();
    } catch (const std::exception&) {
      // not a valid literal: the characters between the quotes as they stand
    }
    return std::string(v.substr(1, v.size() - 2));
  }
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

struct Value {
  // Tells which field counts: items when true, text when false. A key with nothing after its colon
  // is an empty list, so readers check this before using text.
  bool list = false;
  std::string text;
  std::vector<std::string> items;
};

// "^ *- +(.*)$": the item's text, or nothing.
std::optional<std::string_view> list_item(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '-') return std::nullopt;
  ++i;
  const std::size_t spaces = i;
  while (i < line.size() && line[i] == ' ') ++i;
  // At least one blank has to follow the dash: "- a" gives "a", while "-a" is no item.
  if (i == spaces) return std::nullopt;
  return line.substr(i);
}

// The entries of the front-matter lines (fences left out), as the page's reader takes them.
std::unordered_map<std::string, Value> read_entries(const std::vector<std::string_view>& lines) {
  std::unordered_map<std::string, Value> data;
  std::optional<std::string> list_key;
  for (std::string_view line : lines) {
    if (blank(line)) continue;
    // Items go to the latest key that had no value. They are tried before the colon search, so "-
    // a: b" under such a key is an item and not a key of its own.
    if (list_key) {
      if (auto item = list_item(line)) {
        data[*list_key].items.push_back(unquote(*item));
        continue;
      }
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key(trim(line.substr(0, colon)));
    std::string_view value = trim(line.substr(colon + 1));
    Value v;
    if (value.empty()) {
      v.list = true;
      // Assigning replaces an earlier entry of the same key, here and at the loop's end: the last
      // one counts.
      data[key] = std::move(v);
      list_key = key;
      continue;
    }
    // A key with a value ends the open list; later "- x" lines then no longer count as items.
    list_key.reset();
    if (value.front() == '[' && value.back() == ']' && value.size() >= 2) {
      v.list = true;
      std::string_view inner = value.substr(1, value.size() - 2);
      std::size_t start = 0;
      for (;;) {
        const auto comma = inner.find(',', start);
        std::string part = unquote(inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start));
        // Empty parts are dropped, so "[a, 'b', ]" gives a and b, and "[]" gives an empty list.
        if (!part.empty()) v.items.push_back(std::move(part));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    } else {
      v.text = unquote(value);
    }
    data[key] = std::move(v);
  }
  return data;
}

struct Split {
  std::unordered_map<std::string, Value> data;
  // A view into the text given to split_front_matter, which has to outlive this struct; data holds
  // copies of its own.
  std::string_view body;
  bool bom = false;  // the body is the text after a byte-order mark, which belongs to it
};

Split split_front_matter(std::string_view text) {
  Split out;
  std::string_view whole = text;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The mark is passed over only to find the opening fence. whole keeps it, so a text without
  // front matter is returned with its first three bytes in place.
  if (text.substr(0, 3) == kBom) text = text.substr(3);
  auto all_body = [&] {
    Split s;
    s.body = whole;
    return s;
  };
  std::size_t first_end = text.find('\n');
  if (!fence(bare(text.substr(0, first_end)))) return all_body();
  // A lone "---" with no line after it opens nothing and is body text.
  if (first_end == std::string_view::npos) return all_body();
  std::vector<std::string_view> inner;
  std::size_t at = first_end + 1;
  for (;;) {
    if (at > text.size()) return all_body();
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    if (fence(bare(line))) {
      out.data = read_entries(inner);
      std::string_view rest = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      // One empty line after the closing fence belongs to the front matter: after "---\n\nHi" the
      // body is "Hi". Further empty lines stay in the body.
      if (rest.substr(0, 2) == "\r\n")
        rest.remove_prefix(2);
      else if (rest.substr(0, 1) == "\n")
        rest.remove_prefix(1);
      out.body = rest;
      // text is shorter than whole only when a mark was cut off. It stood before the front matter,
      // so the body view cannot contain it and the flag carries it on.
      out.bom = whole.size() != text.size();
      return out;
    }
    inner.push_back(bare(line));
    // No closing fence before the end of the text: the lines gathered so far are dropped and
    // everything is body.
    if (end == std::string_view::npos) return all_body();
    at = end + 1;
  }
}

// ---- the body -------------------------------------------------------------------------------

void measure(std::string_view body, bool bom, ParsedNote& out) {
  // Length and hash run over UTF-16 units, so a character beyond U+FFFF adds two. The
  // multiplication wraps at 32 bits, and an empty body keeps this start value.
  std::uint32_t h = 0x811c9dc5u;
  std::uint64_t units = 0;
  auto unit = [&](std::uint32_t u) {
    h ^= u;
    h *= 16777619u;
    ++units;
  };
  if (bom) unit(0xFEFF);
  each_utf16_unit(body, unit);
  out.text_length = units;
  out.text_hash = h;
}

// A fence's character and length when `line` opens or closes a fenced code block.
std::optional<std::pair<char, std::size_t>> code_fence(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  // At most three blanks were skipped, so a line indented by four still shows a blank here and is
  // no fence.
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  const char c = line[i];
  std::size_t n = 0;
  while (i + n < line.size() && line[i + n] == c) ++n;
  if (n < 3) return std::nullopt;
  // A backtick after the opening run means inline code, as in "```a```"; the rule does not hold
  // for tildes.
  if (c == '`' && line.substr(i + n).find('`') != std::string_view::npos) return std::nullopt;
  return std::make_pair(c, n);
}

// An ATX heading: up to three blanks, one to six '#', then a blank or the line's end.
std::optional<Heading> atx_heading(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  std::size_t level = 0;
  while (i + level < line.size() && line[i + level] == '#') ++level;
  if (level == 0 || level > 6) return std::nullopt;
  std::string_view rest = line.substr(i + level);
  // "#tag" has no blank after its '#', so it is no heading and read_body looks for tags in it
  // instead.
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
  rest = trim(rest);
  // a closing run of '#' after a blank (or alone) goes
  std::size_t end = rest.size();
  while (end > 0 && rest[end - 1] == '#') --end;
  // "A ##" becomes "A", since a blank stands before the closing run; "C#" has none there and stays
  // whole; "##" alone leaves an empty heading.
  if (end == 0)
    rest = {};
  else if (end < rest.size() && (rest[end - 1] == ' ' || rest[end - 1] == '\t'))
    rest = trim(rest.substr(0, end));
  return Heading{static_cast<int>(level), std::string(rest)};
}

bool tag_char(std::string_view s, std::size_t i, std::size_t& n) {
  auto [cp, len] = code_point_at(s, i);
  n = len;
  if (cp < 0x80) return std::isalnum(static_cast<unsigned char>(cp)) || cp == '_' || cp == '-' || cp == '/';
  // Beyond ASCII a tag may hold any character except white space, U+FFFD and the two punctuation
  // blocks given here. n is set even on a refusal.
  return !js_space(cp) && cp != 0xFFFD && !(cp >= 0x2000 && cp <= 0x206F) && !(cp >= 0x3000 && cp <= 0x303F);
}

void inline_tags(std::string_view line, std::vector<std::string>& tags) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '#') continue;
    // A '#' inside a word, as in "a#b" or a web address with a fragment, starts no tag.
    if (i > 0 && line[i - 1] != ' ' && line[i - 1] != '\t' && line[i - 1] != '(') continue;
    std::size_t j = i + 1, n = 0;
    bool letter = false;
    while (j < line.size() && tag_char(line, j, n)) {
      // One character other than a digit is enough: "#123" is no tag, "#2024-plan" is.
      if (!std::isdigit(static_cast<unsigned char>(line[j]))) letter = true;
      j += n;
    }
    if (j > i + 1 && letter) tags.emplace_back(line.substr(i + 1, j - i - 1));
    // The loop's own ++i then lands on j. In "#a#b" the second '#' follows an a, so only the tag a
    // is found.
    i = j > i ? j - 1 : i;
  }
}

void read_body(std::string_view body, ParsedNote& out) {
  char open_char = 0;  // the open code fence's character, 0 outside one
  std::size_t open_length = 0;
  std::size_t at = 0;
  // With <= an empty last line is still visited; find returns npos there and the loop ends.
  while (at <= body.size()) {
    const std::size_t end = body.find('\n', at);
    std::string_view line = bare(body.substr(at, end == std::string_view::npos ? body.npos : end - at));
    if (auto f = code_fence(line)) {
      if (open_char == 0) {
        // The length is kept because a block is closed only by the same character in a run at
        // least as long, with nothing behind it: "```" inside a "````" block is content.
        open_char = f->first;
        open_length = f->second;
      } else if (f->first == open_char && f->second >= open_length &&
                 blank(line.substr(line.find(f->first) + f->second))) {
        open_char = 0;
      }
    } else if (open_char == 0) {
      // A heading line is not searched for tags, and neither is a line indented by four blanks.
      if (auto h = atx_heading(line))
        out.headings.push_back(std::move(*h));
      else if (line.find('#') != std::string_view::npos && !(line.size() >= 4 && line.substr(0, 4) == "    "))
        inline_tags(line, out.tags);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
}

// The backlinks and lookups need the notes in listing order; both are rebuilt from `order`.
std::string stem_of_path(const std::string& rel) {
  std::string_view name = file_name_of(rel);
  if (ends_with_md(name)) name.remove_suffix(3);
  return std::string(name);
}

std::string hex8(std::uint32_t h) {
  // Eight digits and the closing zero byte; 42 gives "0000002a".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

}  // namespace

std::string_view js_trim(std::string_view text) { return trim(text); }
std::string nfc_text(std::string_view text) { return nfc(text); }

std::string link_key(std::string_view text) {
  // Notes and link targets are compared through this key, so both sides have to pass through here.
  // " ./Docs\My%20Plan.MD " is trimmed, its backslash turned into a slash and its %20 decoded,
  // then it loses "./" and ".MD" and ends as "docs/my plan".
  std::string_view t = trim(text);
  std::string path;
  path.reserve(t.size());
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = start;
    while (slash < t.size() && t[slash] != '/' && t[slash] != '\\') ++slash;
    // Decoded one segment at a time, so a bad escape in one folder name does not keep the others
    // from being decoded.
    path += decode_segment(t.substr(start, slash - start));
    if (slash >= t.size()) break;
    path.push_back('/');
    start = slash + 1;
  }
  std::string s = nfc(path);
  std::size_t lead = 0;
  while (s.compare(lead, 2, "./") == 0) lead += 2;
  s.erase(0, lead);
  std::string collapsed;
  collapsed.reserve(s.size());
  for (char c : s)
    if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/')) collapsed.push_back(c);
  if (ends_with_md(collapsed)) collapsed.resize(collapsed.size() - 3);
  // Trimmed again, as dropping the suffix can bare a blank: "Plan .md" gives "plan".
  return lower(trim(collapsed));
}

std::vector<WikiLink> wiki_links(std::string_view text) {
  std::vector<WikiLink> out;
  for (std::size_t i = text.find("[["); i != std::string_view::npos; i = text.find("[[", i)) {
    // /!?\[\[([^\]|\r\n]+?)(?:\|([^\]\r\n]*))?\]\]/g
    std::size_t j = i + 2;
    while (j < text.size() && text[j] != ']' && text[j] != '|' && text[j] != '\r' && text[j] != '\n') ++j;
    std::size_t end = std::string_view::npos;
    std::string_view alias;
    // The target needs at least one character, so "[[]]" and "[[|x]]" are no links.
    if (j > i + 2 && j < text.size()) {
      if (text[j] == '|') {
        std::size_t k = j + 1;
        while (k < text.size() && text[k] != ']' && text[k] != '\r' && text[k] != '\n') ++k;
        if (text.compare(k, 2, "]]") == 0) {
          alias = text.substr(j + 1, k - j - 1);
          end = k + 2;
        }
      } else if (text.compare(j, 2, "]]") == 0) {
        end = j + 2;
      }
    }
    // No link starts here; the search goes on one byte later, so in "[[a", a line break and
    // "[[b]]" the link to b is still found.
    if (end == std::string_view::npos) {
      ++i;
      continue;
    }
    std::string_view target = trim(text.substr(i + 2, j - i - 2));
    // "[[ ]]" matches but names nothing: it is passed over without being recorded.
    if (!target.empty()) out.push_back(WikiLink{std::string(target), std::string(trim(alias))});
    i = end;
  }
  return out;
}

TitleAndBody title_and_body(std::string_view text, std::string_view name) {
  Split split = split_front_matter(text);
  auto field = [&](const char* key) -> const Value* {
    auto it = split.data.find(key);
    return it == split.data.end() ? nullptr : &it->second;
  };
  TitleAndBody out;
  const Value* title = field("title");
  // A list, an empty value or no title at all falls back to the given name.
  out.title = title && !title->list && !title->text.empty() ? title->text : std::string(name);
  const Value* secret = field("secret");
  // The title of a secret note is given out, its body stays empty.
  if (secret && !secret->list && !secret->text.empty()) return out;
  // The mark is put back, so this body has the same content that measure counts for the note.
  if (split.bom) out.body = "\xEF\xBB\xBF";
  out.body += split.body;
  return out;
}

ParsedNote parse_note(std::string_view text, std::string_view name) {
  ParsedNote out;
  Split split = split_front_matter(text);
  auto field = [&](const char* key) -> const Value* {
    auto it = split.data.find(key);
    return it == split.data.end() ? nullptr : &it->second;
  };
  const Value* title = field("title");
  out.title = title && !title->list && !title->text.empty() ? title->text : std::string(name);
  const Value* secret = field("secret");
  out.secret = secret && !secret->list && !secret->text.empty();
  // Worked out before the return for secret notes, so these two flags describe their bodies too.
  out.blank = blank(split.body);
  out.envelope = split.body.find("```orvane-secret") != std::string_view::npos;
  if (out.secret) {
    // Measuring an empty text gives secret notes length 0 and one shared hash, so neither value
    // reflects the body; links, headings and tags stay empty.
    measure({}, false, out);
    return out;
  }
  if (const Value* tags = field("tags")) {
    if (tags->list) {
      for (const auto& t : tags->items)
        if (!blank(t)) out.tags.emplace_back(trim(t));
    } else {
      // The plain form "tags: a, b" is split at commas, with empty parts left out.
      std::string_view all = tags->text;
      for (std::size_t start = 0; start <= all.size();) {
        const auto comma = all.find(',', start);
        std::string_view part = trim(all.substr(start, comma == std::string_view::npos ? all.npos : comma - start));
        if (!part.empty()) out.tags.emplace_back(part);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
  }
  measure(split.body, split.bom, out);
  // Links are searched for in the whole body, including code blocks, unlike headings and tags.
  out.links = wiki_links(split.body);
  read_body(split.body, out);
  std::unordered_set<std::string> seen;
  // Front-matter tags were added first, so a tag repeated in the body keeps its earlier place. The
  // comparison minds case.
  std::erase_if(out.tags, [&](const std::string& t) { return !seen.insert(t).second; });
  return out;
}

LinkIndex::LinkIndex(std::string root) : root_(std::move(root)), changed_(root_) {}

// Only records the paths; the next sync reads those notes again even when their date and size are
// the same.
void LinkIndex::changed(const std::vector<std::string>& paths) { changed_.add(paths); }

void LinkIndex::each_note(const NoteVisit& visit) const {
  std::lock_guard lock(mutex_);
  std::vector<const std::string*> targets;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const Note& note = notes_[i];
    targets.clear();
    for (std::size_t k = 0; k < note.parsed.links.size(); ++k) {
      const std::uint32_t to = k < note.targets.size() ? note.targets[k] : kNoNote;
      targets.push_back(to == kNoNote ? nullptr : &order_[to]);
    }
    // The visitor runs with mutex_ held, so a slow one holds up sync and the other queries. The
    // pointers lead into order_, which a later sync may replace, and must not be kept after the
    // call.
    visit(order_[i], note.parsed, targets);
  }
}

std::optional<std::string> LinkIndex::resolve_path(const std::string& target) const {
  std::lock_guard lock(mutex_);
  const std::uint32_t to = resolve(target);
  if (to == kNoNote) return std::nullopt;
  return order_[to];
}

std::uint64_t LinkIndex::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void LinkIndex::rebuild_positions() {
  position_.clear();
  position_.reserve(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) position_.emplace(order_[i], static_cast<std::uint32_t>(i));
}

std::uint32_t LinkIndex::resolve(const std::string& target) const {
  // The caller holds mutex_. The full text is tried first, so a note titled "C# tips" is found;
  // only then is "Plan#Goals" cut down to "Plan". A target starting with '#' names no note.
  if (auto it = lookup_.find(link_key(target)); it != lookup_.end()) return it->second;
  const auto hash = target.find('#');
  if (hash == std::string::npos || hash == 0) return kNoNote;
  std::string_view bare_target = std::string_view(target).substr(0, hash);
  if (blank(bare_target)) return kNoNote;
  if (auto it = lookup_.find(link_key(bare_target)); it != lookup_.end()) return it->second;
  return kNoNote;
}

void LinkIndex::resolve_all() {
  // Each note gets up to three keys: its name, its path and its title. With a/Plan.md listed
  // before b/Plan.md, "plan" leads to the second, while "a/plan" still reaches the first unless a
  // later note's title takes that key.
  lookup_.clear();
  lookup_.reserve(order_.size() * 3);
  // a later note wins a shared key
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    lookup_.insert_or_assign(link_key(stem_of_path(order_[i])), at);
    lookup_.insert_or_assign(link_key(order_[i]), at);
    lookup_.insert_or_assign(link_key(notes_[i].parsed.title), at);
  }
  // A second pass, because a link may lead to a note further down the listing, whose keys have to
  // be in lookup_ first.
  for (auto& note : notes_) {
    note.targets.clear();
    note.targets.reserve(note.parsed.links.size());
    for (const auto& l : note.parsed.links) note.targets.push_back(resolve(l.target));
  }
}

void LinkIndex::rebuild_backlinks() {
  backlinks_.assign(order_.size(), {});
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const auto from = static_cast<std::uint32_t>(i);
    for (const auto to : notes_[i].targets) {
      // Unresolved links and links from a note to itself are no backlinks.
      if (to == kNoNote || to == from) continue;
      auto& list = backlinks_[to];
      // the notes are visited in order: a note's repeated link is the list's last entry
      if (list.empty() || list.back() != from) list.push_back(from);
    }
  }
  for (auto& list : backlinks_) list.shrink_to_fit();
}

bool LinkIndex::sync(const std::shared_ptr<const Listed>& listed, const NoteTexts& texts) {
  {
    std::lock_guard lock(mutex_);
    // The same listing object as last time and no recorded changes: nothing to do. The null test
    // matters, since lock() gives null once the old listing is gone.
    if (listed && synced_.lock() == listed && !changed_.pending()) return false;
  }
  // The lock above has been released by now, as the overload takes mutex_ itself.
  const bool changed = sync(*listed, texts);
  std::lock_guard lock(mutex_);
  synced_ = listed;
  return changed;
}

bool LinkIndex::sync(const Listed& listed, const NoteTexts& texts) {
  // Taken before the texts are read, so a change recorded during the reading is left for the next
  // sync.
  auto [pending, all] = changed_.take();
  std::lock_guard lock(mutex_);
  // a path listed twice: the later entry's data, at the first entry's place
  std::vector<std::size_t> entry;  // per new position: the listing's entry
  entry.reserve(listed.notes.size());
  {
    std::unordered_map<std::string_view, std::size_t> first;  // path → new position
    first.reserve(listed.notes.size());
    for (std::size_t i = 0; i < listed.notes.size(); ++i) {
      const std::string& rel = listed.notes[i].record->rel_path;
      // For the paths a, b, a the entries become 2, 1: a keeps position 0 but takes its data from
      // the third listing entry.
      auto [it, added] = first.emplace(rel, entry.size());
      if (added) entry.push_back(i);
      else entry[it->second] = i;
    }
  }
  bool order_changed = entry.size() != order_.size();
  for (std::size_t p = 0; !order_changed && p < entry.size(); ++p)
    order_changed = listed.notes[entry[p]].record->rel_path != order_[p];
  // keys_changed means lookup_ has to be rebuilt; changed means that there is something new to
  // tell and the version goes up.
  bool keys_changed = order_changed;
  bool changed = order_changed;
  std::vector<Note> notes(entry.size());
  std::string text;
  for (std::size_t p = 0; p < entry.size(); ++p) {
    const auto& ref = listed.notes[entry[p]];
    const walk::Note& w = *ref.record;
    const std::string& rel = w.rel_path;
    // position_ and notes_ still describe the previous listing throughout this loop, so neither
    // may be renewed before it ends.
    auto was = position_.find(rel);
    Note* old = was == position_.end() ? nullptr : &notes_[was->second];
    if (old && !all && !pending.count(rel) && old->modified_ms == w.modified_ms && old->size == w.size &&
        old->downloaded == w.downloaded) {
      // Taken over with its targets. These are right as long as the order and the keys stand;
      // otherwise resolve_all makes them anew.
      notes[p] = std::move(*old);
      continue;
    }
    Note& n = notes[p];
    n.modified_ms = w.modified_ms;
    n.size = w.size;
    n.downloaded = w.downloaded;
    texts.read(ref, text);
    n.parsed = parse_note(text, stem_of_path(rel));
    // The buffer is reused from note to note, but one grown beyond 1 MiB is given back, so a
    // single huge note does not hold memory for the rest of the loop.
    if (text.capacity() > (1u << 20)) std::string().swap(text);
    if (!old || old->parsed.title != n.parsed.title) keys_changed = true;
    // A new date alone is no change. Tags are compared separately because those in the front
    // matter lie outside the hashed body.
    const bool same = old && old->parsed.title == n.parsed.title && old->parsed.text_hash == n.parsed.text_hash &&
                      old->parsed.text_length == n.parsed.text_length && old->downloaded == n.downloaded &&
                      old->parsed.tags == n.parsed.tags;
    if (!same) changed = true;
    // Otherwise targets stays empty, which marks the note for the resolving step below.
    if (same) n.targets = std::move(old->targets);
  }
  notes_ = std::move(notes);
  if (order_changed) {
    // the positions are views of the paths: made again with them
    std::vector<std::string> order;
    order.reserve(entry.size());
    for (std::size_t i : entry) order.push_back(listed.notes[i].record->rel_path);
    order_ = std::move(order);
    rebuild_positions();
  }
  // The new dates and sizes are already stored, but links and version stay as they were.
  if (!changed) return false;
  if (keys_changed) {
    // A path or title that came, went or changed can redirect a link in any note, so all of them
    // are resolved again.
    resolve_all();
  } else {
    // the lookup stands: only the notes read again need their links resolved
    for (auto& note : notes_) {
      // Equal sizes mean that the targets were carried over or that the note has no links.
      if (note.targets.size() == note.parsed.links.size()) continue;
      note.targets.clear();
      for (const auto& l : note.parsed.links) note.targets.push_back(resolve(l.target));
    }
  }
  // Works from the targets, so it has to follow both branches above.
  rebuild_backlinks();
  ++version_;
  return true;
}

json LinkIndex::note_json(std::size_t at) const {
  const Note& note = notes_[at];
  json links = json::array();
  for (std::size_t i = 0; i < note.parsed.links.size(); ++i) {
    const auto& l = note.parsed.links[i];
    // The caller holds mutex_. A link that leads nowhere is listed with a null relPath, whereas an
    // empty alias is left out.
    const std::uint32_t to = i < note.targets.size() ? note.targets[i] : kNoNote;
    json o{{"target", l.target}};
    if (!l.alias.empty()) o["alias"] = l.alias;
    o["relPath"] = to == kNoNote ? json(nullptr) : json(order_[to]);
    links.push_back(std::move(o));
  }
  json headings = json::array();
  for (const auto& h : note.parsed.headings) headings.push_back(json{{"level", h.level}, {"text", h.text}});
  return json{{"relPath", order_[at]},
              {"name", stem_of_path(order_[at])},
              {"title", note.parsed.title},
              {"downloaded", note.downloaded},
              {"modifiedMs", note.modified_ms},
              {"textLength", note.parsed.text_length},
              {"textHash", hex8(note.parsed.text_hash)},
              {"links", std::move(links)},
              {"headings", std::move(headings)},
              {"tags", note.parsed.tags}};
}

json LinkIndex::page(std::size_t offset, std::size_t limit) const {
  std::lock_guard lock(mutex_);
  json notes = json::array();
  // Comparing i - offset with the limit avoids the sum offset + limit, which could overflow for a
  // huge limit. An offset beyond the end gives no notes but still the total.
  for (std::size_t i = offset; i < order_.size() && i - offset < limit; ++i) notes.push_back(note_json(i));
  return json{{"version", version_}, {"total", order_.size()}, {"offset", offset}, {"notes", std::move(notes)}};
}

json LinkIndex::digest(std::size_t offset, std::size_t limit) const {
  std::lock_guard lock(mutex_);
  json notes = json::array();
  for (std::size_t i = offset; i < order_.size() && i - offset < limit; ++i) {
    const Note& n = notes_[i];
    notes.push_back(json{{"relPath", order_[i]},
                         {"title", n.parsed.title},
                         {"modifiedMs", n.modified_ms},
                         {"textHash", hex8(n.parsed.text_hash)},
                         {"blank", n.parsed.blank},
                         {"secret", n.parsed.secret},
                         {"envelope", n.parsed.envelope}});
  }
  return json{{"version", version_}, {"total", order_.size()}, {"offset", offset}, {"notes", std::move(notes)}};
}

json LinkIndex::backlinks(const std::string& rel_path) const {
  std::lock_guard lock(mutex_);
  json out = json::array();
  auto it = position_.find(rel_path);
  // The path has to match exactly, without the leniency of link_key; an unknown one gives an empty
  // list.
  if (it == position_.end() || it->second >= backlinks_.size()) return out;
  for (const auto from : backlinks_[it->second]) out.push_back(order_[from]);
  return out;
}

json LinkIndex::names(const std::string& query, std::size_t limit) const {
  // The query is turned into a key like the paths and titles, so case, escapes and a ".md" ending
  // make no difference: "Plan.md" finds docs/plan.md through "plan". An empty key matches every
  // note.
  const std::string want = link_key(query);
  std::lock_guard lock(mutex_);
  json out = json::array();
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (out.size() >= limit) break;
    const std::string& rel = order_[i];
    const Note& n = notes_[i];
    if (!want.empty() && link_key(rel).find(want) == std::string::npos &&
        link_key(n.parsed.title).find(want) == std::string::npos)
      continue;
    out.push_back(json{{"relPath", rel}, {"name", stem_of_path(rel)}, {"title", n.parsed.title}});
  }
  return out;
}

json LinkIndex::broken(std::size_t limit) const {
  std::lock_guard lock(mutex_);
  json links = json::array();
  std::size_t total = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const Note& n = notes_[i];
    for (std::size_t k = 0; k < n.parsed.links.size(); ++k) {
      if (k < n.targets.size() && n.targets[k] != kNoNote) continue;
      // Counted past the limit too: five broken links with a limit of 2 give total 5 and two
      // entries. A link repeated in a note counts each time.
      ++total;
      if (links.size() < limit) links.push_back(json{{"from", order_[i]}, {"target", n.parsed.links[k].target}});
    }
  }
  return json{{"total", total}, {"links", std::move(links)}};
}

}  // namespace orvane::workspace
