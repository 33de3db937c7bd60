/*
 * Turns text into an embedding with two parts, stores and reads it as JSON, and scores one
 * embedding against another. The first part is computed here: the text is lower-cased, cut into
 * tokens, expanded into weighted features, and each feature is hashed to a signed slot of a
 * unit-length vector. The second is a sentence vector from a provider, which may have none to
 * give; scoring then rests on the features alone. The fingerprint depends on the text only, so it
 * does not change when the tokens, weights or hash do, although vectors computed before and after
 * such a change no longer match.
 */
#include "ontology_embedding/embedding.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include "native_bridge.h"

namespace orvane::embedding {

namespace {

// The standard 64-bit FNV-1a offset basis and prime. Stored fingerprints and feature slots both
// depend on them.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// A shared word counts about three times as much as a shared character gram. Only the proportions
// matter, since the finished vector is scaled to unit length.
constexpr float kWordWeight = 2.0f;
constexpr float kGramWeight = 0.65f;
constexpr float kPairWeight = 1.0f;

// The next code point of UTF-8 text from byte `i` (advanced); negative for an ill-formed sequence.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c;
  // ICU takes 32-bit offsets, so the text has to be shorter than 2 GiB. U8_NEXT moves on by at
  // least one byte even over an ill-formed sequence, so loops built on this end.
  auto at = static_cast<std::int32_t>(i);
  U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
  i = static_cast<std::size_t>(at);
  return c;
}

// Wider than letters and digits: the alphabetic property also covers many vowel signs, and the
// number categories take in characters such as "²" and "½". An ill-formed sequence (negative)
// separates tokens.
bool is_alphanumeric(UChar32 c) {
  if (c < 0) return false;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The full Unicode lower-case mapping with the final-sigma rule, as the root locale has it.
std::string to_lower(std::string_view text) {
  thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
    UErrorCode error = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapClose>(ucasemap_open("", 0, &error));
  }();
  // Without a case map the text goes on in its own case: matching becomes case-sensitive, but
  // nothing fails.
  if (!map || text.empty()) return std::string(text);
  // Lower-casing can lengthen the text: "İ" has 2 bytes, its lower-case form 3. If the 16 spare
  // bytes do not suffice, ICU reports the length it needs and the second attempt uses that.
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode error = U_ZERO_ERROR;
    auto n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                  static_cast<std::int32_t>(text.size()), &error);
    if (U_SUCCESS(error)) {
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    if (error != U_BUFFER_OVERFLOW_ERROR) break;
    out.assign(static_cast<std::size_t>(n), '\0');
  }
  return std::string(text);
}

// A token of the lower-cased text and the byte offsets in that text of its code points and of
// its end.
struct Token {
  // A view into the text given to `tokenize`, which must outlive the token.
  std::string_view text;
  std::vector<std::size_t> starts;
  // `starts` holds one offset more than there are code points: "né" at offset 0 has {0, 1, 3} and
  // length 2.
  std::size_t length() const { return starts.size() - 1; }
};

// Splits at whatever is not alphanumeric: "ab, c" gives "ab" with starts {0, 1, 2} and "c" with
// {4, 5}. A text without alphanumerics gives no tokens.
std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::optional<Token> current;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    UChar32 c = next_code_point(text, i);
    if (is_alphanumeric(c)) {
      if (!current) current.emplace();
      current->starts.push_back(start);
      continue;
    }
    // The first separator's offset is the end of the token before it; further separators find no
    // open token and do nothing.
    if (current) {
      current->starts.push_back(start);
      tokens.push_back(std::move(*current));
      current.reset();
    }
  }
  // The text ended inside a token, so no separator has closed it.
  if (current) {
    current->starts.push_back(text.size());
    tokens.push_back(std::move(*current));
  }
  for (auto& token : tokens) token.text = text.substr(token.starts.front(), token.starts.back() - token.starts.front());
  return tokens;
}

// Calls `add(feature, weight)` for every feature of the text in order; `feature` is a reused
// buffer.
template <class Add>
void for_each_feature(std::string_view text, Add&& add) {
  // The tokens are views into `lower`, which therefore has to stay alive and unchanged until the
  // last feature is out.
  const std::string lower = to_lower(text);
  const auto tokens = tokenize(lower);
  std::string feature;
  for (const auto& token : tokens) {
    // The prefixes keep the kinds apart: the word "ab" and its only two-character gram become
    // "w:ab" and "c2:ab", two different features.
    feature.assign("w:").append(token.text);
    add(feature, kWordWeight);
    // Grams of 2 to 4 code points within one token: "pie" gives "c2:pi", "c2:ie" and "c3:pie",
    // then stops for want of a fourth.
    for (std::size_t n = 2; n <= 4; ++n) {
      if (token.length() < n) break;
      const char prefix[] = {'c', static_cast<char>('0' + n), ':'};
      for (std::size_t k = 0; k + n <= token.length(); ++k) {
        // Cutting at the recorded offsets keeps multi-byte characters whole.
        feature.assign(prefix, 3).append(lower, token.starts[k], token.starts[k + n] - token.starts[k]);
        add(feature, kGramWeight);
      }
    }
  }
  // Pairs of neighbouring tokens, whatever separates them: "Apple\nfruit" gives "b:apple:fruit"
  // across two columns. Written as k + 1 < size because size - 1 would wrap around when there are
  // no tokens.
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    feature.assign("b:").append(tokens[k].text).append(":").append(tokens[k + 1].text);
    add(feature, kPairWeight);
  }
}

