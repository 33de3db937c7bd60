/*
 * Turns a vCard into a JSON dictionary and writes an update payload back into a vCard. For
 * reading, contact_dict goes over the card once with scan and builds the text fields, labelled
 * rows, birthday and, when asked, the picture from it. For writing, apply_update edits the card in
 * place and hands each row list of the payload to replace_rows. Both directions meet in the row's
 * label and value: a row sent back just as it was read is recognised by them and keeps its stored
 * attribute. Attribute pointers are borrowed from the card and end with the attribute's removal.
 */
#include "contacts/vcard.hpp"

#include <glib.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orvane::contacts {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The largest picture file read for `thumbBase64`.
constexpr std::uintmax_t kMaxPhotoBytes = 16u << 20;

// Folds ASCII letters only, whatever the locale. A null is unequal to everything, another null
// included.
bool iequals(const char* a, const char* b) { return a && b && g_ascii_strcasecmp(a, b) == 0; }
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}
bool starts_with_i(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string utf8_lower(std::string_view s) {
  gchar* l = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out = l ? l : std::string(s);
  g_free(l);
  return out;
}

std::string ascii_upper(std::string s) {
  for (char& c : s) c = g_ascii_toupper(c);
  return s;
}

std::vector<EVCardAttribute*> attributes(EVCard* card) {
  // The vector is a copy of the list, but the attributes in it still belong to the card.
  std::vector<EVCardAttribute*> out;
  for (GList* l = e_vcard_get_attributes(card); l; l = l->next) out.push_back(static_cast<EVCardAttribute*>(l->data));
  return out;
}

EVCardAttribute* first_named(EVCard* card, const char* name) {
  for (EVCardAttribute* a : attributes(card)) {
    if (iequals(e_vcard_attribute_get_name(a), name)) return a;
  }
  return nullptr;
}

std::vector<std::string> values_of(EVCardAttribute* a) {
  std::vector<std::string> out;
  // Null is accepted so that contact_dict can pass the slots scan left unfilled; they then read as
  // empty text.
  if (!a) return out;
  for (GList* l = e_vcard_attribute_get_values(a); l; l = l->next) out.emplace_back(l->data ? static_cast<char*>(l->data) : "");
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Trailing parts may be missing from a stored value, so an index past the end reads as empty: an N
// with two values simply has no prefix.
std::string part(const std::vector<std::string>& parts, std::size_t i) { return i < parts.size() ? parts[i] : ""; }

// Every value of every parameter `name`, commas split.
std::vector<std::string> param_values(EVCardAttribute* a, const char* name) {
  std::vector<std::string> out;
  for (GList* p = e_vcard_attribute_get_params(a); p; p = p->next) {
    auto* param = static_cast<EVCardAttributeParam*>(p->data);
    if (!iequals(e_vcard_attribute_param_get_name(param), name)) continue;
    for (GList* v = e_vcard_attribute_param_get_values(param); v; v = v->next) {
      std::string_view text = v->data ? static_cast<const char*>(v->data) : "";
      // A value such as "HOME,VOICE" gives HOME and VOICE; empty pieces between commas are
      // dropped.
      while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view one = text.substr(0, comma);
        if (!one.empty()) out.emplace_back(one);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
      }
    }
  }
  return out;
}

// ---- labels ----

struct StandardLabel {
  const char* word;                       // what reading gives
  std::vector<std::string> types;         // what writing stores
  std::vector<std::string_view> aliases;  // what writing accepts, lower-cased
};

const std::vector<StandardLabel>& label_table() {
  // The types of each entry must read back as its word through label_from_types, or a row would
  // change its label by being saved. The entry "iphone" stores CELL as well, so a reader that
  // knows only CELL still sees a mobile number.
  static const std::vector<StandardLabel> table = {
      {"home", {"HOME"}, {"home", "집", "자택"}},
      {"work", {"WORK"}, {"work", "직장", "회사"}},
      {"mobile", {"CELL"}, {"mobile", "휴대폰", "핸드폰"}},
      {"iphone", {"IPHONE", "CELL"}, {"iphone"}},
      {"main", {"MAIN"}, {"main", "대표"}},
      {"homepage", {"HOMEPAGE"}, {"homepage", "home page", "홈페이지"}},
      {"other", {"OTHER"}, {"other", "기타"}},
  };
  return table;
}

// TYPE values that say nothing a label would.
bool noise_type(const std::string& t) {
  // These are passed over when a label is sought among unknown types: VOICE with PREF gives an
  // empty label, not "voice".
  static constexpr std::array<std::string_view, 6> kNoise = {"PREF", "VOICE", "INTERNET", "X400", "MSG", "TEXT"};
  for (auto n : kNoise) {
    if (iequals(t, n)) return true;
  }
  return false;
}

std::string label_from_types(const std::vector<std::string>& types) {
  // The most telling first: an iPhone is a mobile too.
  static constexpr std::array<std::pair<std::string_view, const char*>, 8> kOrder = {{{"IPHONE", "iphone"},
                                                                                    {"CELL", "mobile"},
                                                                                    {"MOBILE", "mobile"},
                                                                                    {"MAIN", "main"},
                                                                                    {"HOMEPAGE", "homepage"},
                                                                                    {"HOME", "home"},
                                                                                    {"WORK", "work"},
                                                                                    {"OTHER", "other"}}};
  // The outer loop runs over the preference order, so the order of types in the card does not
  // matter: WORK with CELL gives "mobile" either way round.
  for (const auto& [type, word] : kOrder) {
    for (const auto& t : types) {
      if (iequals(t, type)) return word;
    }
  }
  for (const auto& t : types) {
    // The first unknown type becomes the label itself, so VOICE with FAX reads as "fax".
    if (!noise_type(t)) return utf8_lower(t);
  }
  return "";
}

// Apple's own label texts ("_$!<HomePage>!$_") as the word inside, lower-cased.
std::string label_from_ab(std::string text) {
  // Each mark takes four characters, so more than eight means there is a word between them. The 16
  // characters of the example above leave the 8 from position 4, giving "homepage"; other text
  // keeps its case.
  if (text.size() > 8 && text.rfind("_$!<", 0) == 0 && text.compare(text.size() - 4, 4, ">!$_") == 0) {
    return utf8_lower(text.substr(4, text.size() - 8));
  }
  return text;
}

struct Row {
  EVCardAttribute* attr;
  std::string label, value;
};

// The enumerators' values index Scan::rows, and scan fills those slots by literal number, so the
// order must stay phone, email, address, URL in both places.
enum class Kind { Phone, Email, Address, Url };
constexpr std::array<Kind, 4> kKinds = {Kind::Phone, Kind::Email, Kind::Address, Kind::Url};

const char* property_of(Kind k) {
  switch (k) {
    case Kind::Phone: return "TEL";
    case Kind::Email: return "EMAIL";
    case Kind::Address: return "ADR";
    case Kind::Url: return "URL";
  }
  return "";
}

const char* key_of(Kind k) {
  switch (k) {
    case Kind::Phone: return "phones";
    case Kind::Email: return "emails";
    case Kind::Address: return "addresses";
    case Kind::Url: return "urls";
  }
  return "";
}

// Mailing style: the street lines, the extended address and post box, "locality region code",
// the country; empty parts left out.
std::string mailing_address(const std::vector<std::string>& p) {
  // By the vCard standard the seven parts are post box, extended address, street, locality,
  // region, code and country. A street "1 Main St", extended part "Apt 5", locality "Springfield",
  // code "12345" and country "USA" give four lines, the third being "Springfield 12345".
  std::vector<std::string> lines;
  for (std::size_t i : {std::size_t(2), std::size_t(1), std::size_t(0)}) {
    if (!part(p, i).empty()) lines.push_back(part(p, i));
  }
  std::vector<std::string> city;
  for (std::size_t i : {std::size_t(3), std::size_t(4), std::size_t(5)}) {
    if (!part(p, i).empty()) city.push_back(part(p, i));
  }
  if (!city.empty()) lines.push_back(joined(city, " "));
  if (!part(p, 6).empty()) lines.push_back(part(p, 6));
  return joined(lines, "\n");
}

std::string row_value(Kind kind, EVCardAttribute* a) {
  const auto values = values_of(a);
  if (kind == Kind::Address) return mailing_address(values);
  // An unescaped semicolon splits a stored value into parts, so joining with one restores, for
  // instance, a URL that contains it.
  std::string v = joined(values, ";");
  // A number stored as a URI loses its scheme, so "tel:+100" is shown as "+100".
  if (kind == Kind::Phone && starts_with_i(v, "tel:")) v.erase(0, 4);
  return v;
}

std::string group_key(EVCardAttribute* a) {
  const char* g = e_vcard_attribute_get_group(a);
  // Upper case makes "item1" and "ITEM1" the same group, and an empty result means no group.
  return g && *g ? ascii_upper(g) : "";
}

// The properties a dictionary reads, found in one pass over the card.
struct Scan {
  EVCardAttribute *uid = nullptr, *fn = nullptr, *n = nullptr, *nickname = nullptr, *org = nullptr,
                  *title = nullptr, *bday = nullptr;
  // Indexed by the value of Kind, each list in the card's own order.
  std::array<std::vector<EVCardAttribute*>, 4> rows;
  std::vector<std::pair<std::string, std::string>> ab_labels;  // Apple's labels by group
};

Scan scan(EVCard* card) {
  Scan s;
  const auto take = [](EVCardAttribute*& slot, EVCardAttribute* a) {
    // The first property of a name wins. The writing side picks the same one through first_named,
    // so the value that was read is the one that gets changed.
    if (!slot) slot = a;
  };
  for (GList* l = e_vcard_get_attributes(card); l; l = l->next) {
    auto* a = static_cast<EVCardAttribute*>(l->data);
    const char* name = e_vcard_attribute_get_name(a);
    if (!name) continue;
    if (iequals(name, "TEL")) s.rows[0].push_back(a);
    else if (iequals(name, "EMAIL")) s.rows[1].push_back(a);
    else if (iequals(name, "ADR")) s.rows[2].push_back(a);
    else if (iequals(name, "URL")) s.rows[3].push_back(a);
    else if (iequals(name, "UID")) take(s.uid, a);
    else if (iequals(name, "FN")) take(s.fn, a);
    else if (iequals(name, "N")) take(s.n, a);
    else if (iequals(name, "NICKNAME")) take(s.nickname, a);
    else if (iequals(name, "ORG")) take(s.org, a);
    else if (iequals(name, "TITLE")) take(s.title, a);
    else if (iequals(name, "BDAY")) take(s.bday, a);
    else if (iequals(name, "X-ABLABEL")) {
      // A label is tied to its row only by the group, so one without a group is dropped. The pairs
      // are collected here and matched in rows_of, because a label may stand before or after its
      // row.
      const std::string g = group_key(a);
      if (!g.empty()) s.ab_labels.emplace_back(g, label_from_ab(joined(values_of(a), ";")));
    }
  }
  return s;
}

std::vector<Row> rows_of(const Scan& s, Kind kind) {
  std::vector<Row> out;
  for (EVCardAttribute* a : s.rows[static_cast<std::size_t>(kind)]) {
    Row r{a, "", row_value(kind, a)};
    bool labelled = false;
    if (e_vcard_attribute_get_group(a)) {
      const std::string g = group_key(a);
      for (const auto& [group, label] : s.ab_labels) {
        // A label of the group outranks the types: a TEL of type CELL whose group is labelled
        // "Boat" reads as "Boat". The first label of a group is used, and even an empty one
        // counts.
        if (!g.empty() && group == g) {
          r.label = label;
          labelled = true;
          break;
        }
      }
    }
    // Reached also by a row whose group has no label, so such a row still gets one from its types.
    if (!labelled) r.label = label_from_types(param_values(a, "TYPE"));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<Row> rows_of(EVCard* card, Kind kind) { return rows_of(scan(card), kind); }

// ---- names ----

bool hangul_only(const std::string& s) {
  // An empty part does not count as Hangul, nor does a text with a space or a Latin letter in it.
  if (s.empty()) return false;
  for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
    if (g_unichar_get_script(g_utf8_get_char(p)) != G_UNICODE_SCRIPT_HANGUL) return false;
  }
  return true;
}

// The name parts as one text in the UI language's order: Korean and Japanese family name first
// (Korean names written together), others given name first.
std::string compose_name(std::string_view lang, const std::string& prefix, const std::string& given,
                         const std::string& middle, const std::string& family, const std::string& suffix) {
  std::vector<std::string> parts;
  const auto add = [&](const std::string& s) {
    if (!s.empty()) parts.push_back(s);
  };
  add(prefix);
  if (lang == "ko" || lang == "ja") {
    // In Korean, family "가" with given "나다" becomes "가나다". A middle name, or any other script in
    // either part, brings back the spaces.
    if (lang == "ko" && hangul_only(family) && hangul_only(given) && middle.empty()) {
      add(family + given);
    } else {
      add(family);
      add(given);
      add(middle);
    }
  } else {
    add(given);
    add(middle);
    add(family);
  }
  add(suffix);
  return joined(parts, " ");
}

// ---- birthday ----

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int month, int year) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Year 0 means no year, so February then has 29 days: "--02-29" is accepted while "2023-02-29"
  // is not. The month must already be within 1 to 12, as it indexes the table below.
  if (month == 2 && year > 0 && !leap(year)) return 28;
  return kDays[month - 1];
}

