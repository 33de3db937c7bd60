// Which addresses a link preview may be fetched from.
#include "unfurl/public_address.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace orvane::unfurl {
namespace {

struct Case {
  const char* address;
  AddressKind kind;
};

class AddressKinds : public ::testing::TestWithParam<Case> {};

TEST_P(AddressKinds, AreReadFromTextAndFromSocketAddresses) {
  const Case& c = GetParam();
  EXPECT_EQ(address_kind(c.address), c.kind) << c.address;

  sockaddr_storage storage{};
  auto* sa = reinterpret_cast<sockaddr*>(&storage);
  auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  std::string text = c.address;
  if (text.front() == '[') text = text.substr(1, text.size() - 2);
  if (::inet_pton(AF_INET, text.c_str(), &in4->sin_addr) == 1)
    in4->sin_family = AF_INET;
  else if (::inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1)
    in6->sin6_family = AF_INET6;
  EXPECT_EQ(address_kind(sa), c.kind) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressKinds,
    ::testing::Values(
        // loopback, allowed only by the test setting
        Case{"127.0.0.1", AddressKind::Loopback}, Case{"127.255.0.9", AddressKind::Loopback},
        Case{"::1", AddressKind::Loopback}, Case{"[::1]", AddressKind::Loopback},
        Case{"::ffff:127.0.0.1", AddressKind::Loopback},
        // private, link-local, unspecified, shared, multicast, reserved, documentation
        Case{"10.0.0.1", AddressKind::NotPublic}, Case{"10.255.255.255", AddressKind::NotPublic},
        Case{"192.168.1.1", AddressKind::NotPublic}, Case{"172.16.0.1", AddressKind::NotPublic},
        Case{"172.31.255.254", AddressKind::NotPublic}, Case{"169.254.169.254", AddressKind::NotPublic},
        Case{"0.0.0.0", AddressKind::NotPublic}, Case{"0.1.2.3", AddressKind::NotPublic},
        Case{"100.64.0.1", AddressKind::NotPublic}, Case{"100.127.255.255", AddressKind::NotPublic},
        Case{"224.0.0.1", AddressKind::NotPublic}, Case{"255.255.255.255", AddressKind::NotPublic},
        Case{"192.0.2.7", AddressKind::NotPublic}, Case{"198.18.0.1", AddressKind::NotPublic},
        Case{"::", AddressKind::NotPublic}, Case{"fe80::1", AddressKind::NotPublic},
        Case{"fc00::1", AddressKind::NotPublic}, Case{"fd12:3456::1", AddressKind::NotPublic},
        Case{"ff02::1", AddressKind::NotPublic}, Case{"fec0::1", AddressKind::NotPublic},
        Case{"2001:db8::1", AddressKind::NotPublic}, Case{"::ffff:10.0.0.1", AddressKind::NotPublic},
        Case{"::ffff:192.168.0.1", AddressKind::NotPublic}, Case{"::ffff:0.0.0.0", AddressKind::NotPublic},
        Case{"::ffff:0:10.0.0.1", AddressKind::NotPublic}, Case{"::10.0.0.1", AddressKind::NotPublic},
        Case{"64:ff9b::a00:1", AddressKind::NotPublic}, Case{"2002:c0a8:101::1", AddressKind::NotPublic},
        // public, on either side of the private ranges
        Case{"93.184.216.34", AddressKind::Public}, Case{"8.8.8.8", AddressKind::Public},
        Case{"172.15.255.255", AddressKind::Public}, Case{"172.32.0.1", AddressKind::Public},
        Case{"100.63.255.255", AddressKind::Public}, Case{"100.128.0.1", AddressKind::Public},
        Case{"11.0.0.1", AddressKind::Public}, Case{"2606:4700::", AddressKind::Public},
        Case{"2606:4700::6810:84e5", AddressKind::Public}, Case{"::ffff:93.184.216.34", AddressKind::Public},
        Case{"64:ff9b::5db8:d822", AddressKind::Public}));

TEST(AddressKinds, TextThatIsNoAddressHasNoKind) {
  for (const char* text : {"", "localhost", "example.com", "127.1", "1.2.3.4.5", "[::1", "::1]", "fe80::1%eth0"})
    EXPECT_EQ(address_kind(text), std::nullopt) << text;
}

TEST(AddressKinds, OnlyPublicOnesAreAllowedAndLoopbackOnlyByTheTestSetting) {
  EXPECT_TRUE(address_allowed(AddressKind::Public, false));
  EXPECT_FALSE(address_allowed(AddressKind::Loopback, false));
  EXPECT_TRUE(address_allowed(AddressKind::Loopback, true));
  EXPECT_FALSE(address_allowed(AddressKind::NotPublic, true));
}

}  // namespace
}  // namespace orvane::unfurl
