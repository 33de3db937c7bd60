// The desktop's mail identities, read from the tests' own Evolution Data Server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "mail/accounts.hpp"
#include "pim/test_eds.hpp"

namespace {

using namespace orvane;

// The account and the identity are two key files, joined through IdentityUid, which has to equal
// the second file's name without ".source". The expected name "Personal mail" comes from the
// account, since the identity's own display name is just its address. Without Evolution Data
// Server on the machine the test is skipped rather than failed.
TEST(MailIdentities, TheDesktopsIdentitiesAreOfferedWithTheirMaildir) {
  if (auto why = pim::testing::eds_missing()) GTEST_SKIP() << *why;
  auto* eds = pim::testing::PrivateEds::shared();
  const std::string dir = eds->home() + "/config/evolution/sources";
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the polling below begins.
  std::ofstream(dir + "/mail-acct.source") << "[Data Source]\nDisplayName=Personal mail\nEnabled=true\nParent=\n\n"
                                              "[Mail Account]\nBackendName=maildir\nIdentityUid=mail-ident\n\n"
                                              "[Maildir Backend]\nPath=/home/kim/Maildir\n";
  std::ofstream(dir + "/mail-ident.source") << "[Data Source]\nDisplayName=kim@example.com\nEnabled=true\n"
                                               "Parent=mail-acct\n\n[Mail Identity]\nAddress=kim@example.com\n"
                                               "Name=Kim Min-jun\n";
  // The registry picks new files up as they appear.
  std::vector<mail::Offer> offers;
  // desktop_identities() answers an empty list both when the registry fails and when it has not
  // read the files yet, so the test retries until something appears; past the deadline the size
  // assertion fails.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    offers = mail::desktop_identities();
    if (!offers.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].id, "mail-ident");
  EXPECT_EQ(offers[0].name, "Personal mail");
  EXPECT_EQ(offers[0].full_name, "Kim Min-jun");
  EXPECT_EQ(offers[0].address, "kim@example.com");
  EXPECT_EQ(offers[0].maildir, "/home/kim/Maildir");
}

}  // namespace