std::optional<int> integer(std::string_view s) {
  // Nine digits at most keep the result below one billion, which fits an int. Signs, spaces and
  // empty text give nullopt.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    const auto at = s.find(sep);
    // Empty pieces are kept, so "1990--02" yields three pieces and its empty month is then refused
    // by integer. The pieces are views into the caller's text.
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return out;
}

std::optional<Birthday> checked(int year, int month, int day) {
  // The month is tested before days_in is called, which relies on it.
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in(month, year)) return std::nullopt;
  return Birthday{year, month, day};
}

// A stored BDAY: the forms above, their basic forms ("19900102", "--0315"), a time part
// ignored, and Apple's year of no year (X-APPLE-OMIT-YEAR).
std::optional<Birthday> stored_birthday(EVCardAttribute* a) {
  std::string text = part(values_of(a), 0);
  // "1990-01-02T00:00:00Z" is cut down to "1990-01-02" first, since the branches below tell the
  // forms apart by length.
  if (const auto t = text.find('T'); t != std::string::npos) text.erase(t);
  std::optional<Birthday> b;
  // In "--0315" the month stands at position 2 and the day at position 4. The dashed form
  // "--03-15" has seven characters and goes to parse_birthday.
  if (text.size() == 6 && text.rfind("--", 0) == 0) {
    const auto m = integer(std::string_view(text).substr(2, 2)), d = integer(std::string_view(text).substr(4, 2));
    if (m && d) b = checked(0, *m, *d);
  } else if (text.size() == 8 && text.find('-') == std::string::npos) {
    // For "19900102" the pieces are 1990, 01 and 02, taken at positions 0, 4 and 6.
    const auto y = integer(std::string_view(text).substr(0, 4)), m = integer(std::string_view(text).substr(4, 2)),
               d = integer(std::string_view(text).substr(6, 2));
    if (y && m && d) b = checked(*y, *m, *d);
  } else {
    b = parse_birthday(text);
  }
  if (b && b->year > 0) {
    // The parameter names the year that stands in for none: with 1604 given there, "1604-03-15"
    // becomes year 0 and is shown as "--03-15". A different year in the date is kept.
    for (const auto& omit : param_values(a, "X-APPLE-OMIT-YEAR")) {
      if (integer(omit) == b->year) b->year = 0;
    }
  }
  return b;
}

