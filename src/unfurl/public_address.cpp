#include "unfurl/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane::unfurl {

namespace {

struct Range4 {
  std::uint32_t base;
  int bits;
};

constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// The IPv4 ranges that are not public, beside loopback.
constexpr Range4 kNotPublic4[] = {
    {v4(0, 0, 0, 0), 8},        // "this network", 0.0.0.0 included (which reaches this computer)
    {v4(10, 0, 0, 0), 8},       // private
    {v4(100, 64, 0, 0), 10},    // shared address space (carrier-grade NAT)
    {v4(169, 254, 0, 0), 16},   // link-local
    {v4(172, 16, 0, 0), 12},    // private
    {v4(192, 0, 0, 0), 24},     // protocol assignments
    {v4(192, 0, 2, 0), 24},     // documentation
    {v4(192, 88, 99, 0), 24},   // 6to4 relay anycast (deprecated)
    {v4(192, 168, 0, 0), 16},   // private
    {v4(198, 18, 0, 0), 15},    // benchmarking
    {v4(198, 51, 100, 0), 24},  // documentation
    {v4(203, 0, 113, 0), 24},   // documentation
    {v4(224, 0, 0, 0), 4},      // multicast
    {v4(240, 0, 0, 0), 4},      // reserved, and the broadcast address
};

bool in(std::uint32_t address, std::uint32_t base, int bits) {
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (address & mask) == (base & mask);
}

AddressKind kind4(std::uint32_t address) {
  if (in(address, v4(127, 0, 0, 0), 8)) return AddressKind::Loopback;
  for (const auto& r : kNotPublic4)
    if (in(address, r.base, r.bits)) return AddressKind::NotPublic;
  return AddressKind::Public;
}

std::uint32_t v4_at(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool starts(const std::uint8_t* bytes, std::initializer_list<std::uint8_t> prefix) {
  return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

AddressKind kind6(const std::uint8_t* b) {
  static constexpr std::uint8_t kZero[16] = {};
  if (std::memcmp(b, kZero, 15) == 0) return b[15] == 1 ? AddressKind::Loopback : AddressKind::NotPublic;  // ::1, ::
  // ::ffff:a.b.c.d (IPv4-mapped) and ::ffff:0:a.b.c.d (IPv4-translated) reach the IPv4 address.
  if (std::memcmp(b, kZero, 10) == 0 && b[10] == 0xff && b[11] == 0xff) return kind4(v4_at(b + 12));
  if (std::memcmp(b, kZero, 8) == 0 && b[8] == 0xff && b[9] == 0xff && b[10] == 0 && b[11] == 0)
    return kind4(v4_at(b + 12));
  // 64:ff9b::/96, the NAT64 prefix: the address behind it decides.
  if (starts(b, {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0})) return kind4(v4_at(b + 12));
  // 2002::/16, 6to4: the IPv4 address in bits 16-47 decides.
  if (starts(b, {0x20, 0x02})) return kind4(v4_at(b + 2));
  // 2001::/32 (Teredo, whose server and client hide in it) and 2001:db8::/32 (documentation).
  if (starts(b, {0x20, 0x01, 0x00, 0x00}) || starts(b, {0x20, 0x01, 0x0d, 0xb8})) return AddressKind::NotPublic;
  // Only 2000::/3 is global unicast; the rest (::/8 with the IPv4-compatible forms, 100::/64,
  // fc00::/7, fe80::/10, fec0::/10, ff00::/8 ...) is not public.
  return (b[0] & 0xe0) == 0x20 ? AddressKind::Public : AddressKind::NotPublic;
}

}  // namespace

AddressKind address_kind(const sockaddr* address) {
  if (!address) return AddressKind::NotPublic;
  if (address->sa_family == AF_INET) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
    return kind4(ntohl(in4->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return kind6(in6->sin6_addr.s6_addr);
  }
  return AddressKind::NotPublic;
}

std::optional<AddressKind> address_kind(std::string_view numeric) {
  if (numeric.size() >= 2 && numeric.front() == '[' && numeric.back() == ']')
    numeric = numeric.substr(1, numeric.size() - 2);
  const std::string text(numeric);
  in_addr a4{};
  if (::inet_pton(AF_INET, text.c_str(), &a4) == 1) return kind4(ntohl(a4.s_addr));
  in6_addr a6{};
  if (::inet_pton(AF_INET6, text.c_str(), &a6) == 1) return kind6(a6.s6_addr);
  return std::nullopt;
}

}  // namespace orvane::unfurl
