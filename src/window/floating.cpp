/*
 * Turns untrusted text into window descriptions and refuses what does not fit by throwing
 * std::invalid_argument. A picture-in-picture target is parsed, checked, then dumped again from
 * the parsed value, so the script holds the parser's output and not the caller's bytes. Web
 * addresses take two independent paths: one checks and rewrites the URL, the other hashes the raw
 * spelling into a label. The functions share no mutable state.
 */
#include "window/floating.hpp"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace orvane::window {

namespace {

// `b` must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined; the rounds use
// 13, 16, 17, 21 and 32.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                v3 = 0x7465646279746573ULL;  // keys 0
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();  // one compression round
    v0 ^= m;
  }
};

}  // namespace

std::string script_safe_json(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // The loop's own increment passes the third byte of the UTF-8 sequence.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

PipWindowSpec pip_window_spec(std::string_view target) {
  // With exceptions off, a syntax error yields a discarded value, which fails the object test
  // below like a number or an array.
  nlohmann::json parsed = nlohmann::json::parse(target, nullptr, false);
  if (!parsed.is_object()) throw std::invalid_argument(std::string(kInvalidPipTarget));
  const auto root = parsed.find("root");
  const auto rel = parsed.find("rel");
  if (root == parsed.end() || !root->is_string() || rel == parsed.end() || !rel->is_string())
    throw std::invalid_argument(std::string(kInvalidPipTarget));
  const auto& rel_text = rel->get_ref<const std::string&>();
  PipWindowSpec spec;
  spec.sticky = rel_text.size() >= 9 && rel_text.starts_with("sticky://");
  spec.label = spec.sticky ? kStickyNoteLabel : kPipLabel;
  spec.title = spec.sticky ? "ORVANE — Sticky Note" : "ORVANE — PIP";
  spec.size = spec.sticky ? Size{420, 480} : Size{480, 360};
  spec.min_size = spec.sticky ? Size{280, 240} : Size{260, 180};
  spec.script = "window.__ORVANE_PIP__ = " + script_safe_json(parsed.dump()) + ";";
  if (spec.sticky) spec.script += kStickyScript;
  return spec;
}

std::uint64_t siphash13(std::string_view bytes) {
  SipState s;
  const std::size_t n = bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= std::uint64_t(p[i + k]) << (8 * k);
    s.compress(m);
  }
  // The final block carries the length modulo 256 in its top byte and the 0 to 7 leftover bytes
  // below it: "a" followed by 0xFF gives 0x020000000000FF61.
  std::uint64_t last = std::uint64_t(n & 0xff) << 56;
  for (std::size_t k = 0; i + k < n; ++k) last |= std::uint64_t(p[i + k]) << (8 * k);
  s.compress(last);
  s.v2 ^= 0xff;
  for (int r = 0; r < 3; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string web_window_label(std::string_view url) {
  std::string bytes(url);
  bytes += '\xFF';
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(siphash13(bytes)));
  return std::string("web-") + hex;
}

std::string checked_web_url(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) {
    std::string message = error ? error->message : "invalid URL";
    g_clear_error(&error);
    throw std::invalid_argument(message);
  }
  const std::string scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  // `host` points into `uri`, so it is examined before the unref.
  const bool empty_host = !host || !*host;
  gchar* text = g_uri_to_string(uri);
  std::string out = text;
  g_free(text);
  g_uri_unref(uri);
  if (scheme != "http" && scheme != "https")
    throw std::invalid_argument("refusing to open non-http(s) scheme: " + scheme);
  if (empty_host) throw std::invalid_argument("empty host");
  return out;
}

StickySizes sticky_note_sizes(bool collapsed, double expanded_width, double expanded_height) {
  if (collapsed) return {{168, 44}, {168, 44}};
  auto floor_at = [](double v, int least) {
    // NaN compares false with everything, so it needs its own test. The cap of 1000000 applies
    // before rounding because lround cannot represent a value such as 1e300.
    if (std::isnan(v) || v < least) return least;
    return v > 1e6 ? 1000000 : static_cast<int>(std::lround(v));
  };
  return {{280, 240}, {floor_at(expanded_width, 280), floor_at(expanded_height, 240)}};
}

}  // namespace orvane::window