// ---- photo ----

bool under(const fs::path& path, const std::string& folder) {
  std::error_code ec;
  // The root is resolved in the same manner as the path it is compared with, otherwise a link in
  // the folder's own location would make the two differ.
  const fs::path root = fs::weakly_canonical(fs::path(folder) / "evolution", ec);
  if (ec) return false;
  auto r = root.begin();
  auto p = path.begin();
  // Compared component by component, not as text, so a sibling folder named "evolution-old" does
  // not pass for "evolution".
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// A picture that EDS keeps in a file of its own (its local address books store pictures so):
// read only inside EDS's data and cache folders, so that a card cannot name any other file.
std::optional<std::string> photo_file(const std::string& uri) {
  gchar* name = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  if (!name) return std::nullopt;
  std::error_code ec;
  // Links and ".." are resolved before the folder test, so it judges where the file really lies. A
  // file that does not exist ends here.
  const fs::path path = fs::canonical(name, ec);
  g_free(name);
  if (ec) return std::nullopt;
  if (!under(path, g_get_user_data_dir()) && !under(path, g_get_user_cache_dir())) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  // Size and kind are checked before the buffer is allocated. A file of exactly the limit is still
  // read.
  if (ec || size > kMaxPhotoBytes || !fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

std::optional<std::string> photo_bytes(EVCard* card) {
  EVCardAttribute* a = first_named(card, "PHOTO");
  if (!a) return std::nullopt;
  const auto encoding = param_values(a, "ENCODING");
  // Inline data marked with an encoding is handled first; without that mark the value is taken as
  // a URI.
  if (!encoding.empty() && (iequals(encoding[0], "b") || iequals(encoding[0], "BASE64"))) {
    GList* decoded = e_vcard_attribute_get_values_decoded(a);
    if (!decoded || !decoded->data) return std::nullopt;
    // The decoded bytes stay with the attribute, so they are copied by length, as picture data may
    // contain zero bytes.
    auto* s = static_cast<GString*>(decoded->data);
    return std::string(s->str, s->len);
  }
  // A data URI has a semicolon before "base64", where the value may have been split, so the parts
  // are joined again before the scheme is examined.
  const std::string uri = joined(values_of(a), ";");
  if (starts_with_i(uri, "data:")) {
    const auto comma = uri.find(',');
    // Only the base64 form of a data URI is decoded, and the marker must come before the comma,
    // where the data begins.
    if (comma == std::string::npos || uri.substr(0, comma).find(";base64") == std::string::npos) return std::nullopt;
    gsize len = 0;
    guchar* data = g_base64_decode(uri.c_str() + comma + 1, &len);
    std::string out(reinterpret_cast<const char*>(data), len);
    g_free(data);
    if (out.empty()) return std::nullopt;
    return out;
  }
  if (starts_with_i(uri, "file:")) return photo_file(uri);
  return std::nullopt;  // a picture on the web is not fetched
}

std::string text_of(const json& payload, const char* key) {
  const auto it = payload.find(key);
  // A missing key and a value that is not a string both read as empty, which apply_update treats
  // as a cleared field.
  return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void set_values(EVCardAttribute* a, const std::vector<std::string>& values) {
  // Only the values are exchanged; the attribute keeps its place in the card, its group and its
  // parameters.
  e_vcard_attribute_remove_values(a);
  for (const auto& v : values) e_vcard_attribute_add_value(a, v.c_str());
}

// Sets a single-valued text property, removing it when empty.
void set_text(EVCard* card, const char* name, const std::string& value) {
  if (value.empty()) {
    e_vcard_remove_attributes(card, nullptr, name);
    return;
  }
  if (EVCardAttribute* a = first_named(card, name)) {
    set_values(a, {value});
  } else {
    e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, name), value.c_str());
  }
}

int next_item_number(EVCard* card) {
  int top = 0;
  for (EVCardAttribute* a : attributes(card)) {
    const std::string g = group_key(a);
    if (g.rfind("ITEM", 0) == 0) {
      // Groups such as "item2" and "ITEM7" make the next number 8. A group whose ending is not a
      // plain number is ignored, as it cannot clash with a generated one.
      if (const auto n = integer(std::string_view(g).substr(4)); n && *n > top && *n < INT_MAX) top = *n;
    }
  }
  return top + 1;
}

void replace_rows(EVCard* card, Kind kind, const json& rows) {
  std::vector<Row> old = rows_of(card, kind);
  // Each old entry can be matched once, so a row sent twice keeps the stored entry for the first
  // and gets a new attribute for the second.
  std::vector<bool> used(old.size(), false);
  std::vector<EVCardAttribute*> fresh;  // owned until appended
  std::vector<std::pair<std::string, std::string>> labels;  // new custom labels: group, text
  // Taken before anything is changed, so the new groups lie above every number already in the
  // card, including those of entries about to go.
  int item = next_item_number(card);
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    const std::string value = text_of(row, "value");
    if (value.empty()) continue;
    const std::string label = text_of(row, "label");
    // Unchanged: the entry as it was, every part and parameter.
    bool kept = false;
    for (std::size_t i = 0; i < old.size() && !kept; ++i) {
      if (!used[i] && old[i].label == label && old[i].value == value) {
        used[i] = true;
        kept = true;
        // A copy, because the originals are all removed below. Appending the copies in payload
        // order also makes the card follow the order of the rows sent.
        fresh.push_back(e_vcard_attribute_copy(old[i].attr));
      }
    }
    if (kept) continue;
    const auto types = standard_types(label);
    std::string group;
    // An empty list of types is not the same as none: an empty label gives an attribute without
    // TYPE, while a custom text needs a group to carry its label.
    if (!types) {
      group = "item" + std::to_string(item++);
      labels.emplace_back(group, label);
    }
    EVCardAttribute* a = e_vcard_attribute_new(group.empty() ? nullptr : group.c_str(), property_of(kind));
    if (types) {
      for (const auto& t : *types) {
        e_vcard_attribute_add_param_with_value(a, e_vcard_attribute_param_new("TYPE"), t.c_str());
      }
    }
    if (kind == Kind::Address) {
      // The whole text goes into the street, the third of the seven parts. The card then reads
      // back through mailing_address as the same text, so the row counts as unchanged next time.
      for (const char* v : {"", "", value.c_str(), "", "", "", ""}) e_vcard_attribute_add_value(a, v);
    } else {
      e_vcard_attribute_add_value(a, value.c_str());
    }
    fresh.push_back(a);
  }
  std::vector<std::string> dropped_groups;
  for (std::size_t i = 0; i < old.size(); ++i) {
    // The group has to be read before the next statement removes the attribute that holds it.
    if (!used[i] && !group_key(old[i].attr).empty()) dropped_groups.push_back(group_key(old[i].attr));
    e_vcard_remove_attribute(card, old[i].attr);
  }
  // Appending hands each attribute over to the card, so nothing in the vector is freed here.
  for (EVCardAttribute* a : fresh) e_vcard_append_attribute(card, a);
  for (const auto& [group, text] : labels) {
    e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(group.c_str(), "X-ABLabel"), text.c_str());
  }
  // A removed entry's own label (and Apple's other notes of its group) go with it, unless
  // something else still belongs to that group.
  for (const auto& group : dropped_groups) {
    // Checked after the kept copies are back in the card, so they count as users of their group.
    // If a group's phone goes but its email stays, the label stays too; without the email the
    // label goes as well.
    bool in_use = false;
    std::vector<EVCardAttribute*> notes;
    for (EVCardAttribute* a : attributes(card)) {
      if (group_key(a) != group) continue;
      const char* name = e_vcard_attribute_get_name(a);
      // The prefix covers the label and the other X-AB properties; none of them alone keeps a
      // group alive.
      if (name && g_ascii_strncasecmp(name, "X-AB", 4) == 0) {
        notes.push_back(a);
      } else {
        in_use = true;
      }
    }
    if (!in_use) {
      for (EVCardAttribute* a : notes) e_vcard_remove_attribute(card, a);
    }
  }
}

}  // namespace

