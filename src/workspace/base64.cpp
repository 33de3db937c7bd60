/*
 * Turns raw bytes into padded base64 text and back. Encoding sizes its result up front and fills
 * it three bytes at a time. Decoding runs the plain groups through a table built at compile time,
 * then treats the last group apart, since padding, a short length or leftover bits are accepted or
 * refused there. Bad input leaves through an exception, so a partly decoded result is not
 * returned.
 */
#include "workspace/base64.hpp"

#include <array>
#include <cstdint>

namespace orvane::workspace {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr unsigned char kPad = '=';

// Maps every byte value to its 6-bit value or to kInvalid, which cannot clash because real values
// end at 63. With 256 entries, an unsigned byte is an index in range without a test.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kTable = make_table();

[[noreturn]] void invalid_symbol(std::size_t offset, unsigned char byte) {
  throw std::invalid_argument("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::string out;
  // Each started group of three bytes takes four symbols: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // writes below go through a bare pointer and must fill exactly this room.
  out.resize((n + 2) / 3 * 4);
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t(s[i]) << 16) | (std::uint32_t(s[i + 1]) << 8) | s[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t(s[i]) << 16;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t(s[i]) << 16) | (std::uint32_t(s[i + 1]) << 8);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t rem = n % 4;
  // A lone trailing symbol that is not in the alphabet (a line break, typically) is named
  // before anything else.
  if (rem == 1 && s[n - 1] != kPad && kTable[s[n - 1]] == kInvalid) invalid_symbol(n - 1, s[n - 1]);
  // Every complete group but the last is plain symbols; the last group may hold padding.
  std::size_t body = n - rem;
  // A complete last group is held back for the padding-aware loop: 8 symbols leave a body of 4,
  // and 6 symbols already do.
  if (rem == 0 && body >= 4) body -= 4;

  std::string out;
  out.reserve(n / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t m = kTable[s[i + k]];
      if (m == kInvalid) invalid_symbol(i + k, s[i + k]);
      v = (v << 6) | m;
    }
    out += static_cast<char>(v >> 16);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
  }

  // The last group: up to four symbols, padding only after the second.
  std::uint8_t morsels[4] = {0, 0, 0, 0};
  std::size_t count = 0, padding = 0, first_pad = 0;
  unsigned char last_symbol = 0;
  for (std::size_t k = 0; body + k < n; ++k) {
    unsigned char b = s[body + k];
    if (b == kPad) {
      if (k < 2) invalid_symbol(body + k, b);
      if (padding == 0) first_pad = k;
      ++padding;
      continue;
    }
    // A symbol after padding is blamed on the first pad, so "QQ=A" reports offset 2.
    if (padding > 0) invalid_symbol(body + first_pad, kPad);
    std::uint8_t m = kTable[b];
    if (m == kInvalid) invalid_symbol(body + k, b);
    last_symbol = b;
    morsels[count++] = m;
  }
  // One symbol holds 6 bits, less than a byte: "QUJDR" fails here with length 5.
  if (n > 0 && count < 2) throw std::invalid_argument("Invalid input length: " + std::to_string(body + count));
  // "QQ" and "QQ=" stop here; "QQ==" passes with 2 + 2.
  if ((padding + count) % 4 != 0) throw std::invalid_argument("Invalid padding");

  const std::size_t tail_bytes = count * 6 / 8;
  std::uint32_t v = (std::uint32_t(morsels[0]) << 26) | (std::uint32_t(morsels[1]) << 20) |
                    (std::uint32_t(morsels[2]) << 14) | (std::uint32_t(morsels[3]) << 8);
  // The symbols sit left-aligned in v, and this masks the bits below the last whole byte. "QR=="
  // gives 0x41100000, whose low 24 bits are not zero, so it is refused; "QQ==" gives 0x41000000
  // and decodes to the byte 0x41.
  std::uint32_t unused = tail_bytes == 0 ? ~0u : ~0u >> (tail_bytes * 8);
  if (count > 0 && (v & unused) != 0) {
    throw std::invalid_argument("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                                std::to_string(body + count - 1) + ".");
  }
  for (std::size_t k = 0; k < tail_bytes; ++k) out += static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
  return out;
}

}  // namespace orvane::workspace
