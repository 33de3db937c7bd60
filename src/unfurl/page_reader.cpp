#include "unfurl/page_reader.hpp"

#include <curl/curl.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvane::unfurl {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

const std::string* find_attribute(const Attributes& attributes, std::string_view name) {
  for (const auto& [n, v] : attributes)
    if (n == name) return &v;
  return nullptr;
}

// Runs of white space made one blank, and none at either end.
std::string collapse(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (is_space(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string clean(std::string_view text) { return collapse(decode_entities(text)); }

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The code point of a numeric reference's digits ("#39", "#x27"); none when it names no
// character that text may hold.
std::optional<char32_t> numeric_reference(std::string_view body) {
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t code = 0;
  for (char c : digits) {
    int d = is_digit(c) ? c - '0' : hex && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
  return code;
}

// Walks the tags of a page in order. For each start tag the visitor gets its lower-case name and
// attributes (names lower-cased, values as written) and, for <title>, the raw text up to its end.
class TagScanner {
 public:
  using Visitor = std::function<bool(const std::string& name, const Attributes& attributes, std::string_view text)>;

  explicit TagScanner(std::string_view html) : html_(html), lower_(lowered(html)) {}

  // Calls `visit` for each start tag until it answers false or the page ends.
  void scan(const Visitor& visit) {
    const std::size_t n = html_.size();
    std::size_t i = 0;
    while ((i = html_.find('<', i)) != std::string_view::npos) {
      if (html_.compare(i, 4, "<!--") == 0) {
        std::size_t end = html_.find("-->", i + 4);
        if (end == std::string_view::npos) return;
        i = end + 3;
        continue;
      }
      if (i + 1 >= n) return;
      const char next = html_[i + 1];
      if (next == '!' || next == '?' || next == '/') {  // doctype, processing instruction, end tag
        std::size_t end = html_.find('>', i + 1);
        if (end == std::string_view::npos) return;
        i = end + 1;
        continue;
      }
      if (!is_alpha(next)) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < n && !is_space(html_[j]) && html_[j] != '>' && html_[j] != '/') ++j;
      const std::string name = lower_.substr(i + 1, j - i - 1);
      Attributes attributes;
      j = read_attributes(j, attributes);
      std::string_view text;
      if (name == "script" || name == "style" || name == "title" || name == "textarea" || name == "template") {
        // Raw text up to the element's end tag: nothing in it is a tag.
        std::size_t end = lower_.find("</" + name, j);
        if (end == std::string::npos) end = n;
        text = html_.substr(j, end - j);
        j = end;
      }
      if (!visit(name, attributes, name == "title" ? text : std::string_view{})) return;
      i = j;
    }
  }

 private:
  // Reads the attributes from `j` to the tag's '>'; answers the position after it.
  std::size_t read_attributes(std::size_t j, Attributes& attributes) const {
    const std::size_t n = html_.size();
    while (j < n) {
      while (j < n && (is_space(html_[j]) || html_[j] == '/')) ++j;
      if (j >= n) return n;
      if (html_[j] == '>') return j + 1;
      std::size_t start = j;
      while (j < n && !is_space(html_[j]) && html_[j] != '=' && html_[j] != '>' && html_[j] != '/') ++j;
      std::string name = lower_.substr(start, j - start);
      while (j < n && is_space(html_[j])) ++j;
      std::string value;
      if (j < n && html_[j] == '=') {
        ++j;
        while (j < n && is_space(html_[j])) ++j;
        if (j < n && (html_[j] == '"' || html_[j] == '\'')) {
          const char quote = html_[j];
          std::size_t close = html_.find(quote, j + 1);
          if (close == std::string_view::npos) close = n;
          value = html_.substr(j + 1, close - j - 1);
          j = close + 1;
        } else {
          start = j;
          while (j < n && !is_space(html_[j]) && html_[j] != '>') ++j;
          value = html_.substr(start, j - start);
        }
      }
      if (!name.empty()) attributes.emplace_back(std::move(name), std::move(value));
    }
    return n;
  }

  std::string_view html_;
  std::string lower_;  // the page in ASCII lower case, to find end tags in any case
};

struct UrlHandle {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::string charset_parameter(std::string_view value) {
  const std::string text = lowered(value);
  std::size_t at = text.find("charset");
  if (at == std::string::npos) return {};
  at = text.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || text[at] != '=') return {};
  at = text.find_first_not_of(" \t\"'", at + 1);
  if (at == std::string::npos) return {};
  std::size_t end = text.find_first_of(" \t\"';,", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

std::string decode_entities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 7> kNamed = {
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"#39", '\''}, {"nbsp", ' '}}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      std::size_t semi = text.find(';', i + 1);
      if (semi != std::string_view::npos && semi - i <= 10) {
        std::string_view body = text.substr(i + 1, semi - i - 1);
        bool done = false;
        for (const auto& [name, c] : kNamed)
          if (body == name) {
            out += c;
            done = true;
            break;
          }
        if (!done && body.starts_with('#'))
          if (auto code = numeric_reference(body)) {
            append_utf8(out, *code);
            done = true;
          }
        if (done) {
          i = semi;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::string> resolve_http_url(std::string_view base, std::string_view reference) {
  if (reference.empty() || reference.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlHandle> h(curl_url());
  if (!h) return std::nullopt;
  const std::string base_text(base), reference_text(reference);
  if (curl_url_set(h.get(), CURLUPART_URL, base_text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(h.get(), CURLUPART_URL, reference_text.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) return std::nullopt;
  char* scheme = nullptr;
  char* url = nullptr;
  std::optional<std::string> result;
  if (curl_url_get(h.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      (std::string_view(scheme) == "http" || std::string_view(scheme) == "https") &&
      curl_url_get(h.get(), CURLUPART_URL, &url, 0) == CURLUE_OK) {
    // A blank kept in the address is sent encoded.
    result.emplace();
    for (const char* p = url; *p; ++p) {
      if (*p == ' ')
        *result += "%20";
      else
        *result += *p;
    }
  }
  curl_free(scheme);
  curl_free(url);
  return result;
}

PageMeta read_page(std::string_view html, std::string_view page_url) {
  std::map<std::string, std::string, std::less<>> meta;  // first non-blank value of each key
  std::string title_element;
  bool title_seen = false;
  std::vector<std::string> icons;

  TagScanner(html).scan([&](const std::string& name, const Attributes& attributes, std::string_view text) {
    if (name == "meta") {
      const std::string* key = find_attribute(attributes, "property");
      if (!key || key->empty()) key = find_attribute(attributes, "name");
      const std::string* content = find_attribute(attributes, "content");
      if (key && content) {
        std::string k = collapse(lowered(*key));
        std::string v = clean(*content);
        if (!k.empty() && !v.empty() && !meta.contains(k)) meta.emplace(std::move(k), std::move(v));
      }
    } else if (name == "link") {
      const std::string* rel = find_attribute(attributes, "rel");
      const std::string* href = find_attribute(attributes, "href");
      if (rel && href && lowered(*rel).find("icon") != std::string::npos) icons.push_back(clean(*href));
    } else if (name == "title" && !title_seen) {
      title_seen = true;
      title_element = clean(text);
    }
    return true;
  });

  auto first = [&](std::initializer_list<std::string_view> keys) -> std::string {
    for (auto key : keys)
      if (auto it = meta.find(key); it != meta.end()) return it->second;
    return {};
  };
  auto first_url = [&](std::initializer_list<std::string_view> keys) -> std::string {
    for (auto key : keys)
      if (auto it = meta.find(key); it != meta.end())
        if (auto url = resolve_http_url(page_url, it->second)) return *url;
    return {};
  };

  PageMeta page;
  page.title = first({"og:title", "twitter:title"});
  if (page.title.empty()) page.title = title_element;
  page.description = first({"og:description", "twitter:description", "description"});
  page.image = first_url({"og:image:secure_url", "og:image:url", "og:image", "twitter:image", "twitter:image:src"});
  page.site_name = first({"og:site_name"});
  for (const auto& icon : icons)
    if (auto url = resolve_http_url(page_url, icon)) {
      page.favicon = *url;
      break;
    }
  return page;
}

std::string page_charset(std::string_view content_type, std::string_view html) {
  if (std::string named = charset_parameter(content_type); !named.empty()) return named;
  std::string found;
  TagScanner(html.substr(0, 4096)).scan([&](const std::string& name, const Attributes& attributes, std::string_view) {
    if (name != "meta") return true;
    if (const std::string* charset = find_attribute(attributes, "charset")) {
      found = collapse(lowered(*charset));
    } else if (const std::string* equiv = find_attribute(attributes, "http-equiv");
               equiv && lowered(collapse(*equiv)) == "content-type") {
      if (const std::string* content = find_attribute(attributes, "content")) found = charset_parameter(*content);
    }
    return found.empty();
  });
  return found;
}

}  // namespace orvane::unfurl