void append_floats(std::string& out, const std::vector<float>& values) {
  out.push_back('[');
  char buffer[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    // JSON has no NaN or infinity, so these are written as 0.
    float v = std::isfinite(values[i]) ? values[i] : 0.0f;
    // std::to_chars gives the shortest text that reads back as the same float, and ignores the
    // locale, which could otherwise put a comma in the number.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out.append(buffer, end);
  }
  out.push_back(']');
}

std::string json_string(const std::string& text) {
  // The `replace` handler turns ill-formed UTF-8 into U+FFFD, where the default one would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// UTF-8 text with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    if (next_code_point(text, i) < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

// A reader of the stored embedding's JSON text: strict JSON, numbers through std::from_chars.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Reads one object holding all five known keys in any order, with nothing but white space after
  // it. When it returns false, `out` may already be partly overwritten.
  bool stored(StoredEmbedding& out) {
    bool version = false, fingerprint = false, language = false, feature = false, native = false;
    if (!take('{')) return false;
    if (!take('}')) {
      do {
        std::string key;
        if (!string(key) || !take(':')) return false;
        // A key may come once.
        auto once = [](bool& seen, bool read) { return !std::exchange(seen, true) && read; };
        bool ok;
        // The value is read before `once` looks at the flag, so a repeated key has already
        // replaced the field by the time it is refused.
        if (key == "version") {
          ok = once(version, unsigned32(out.version));
        } else if (key == "fingerprint") {
          ok = once(fingerprint, string(out.fingerprint));
        } else if (key == "language") {
          ok = once(language, string(out.language));
        } else if (key == "feature") {
          ok = once(feature, floats(out.feature));
        } else if (key == "native") {
          ok = once(native, floats(out.native));
        } else {
          ok = skip_value(0);
        }
        // After a comma the loop demands another key, so a trailing comma is refused.
        if (!ok) return false;
      } while (take(','));
      if (!take('}')) return false;
    }
    space();
    return p_ == end_ && version && fingerprint && language && feature && native;
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool take(char c) {
    space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool peek(char c) {
    space();
    return p_ != end_ && *p_ == c;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(*p_++);
      if (d < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }
  // The macro does not check its input: `c` must be a code point and no surrogate, which the
  // caller settles first. Four bytes hold the longest UTF-8 sequence.
  static void append_utf8(std::string& out, std::uint32_t c) {
    char buffer[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, c);
    out.append(buffer, static_cast<std::size_t>(n));
  }

  // Copies stretches of plain bytes in one go and stops only at a quote, a backslash or a control
  // character. Text that ends before the closing quote fails.
  bool string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    while (p_ != end_) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      out.append(run, p_);
      if (p_ == end_) return false;
      char c = *p_++;
      if (c == '"') return true;
      if (c != '\\' || p_ == end_) return false;  // a control character, or a cut escape
      char e = *p_++;
      switch (e) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t u;
          if (!hex4(u)) return false;
          if (u >= 0xD800 && u <= 0xDBFF) {
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
          }
          append_utf8(out, u);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // A number token by JSON's grammar; `integral` tells whether it had no fraction or exponent.
  bool number(std::string_view& token, bool& integral) {
    space();
    const char* start = p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != from;
    };
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    // JSON allows no leading zeros: of "01" only the "0" is taken, and the caller then fails on
    // the "1".
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    integral = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      integral = false;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integral = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    token = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  // Refuses a sign, a fraction, an exponent (even 1.0 or 1e0) and whatever exceeds 32 bits.
  bool unsigned32(std::uint32_t& out) {
    std::string_view token;
    bool integral;
    if (!number(token, integral) || !integral || token.front() == '-') return false;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return ec == std::errc() && end == token.data() + token.size();
  }

  bool floats(std::vector<float>& out) {
    out.clear();
    if (!take('[')) return false;
    if (take(']')) return true;
    out.reserve(kFeatureSlots);
    while (true) {
      // Looks only at a bare 0 directly before a comma or bracket; "0.5", or a zero with spaces
      // around it, takes the general path below.
      if (end_ - p_ >= 2 && p_[0] == '0' && (p_[1] == ',' || p_[1] == ']')) {
        // Most slots of a feature vector are zero: those need no conversion.
        out.push_back(0.0f);
        ++p_;
      } else {
        std::string_view token;
        bool integral;
        if (!number(token, integral)) return false;
        float value;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // A number too large for a float, such as 1e99, fails the whole text.
        if (ec != std::errc() || end != token.data() + token.size()) return false;
        out.push_back(value);
      }
      // Tries the comma without skipping white space first, as `serialize` writes none. A value
      // must follow it, so "[1,]" is refused.
      if (p_ != end_ && *p_ == ',') {
        ++p_;
      } else if (!take(',')) {
        return take(']');
      }
    }
  }

  bool literal(std::string_view word) {
    space();
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Skips any JSON value (of a key this reader does not use).
  bool skip_value(int depth) {
    // Bounds the recursion, so that deeply nested text is refused before it can exhaust the stack.
    if (depth > 64) return false;
    space();
    if (p_ == end_) return false;
    std::string ignored;
    std::string_view token;
    bool integral;
    switch (*p_) {
      case '"': return string(ignored);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      case '[':
        ++p_;
        if (take(']')) return true;
        do {
          if (!skip_value(depth + 1)) return false;
        } while (take(','));
        return take(']');
      case '{':
        ++p_;
        if (take('}')) return true;
        do {
          if (!string(ignored) || !take(':') || !skip_value(depth + 1)) return false;
        } while (take(','));
        return take('}');
      default: return number(token, integral);
    }
  }

  // The unread rest of the caller's text, which is not copied and must outlive the reader.
  const char* p_;
  const char* end_;
};

}  // namespace

// Joins the non-blank columns with newlines, untrimmed. Blank ones leave no trace: {"Apple",
// "fruit", ""...} and {"Apple", "", "fruit"...} give the same text and so the same fingerprint.
std::string entity_text(const std::array<std::string, 6>& columns) {
  std::string out;
  bool first = true;
  for (const auto& column : columns) {
    if (is_blank(column)) continue;
    if (!first) out.push_back('\n');
    out.append(column);
    first = false;
  }
  return out;
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = kFnvOffset;
  // Reading the bytes as unsigned keeps the hash the same on platforms where `char` is signed and
  // where it is not. The product wraps modulo 2^64, as FNV intends.
  for (unsigned char b : bytes) {
    h ^= b;
    h *= kFnvPrime;
  }
  return h;
}

std::string fingerprint(std::string_view text) {
  // "v1:", 16 zero-padded hex digits and the terminator take 20 bytes.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "v1:%016llx", static_cast<unsigned long long>(fnv1a64(text)));
  return buffer;
}

// Empty text is blank; an ill-formed sequence counts as content.
bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    UChar32 c = next_code_point(text, i);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::string_view first_code_points(std::string_view text, std::size_t max) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, and the cut falls on the byte that starts the
    // next code point, so no character is split. With "aéb" and max 2 the third start is at byte
    // 3, which returns "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == max) return text.substr(0, i);
    ++count;
  }
  return text;
}

// Lists what `feature_vector` adds up, in the same order and with repeated features kept as
// separate entries.
std::vector<std::pair<std::string, float>> features(std::string_view text) {
  std::vector<std::pair<std::string, float>> out;
  for_each_feature(text, [&](const std::string& feature, float weight) { out.emplace_back(feature, weight); });
  return out;
}

std::pair<std::size_t, bool> feature_slot(std::string_view feature) {
  auto h = fnv1a64(feature);
  // The hash's top bit gives the sign, so different features that fall into one slot may cancel
  // out instead of always adding up.
  return {static_cast<std::size_t>(h % kFeatureSlots), (h >> 63) != 0};
}

// Scaling to unit length lets short and long texts compare. "ab" has "w:ab" at 2 and "c2:ab" at
// 0.65; the length is 2.103, so in separate slots they end as ±0.951 and ±0.309.
std::vector<float> feature_vector(std::string_view text) {
  std::vector<float> slots(kFeatureSlots, 0.0f);
  for_each_feature(text, [&](const std::string& feature, float weight) {
    auto [slot, negative] = feature_slot(feature);
    if (negative) {
      slots[slot] -= weight;
    } else {
      slots[slot] += weight;
    }
  });
  double sum = 0;
  for (float v : slots) sum += static_cast<double>(v) * static_cast<double>(v);
  auto norm = static_cast<float>(std::sqrt(sum));
  // A text without features leaves all slots zero; dividing would make them NaN.
  if (norm > 0) {
    for (float& v : slots) v /= norm;
  }
  return slots;
}

// Parses without exceptions: malformed JSON, a missing key or a single non-number in the vector
// gives no embedding at all, not a partial one.
std::optional<SentenceVector> read_native_embedding(std::string_view json_text) {
  auto value = nlohmann::json::parse(json_text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  auto language = value.find("language");
  auto vector = value.find("vector");
  if (language == value.end() || !language->is_string() || vector == value.end() || !vector->is_array()) {
    return std::nullopt;
  }
  SentenceVector out{language->get<std::string>(), {}};
  out.vector.reserve(vector->size());
  for (const auto& n : *vector) {
    if (!n.is_number()) return std::nullopt;
    out.vector.push_back(static_cast<float>(n.get<double>()));
  }
  return out;
}

std::optional<SentenceVector> NativeSentenceEmbedder::sentence_embedding(const std::string& text) {
  char* answer = orvane_nl_sentence_embedding_json(text.c_str());
  if (!answer) return std::nullopt;
  // The JSON parser refuses ill-formed UTF-8, so one bad byte would otherwise cost the whole
  // answer. The copy also lets the bridge's string be freed before parsing.
  std::string copy = utf8_lossy(answer);
  orvane_free_cstr(answer);
  return read_native_embedding(copy);
}

SentenceEmbedder& native_sentence_embedder() {
  static NativeSentenceEmbedder bridge;
  return bridge;
}

// The fingerprint and feature vector are always set; language and sentence vector are set together
// or not at all. The provider gets the text in its original case.
StoredEmbedding embed(const std::string& text, SentenceEmbedder& provider) {
  StoredEmbedding out;
  out.fingerprint = fingerprint(text);
  out.feature = feature_vector(text);
  // The native bridge takes a C string, which would end at the first NUL and yield a vector for
  // only part of the text.
  if (text.find('\0') == std::string::npos) {
    if (auto sentence = provider.sentence_embedding(text)) {
      bool finite = true;
      for (float v : sentence->vector) finite = finite && std::isfinite(v);
      // A vector that JSON cannot hold counts as none.
      if (finite) {
        out.language = std::move(sentence->language);
        out.native = std::move(sentence->vector);
      }
    }
  }
  return out;
}

// Writes the five keys that `Reader::stored` requires; a key renamed or dropped on one side makes
// the stored texts unreadable.
std::string serialize(const StoredEmbedding& embedding) {
  std::string out;
  out.reserve(64 + 12 * (embedding.feature.size() + embedding.native.size()));
  out.append("{\"version\":").append(std::to_string(embedding.version));
  out.append(",\"fingerprint\":").append(json_string(embedding.fingerprint));
  out.append(",\"language\":").append(json_string(embedding.language));
  out.append(",\"feature\":");
  append_floats(out, embedding.feature);
  out.append(",\"native\":");
  append_floats(out, embedding.native);
  out.push_back('}');
  return out;
}

// Lets a caller parse many texts into one `out` and reuse its vectors' memory. After a false
// return its content is not to be used.
bool parse_stored_into(std::string_view text, StoredEmbedding& out) { return Reader(text).stored(out); }

std::optional<StoredEmbedding> parse_stored(std::string_view text) {
  StoredEmbedding out;
  if (!parse_stored_into(text, out)) return std::nullopt;
  return out;
}

// Answers 0 where no angle exists: empty vectors, different lengths or a zero vector. {1, 0}
// against {1, 1} gives 1 / √2, about 0.707.
float cosine(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  double dot = 0, na = 0, nb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double x = a[i], y = b[i];
    dot += x * y;
    na += x * x;
    nb += y * y;
  }
  if (na == 0 || nb == 0) return 0;
  return static_cast<float>(dot / (std::sqrt(na) * std::sqrt(nb)));
}

// Sentence vectors count only when both sides have one of the same length and language; otherwise
// the feature score stands alone and `local_only` stays true. A feature score of 0.4 and a
// sentence cosine of 0.8 blend to 0.1 + 0.6 = 0.7. Negative cosines count as 0.
Similarity score(const StoredEmbedding& query, const StoredEmbedding& entity) {
  float lex = std::max(cosine(query.feature, entity.feature), 0.0f);
  Similarity out{lex, true};
  if (!query.native.empty() && entity.native.size() == query.native.size() && !query.language.empty() &&
      entity.language == query.language) {
    float s = 0.25f * lex + 0.75f * std::max(cosine(query.native, entity.native), 0.0f);
    out = {s < 0 ? 0.0f : s, false};
  }
  // Rounding can push identical texts slightly above 1.
  if (out.score > 1.0f) out.score = 1.0f;
  return out;
}

// Goes through the float's shortest decimal text, so 0.7f becomes 0.7 in the answer where a plain
// widening would show 0.699999988079071.
double shortest_double(float value) {
  if (!std::isfinite(value)) return 0;
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  double out = value;
  std::from_chars(buffer, end, out);
  return out;
}

}  // namespace orvane::embedding
