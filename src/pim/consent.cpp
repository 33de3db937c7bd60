/*
 * Answers and records consent by combining two JSON files: the policy, which is consulted first,
 * and the user's store. Reads keep no state between calls and treat a missing or malformed file as
 * holding nothing. A write validates the token and the policy, then reads, changes and replaces
 * the whole store file under a process-wide mutex.
 */
#include "pim/consent.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lib/context.hpp"
#include "pim/private_file.hpp"

namespace orvane::pim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDefaultPolicy = "/etc/orvane/privacy-policy.json";

// Writers of the store in this process take turns; the rename keeps readers of other processes
// from seeing a partial file.
std::mutex& store_mutex() {
  // Shared by the whole process and not a member, because ConsentStore objects are passed by value
  // and several can name the same file.
  static std::mutex m;
  return m;
}

// Parses without exceptions. `present` reports whether the file could be opened, which lets record
// tell a malformed file from a missing one, as both give no value.
std::optional<json> read_json(const fs::path& path, bool* present = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (present) *present = static_cast<bool>(in);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  json value = json::parse(text.str(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string os_reason(int err) { return std::strerror(err); }

// Replaces the store's file, or throws with the step's reason.
void write_store_file(const fs::path& path, const std::string& bytes) {
  if (const int err = replace_private_file(path, bytes)) throw ConsentError("동의 기록을 저장하지 못했습니다: " + os_reason(err));
}

}  // namespace

std::string_view service_key(Service service) {
  switch (service) {
    case Service::Calendar: return "calendar";
    case Service::Contacts: return "contacts";
    case Service::Reminders: return "reminders";
    case Service::Automation: return "automation";
    case Service::AppManagement: return "appManagement";
  }
  return "";
}

std::optional<Service> service_named(std::string_view key) {
  for (Service s : kServices) {
    if (service_key(s) == key) return s;
  }
  return std::nullopt;
}

ConsentStore::ConsentStore(fs::path store_file, fs::path policy_file)
    : store_(std::move(store_file)), policy_(std::move(policy_file)) {}

ConsentStore ConsentStore::for_app() {
  // A variable that is set but empty counts as unset and leaves the default path.
  const char* policy = std::getenv("ORVANE_PRIVACY_POLICY");
  fs::path data;
  try {
    data = app_data_dir(ORVANE_BUNDLE_ID);
  } catch (const std::exception&) {
    // No home: nothing can be stored, so every answer stays "notDetermined".
  }
  return ConsentStore(data.empty() ? fs::path() : data / "privacy-consent.json",
                      policy && *policy ? fs::path(policy) : fs::path(kDefaultPolicy));
}

bool ConsentStore::restricted(Service service) const {
  const auto policy = read_json(policy_);
  // A policy of another shape restricts nothing, and entries that are not strings are passed over.
  if (!policy || !policy->is_object()) return false;
  const auto it = policy->find("restricted");
  if (it == policy->end() || !it->is_array()) return false;
  for (const auto& v : *it) {
    if (v.is_string() && v.get<std::string>() == service_key(service)) return true;
  }
  return false;
}

std::string ConsentStore::status(Service service) const {
  if (restricted(service)) return std::string(kRestricted);
  if (store_.empty()) return std::string(kNotDetermined);
  const auto stored = read_json(store_);
  if (stored && stored->is_object()) {
    const auto it = stored->find(std::string(service_key(service)));
    if (it != stored->end() && it->is_string()) {
      const auto token = it->get<std::string>();
      // Just these two tokens are taken from the store: a stored "restricted" reads as
      // "notDetermined", since that state comes from the policy alone.
      if (token == kAuthorized || token == kDenied) return token;
    }
  }
  return std::string(kNotDetermined);
}

void ConsentStore::record(Service service, std::string_view token) const {
  // "restricted" is refused here too, as it is not an answer a user can give.
  if (token != kAuthorized && token != kDenied && token != kNotDetermined) {
    throw ConsentError("알 수 없는 권한 상태: " + std::string(token));
  }
  if (restricted(service)) throw ConsentError("이 권한은 관리자 정책으로 제한돼 있습니다.");
  if (store_.empty()) throw ConsentError("동의 기록을 저장하지 못했습니다: 데이터 폴더가 없습니다");
  // Held from the read to the replacement; otherwise two threads recording different services
  // could both start from the same content, and the later write would drop the earlier answer.
  std::lock_guard lock(store_mutex());
  bool present = false;
  auto stored = read_json(store_, &present);
  json value = json::object();
  if (stored && stored->is_object()) {
    value = std::move(*stored);
  } else if (present) {
    // Not ours to lose: the unreadable file is kept beside the new one.
    std::error_code ec;
    fs::rename(store_, fs::path(store_.string() + ".unreadable"), ec);
  }
  const std::string key(service_key(service));
  // Forgetting removes the key, other keys staying as they are:
  // {"calendar":"denied","contacts":"authorized"} with calendar forgotten becomes
  // {"contacts":"authorized"}. Removing an absent key changes nothing, but the file is still
  // written.
  if (token == kNotDetermined) {
    value.erase(key);
  } else {
    value[key] = std::string(token);
  }
  write_store_file(store_, value.dump(2) + "\n");
}

}  // namespace orvane::pim
