/*
 * Writes JSON strings and numbers straight into a caller's buffer, looking each byte up in a table
 * and copying unescaped stretches whole.
 */
#include "workspace/json_text.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "workspace/paths.hpp"

namespace orvane::workspace::json_text {

namespace {

// For each byte: 0 when it stands as it is, else the letter of its short escape, or 'u'.
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  // Set after the loop, so the short letters replace its 'u' for these control characters.
  t['\b'] = 'b';
  t['\f'] = 'f';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

}  // namespace

void append_string(std::string& out, std::string_view s, bool known_valid) {
  if (!known_valid && !utf8_valid(s)) {
    // Rare: the library's own replacement of ill-formed sequences.
    out.append(nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return;
  }
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  // run marks the first byte not yet written: for a"b the a is copied, then the escaped quote, and
  // run moves on to b.
  for (; p < end; ++p) {
    char e = kEscape[static_cast<unsigned char>(*p)];
    if (!e) continue;
    out.append(run, p);
    if (e == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto c = static_cast<unsigned char>(*p);
      const char code[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.append(code, 6);
    } else {
      const char code[2] = {'\\', e};
      out.append(code, 2);
    }
    run = p + 1;
  }
  out.append(run, end);
  out.push_back('"');
}

void append_number(std::string& out, std::uint64_t n) {
  // The largest 64-bit number has 20 digits, so the buffer suffices and ec needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

}  // namespace orvane::workspace::json_text