std::optional<std::vector<std::string>> standard_types(std::string_view label) {
  // An empty label is a standard one with no types, whereas nullopt tells replace_rows to store a
  // custom label.
  if (label.empty()) return std::vector<std::string>{};
  const std::string lower = utf8_lower(label);
  for (const auto& s : label_table()) {
    for (auto alias : s.aliases) {
      // Any alias leads to the same stored types, so "Home Page" and "홈페이지" both give HOMEPAGE.
      if (lower == alias) return s.types;
    }
  }
  return std::nullopt;
}

std::optional<Birthday> parse_birthday(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.rfind("--", 0) == 0) {
    // The text after the two dashes must be exactly month and day. Leading zeros are optional, so
    // "--3-15" and "--03-15" give the same date.
    const auto parts = split(text.substr(2), '-');
    if (parts.size() != 2) return std::nullopt;
    const auto m = integer(parts[0]), d = integer(parts[1]);
    if (!m || !d) return std::nullopt;
    return checked(0, *m, *d);
  }
  const auto parts = split(text, '-');
  if (parts.size() != 3) return std::nullopt;
  const auto y = integer(parts[0]), m = integer(parts[1]), d = integer(parts[2]);
  if (!y || !m || !d) return std::nullopt;
  return checked(*y, *m, *d);
}

