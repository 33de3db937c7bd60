// A self-signed certificate for tests' HTTPS servers, made at test time by Debian's openssl
// program in a folder of the test's: valid for a day for the names given and 127.0.0.1. A client
// trusts it by taking the certificate file as its certificate authorities.
#pragma once

#include <string>
#include <vector>

namespace orvane::testing_support {

struct TestCertificate {
  std::string certificate_file;  // PEM; also the CA file a client is given
  std::string key_file;          // PEM, unencrypted
};

// Makes the two files in `folder`. Throws std::runtime_error when openssl fails.
TestCertificate make_test_certificate(const std::string& folder, const std::vector<std::string>& names);

}  // namespace orvane::testing_support
