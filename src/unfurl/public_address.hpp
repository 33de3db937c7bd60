// Which network addresses the bridge may fetch a page from on behalf of a link written in a note:
// public unicast ones only. Loopback, private (10/8, 172.16/12, 192.168/16, fc00::/7),
// link-local, unspecified, multicast, shared (100.64/10), reserved and documentation ranges are
// not public, and neither is an IPv6 address that carries one of them (IPv4-mapped, NAT64, 6to4).
// Pure functions, any thread.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string_view>

namespace orvane::unfurl {

enum class AddressKind {
  Public,     // globally routed unicast
  Loopback,   // 127.0.0.0/8, ::1 and the IPv6 forms carrying 127/8
  NotPublic,  // everything else
};

// The kind of an IPv4 or IPv6 socket address; NotPublic for any other family.
AddressKind address_kind(const sockaddr* address);

// The kind of a numeric address in its standard text form ("10.0.0.1", "::1", "[::1]");
// none when the text is not one.
std::optional<AddressKind> address_kind(std::string_view numeric);

// Whether a page may be fetched from an address of `kind`: public ones, and loopback ones when
// `allow_loopback` (a test-only setting).
inline bool address_allowed(AddressKind kind, bool allow_loopback) {
  return kind == AddressKind::Public || (allow_loopback && kind == AddressKind::Loopback);
}

}  // namespace orvane::unfurl
