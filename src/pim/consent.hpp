// The application's own privacy consent: for each kind of personal data the user's answer,
// kept in `<app data>/privacy-consent.json` (mode 0600, replaced atomically), read by every
// command that reaches that data. An admin policy file (`/etc/orvane/privacy-policy.json`, or the
// file ORVANE_PRIVACY_POLICY names) can make a kind "restricted": that wins over any answer and
// cannot be changed from the application.
//
// Store file: a JSON object, a token under each service's key ("authorized" or "denied"); a key
// that is absent (or holds anything else) is "notDetermined". Keys it does not know are kept.
// Policy file: {"restricted": ["calendar", ...]}. A missing or unreadable policy restricts nothing.
#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::pim {

enum class Service { Calendar, Contacts, Reminders, Automation, AppManagement };

inline constexpr std::array<Service, 5> kServices = {Service::Calendar, Service::Contacts, Service::Reminders,
                                                     Service::Automation, Service::AppManagement};

// "calendar", "contacts", "reminders", "automation", "appManagement".
std::string_view service_key(Service service);
// The service of a key, compared exactly.
std::optional<Service> service_named(std::string_view key);

// The permission status tokens.
inline constexpr std::string_view kAuthorized = "authorized";
inline constexpr std::string_view kDenied = "denied";
inline constexpr std::string_view kNotDetermined = "notDetermined";
inline constexpr std::string_view kRestricted = "restricted";

// A refused change of the store: what() is the message the caller sees.
class ConsentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConsentStore {
 public:
  ConsentStore(std::filesystem::path store_file, std::filesystem::path policy_file);

  // The store of the application's data folder, with the policy file of ORVANE_PRIVACY_POLICY
  // (default /etc/orvane/privacy-policy.json).
  static ConsentStore for_app();

  // One of the four tokens. Reads the files at each call (another process may have changed them);
  // never throws.
  std::string status(Service service) const;
  // Whether the policy restricts the service.
  bool restricted(Service service) const;

  // Records the user's answer: "authorized" or "denied", or "notDetermined" to forget it (the
  // next request asks again). Throws ConsentError for a restricted service, another token, or a
  // store that cannot be written (with the system's reason); the store is then as it was. A store
  // file that is not a JSON object is moved aside to "privacy-consent.json.unreadable" first.
  void record(Service service, std::string_view token) const;

  const std::filesystem::path& store_file() const { return store_; }

 private:
  std::filesystem::path store_, policy_;
};

}  // namespace orvane::pim