std::string format_birthday(const Birthday& b) {
  char out[48];
  // Year 0 is written in the form without a year, which parse_birthday reads back as year 0, so a
  // date survives the round trip.
  if (b.year > 0) {
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", b.year, b.month, b.day);
  } else {
    std::snprintf(out, sizeof out, "--%02d-%02d", b.month, b.day);
  }
  return out;
}

json contact_dict(EVCard* card, std::string_view lang, bool with_thumb) {
  const Scan s = scan(card);
  const auto name = values_of(s.n);
  const auto org = values_of(s.org);
  // The first ORG part is the organization and the rest are units: "Company", "Sales", an empty
  // part and "Europe" give the department "Sales, Europe".
  std::vector<std::string> units(org.size() > 1 ? org.begin() + 1 : org.end(), org.end());
  units.erase(std::remove(units.begin(), units.end(), std::string()), units.end());
  json d = json::object();
  // The id and the full name are set as strings on every path, even when empty; the listing in
  // store.cpp takes both by string reference and would throw on another type.
  d["id"] = joined(values_of(s.uid), ";");
  d["givenName"] = part(name, 1);
  d["familyName"] = part(name, 0);
  d["middleName"] = part(name, 2);
  d["prefix"] = part(name, 3);
  d["suffix"] = part(name, 4);
  std::string full = joined(values_of(s.fn), ";");
  // A full name of blanks alone counts as missing and is put together from the name parts instead.
  if (full.find_first_not_of(" \t\r\n") == std::string::npos) {
    full = compose_name(lang, part(name, 3), part(name, 1), part(name, 2), part(name, 0), part(name, 4));
  }
  d["fullName"] = std::move(full);
  d["nickname"] = joined(values_of(s.nickname), ",");
  d["organization"] = part(org, 0);
  d["department"] = joined(units, ", ");
  d["jobTitle"] = joined(values_of(s.title), ";");
  for (Kind k : kKinds) {
    json rows = json::array();
    for (auto& r : rows_of(s, k)) rows.push_back(json{{"label", std::move(r.label)}, {"value", std::move(r.value)}});
    d[key_of(k)] = std::move(rows);
  }
  if (s.bday) {
    // A date that cannot be read leaves the key out, rather than giving an empty string.
    if (const auto b = stored_birthday(s.bday)) d["birthday"] = format_birthday(*b);
  }
  if (with_thumb) {
    if (const auto bytes = photo_bytes(card); bytes && !bytes->empty()) {
      gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
      d["thumbBase64"] = b64;
      g_free(b64);
    }
  }
  return d;
}

