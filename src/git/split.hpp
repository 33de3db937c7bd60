// Cutting git's output into records, lines and pieces. Views into the text cut; nothing copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::git {

// One running position in a text of fields separated by `separator`, so that a record kind can
// take the field after it as its own: "a\0b\0" gives "a", "b" and "".
class FieldCutter {
 public:
  FieldCutter(std::string_view text, char separator) : text_(text), separator_(separator) {}
  // The next field; none once the text is used up.
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const std::size_t end = text_.find(separator_, at_);
    if (end == std::string_view::npos) {
      done_ = true;
      return text_.substr(at_);
    }
    std::string_view field = text_.substr(at_, end - at_);
    at_ = end + 1;
    return field;
  }

 private:
  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  bool done_ = false;
};

// `text` cut at every `separator` into at most `limit` pieces, the last keeping the rest.
inline std::vector<std::string_view> splitn(std::string_view text, char separator, std::size_t limit) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < limit) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// `text` cut at every `separator`.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
  return splitn(text, separator, static_cast<std::size_t>(-1));
}

// The words of `text` between runs of ASCII white space.
inline std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> words;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The lines of `text`, cut at line feeds with a carriage return before one dropped; a final line
// feed ends the last line rather than starting an empty one.
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t at = text.find('\n');
    std::string_view line = text.substr(0, at);
    text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    if (at != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace orvane::git
