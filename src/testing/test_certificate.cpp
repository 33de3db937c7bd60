/*
 * Runs the openssl program once to write a certificate and its key for a test server.
 */
#include "testing/test_certificate.hpp"

#include <stdexcept>

#include "lib/process.hpp"

namespace orvane::testing_support {

TestCertificate make_test_certificate(const std::string& folder, const std::vector<std::string>& names) {
  TestCertificate made{folder + "/test-cert.pem", folder + "/test-key.pem"};
  std::string alt = "subjectAltName=IP:127.0.0.1";
  for (const auto& name : names) alt += ",DNS:" + name;
  ProcessOptions options;
  options.time_limit = std::chrono::seconds(30);
  // -nodes leaves the key without a passphrase, so a server can load it unattended.
  const auto out = run_process({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                "-nodes", "-days", "1", "-subj", "/CN=orvane test", "-addext", alt, "-keyout",
                                made.key_file, "-out", made.certificate_file},
                               options);
  if (!out.success()) throw std::runtime_error("openssl could not make a test certificate: " + out.err);
  return made;
}

}  // namespace orvane::testing_support