void apply_update(EVCard* card, const json& payload, std::string_view lang) {
  // Names: given, family and middle overwritten; prefix and suffix as they were.
  EVCardAttribute* n = first_named(card, "N");
  const auto old_name = values_of(n);
  const std::string given = text_of(payload, "givenName"), family = text_of(payload, "familyName"),
                    middle = text_of(payload, "middleName");
  const std::string prefix = part(old_name, 3), suffix = part(old_name, 4);
  // Compared with the old parts so that a full name written by another program survives an update
  // that touches only, say, a phone number.
  const bool renamed = part(old_name, 0) != family || part(old_name, 1) != given || part(old_name, 2) != middle;
  // The order is that of the vCard N property, family name first, and matches the indexes read in
  // contact_dict.
  const std::vector<std::string> new_name = {family, given, middle, prefix, suffix};
  if (n) {
    set_values(n, new_name);
  } else {
    n = e_vcard_attribute_new(nullptr, "N");
    for (const auto& v : new_name) e_vcard_attribute_add_value(n, v.c_str());
    e_vcard_append_attribute(card, n);
  }

  // Organization: the first part; the department (the other parts) as it was.
  const std::string organization = text_of(payload, "organization");
  if (EVCardAttribute* o = first_named(card, "ORG")) {
    auto parts = values_of(o);
    // An ORG without values gets one slot, so that the assignment below has something to write to.
    // With "Company" and "Sales" stored, a new organization replaces the first and leaves the
    // second.
    if (parts.empty()) parts.emplace_back();
    parts[0] = organization;
    set_values(o, parts);
  } else if (!organization.empty()) {
    e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, "ORG"), organization.c_str());
  }
  set_text(card, "TITLE", text_of(payload, "jobTitle"));

  // The full name follows a changed name (FN is what other programs show).
  if (renamed) {
    std::string full = compose_name(lang, prefix, given, middle, family, suffix);
    // A contact without any name part is shown under its organization, as a company entry would
    // be.
    if (full.empty()) full = organization;
    if (EVCardAttribute* fn = first_named(card, "FN")) {
      set_values(fn, {full});
    } else {
      e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, "FN"), full.c_str());
    }
  }

  for (Kind k : kKinds) {
    const auto it = payload.find(key_of(k));
    // A key that is absent or not an array leaves that kind of entry untouched, while an empty
    // array removes all of them.
    if (it != payload.end() && it->is_array()) replace_rows(card, k, *it);
  }

  // Removed in every case and added again only from a readable date, so an empty birthday clears
  // it. The old parameters go too, so an omitted-year mark cannot apply to the new date.
  e_vcard_remove_attributes(card, nullptr, "BDAY");
  if (const auto b = parse_birthday(text_of(payload, "birthday"))) {
    e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, "BDAY"), format_birthday(*b).c_str());
  }
}

}  // namespace orvane::contacts
