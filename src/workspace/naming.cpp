/*
 * Decides whether a text holds one of a set of names by bringing both to one folded form and
 * searching for plain substrings. The names are folded once, when the test is built; each call
 * folds the text, and only when that finds nothing and the text has a percent sign does it fold a
 * decoded copy as well.
 */
#include "workspace/naming.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "workspace/paths.hpp"

namespace orvane::workspace {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A cut-off escape such as "%2" at the end of the text does not count.
bool escape_at(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && text[i] == '%' && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0;
}

}  // namespace

std::string fold_text(std::string_view text) {
  // Plain ASCII (most notes) is its own NFC form.
  if (utf8_ascii_run_end(text, 0) == text.size()) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_SUCCESS(status) && nfc) {
    icu::UnicodeString normal = nfc->normalize(s, status);
    if (U_SUCCESS(status)) s = std::move(normal);
  }
  s.toLower(icu::Locale::getRoot());
  // Lower casing picks the final form of sigma by its place in the word, so a name could differ
  // from the same letters inside a longer word; one form for both prevents that.
  s.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x03C2)), icu::UnicodeString(static_cast<UChar>(0x03C3)));
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string decode_percent_runs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!escape_at(text, i)) {
      out.push_back(text[i++]);
      continue;
    }
    // The run is gathered whole before it is judged, since one character may span several escapes:
    // %C3 and %A9 are valid only together. One bad byte leaves the entire run as written.
    std::string bytes;
    std::size_t end = i;
    for (; escape_at(text, end); end += 3)
      bytes.push_back(static_cast<char>(hex(text[end + 1]) * 16 + hex(text[end + 2])));
    if (utf8_valid(bytes))
      out.append(bytes);
    else
      out.append(text.substr(i, end - i));
    // Decoded bytes are not looked at again, so "%2541" gives "%41" and not "A".
    i = end;
  }
  return out;
}

NameTest::NameTest(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    std::string folded = fold_text(name);
    if (folded.empty()) every_ = true;
    if (std::find(names_.begin(), names_.end(), folded) == names_.end()) names_.push_back(std::move(folded));
  }
}

bool NameTest::operator()(std::string_view text) const {
  if (every_) return true;
  if (names_.empty()) return false;
  auto holds = [&](const std::string& folded) {
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::string& n) { return folded.find(n) != std::string::npos; });
  };
  if (holds(fold_text(text))) return true;
  if (text.find('%') == std::string_view::npos) return false;
  return holds(fold_text(decode_percent_runs(text)));
}

}  // namespace orvane::workspace
