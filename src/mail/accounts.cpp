/*
 * Converts mail accounts between JSON and Account, and loads and saves their file. Both ways in
 * share from_json but differ in strictness: read_accounts drops bad entries of the stored file,
 * while checked_accounts throws at the first bad record a caller gives. write_accounts checks
 * nothing itself, so a list from outside goes through checked_accounts first.
 */
#include "mail/accounts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "lib/os_error.hpp"
#include "pim/private_file.hpp"

namespace orvane::mail {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string trim(const std::string& s) {
  const auto ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A missing key and a value that is not a string both read as empty, so the callers need only one
// test.
std::string text(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> addresses(const json& object) {
  std::vector<std::string> out;
  const auto it = object.find("emailAddresses");
  if (it == object.end() || !it->is_array()) return out;
  for (const auto& a : *it) {
    if (!a.is_string()) continue;
    std::string t = trim(a.get<std::string>());
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

Account from_json(const json& o) {
  Account a;
  a.id = trim(text(o, "id"));
  a.name = text(o, "name");
  a.full_name = text(o, "fullName");
  a.email_addresses = addresses(o);
  a.maildir = text(o, "maildir");
  const auto e = o.find("enabled");
  // Only an explicit false disables an account; a missing or non-boolean value counts as enabled.
  a.enabled = e == o.end() || !e->is_boolean() || e->get<bool>();
  return a;
}

}  // namespace

json account_json(const Account& a, bool with_maildir) {
  json out = {{"id", a.id},
              {"name", a.name},
              {"fullName", a.full_name},
              {"emailAddresses", a.email_addresses},
              {"enabled", a.enabled}};
  if (with_maildir) out["maildir"] = a.maildir;
  return out;
}

std::vector<Account> read_accounts(const fs::path& file) {
  std::vector<Account> out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::stringstream buffer;
  buffer << in.rdbuf();
  // With exceptions turned off, malformed text gives a discarded value, which is not an array and
  // so yields no accounts.
  const json value = json::parse(buffer.str(), nullptr, false);
  if (!value.is_array()) return out;
  std::set<std::string> seen;
  for (const auto& o : value) {
    if (!o.is_object()) continue;
    Account a = from_json(o);
    // The id is recorded last, so an entry dropped for lack of a maildir does not claim its id,
    // and a later complete entry with that id is kept.
    if (a.id.empty() || a.maildir.empty() || !seen.insert(a.id).second) continue;
    out.push_back(std::move(a));
  }
  return out;
}

std::vector<Account> checked_accounts(const json& records) {
  std::vector<Account> out;
  std::set<std::string> seen;
  for (const auto& o : records) {
    Account a = from_json(o);
    if (a.id.empty()) throw std::invalid_argument("메일 계정 식별자가 비어 있습니다.");
    if (!seen.insert(a.id).second) throw std::invalid_argument("메일 계정 식별자가 중복됩니다: " + a.id);
    std::string dir = trim(a.maildir);
    // With HOME=/home/u, "~/Mail" becomes "/home/u/Mail". Without HOME the tilde stays and the
    // absolute-path test below refuses it. Forms such as "~name/Mail" are not expanded and are
    // refused too.
    if (dir == "~" || dir.starts_with("~/")) {
      const char* home = std::getenv("HOME");
      if (home && *home) dir = std::string(home) + dir.substr(1);
    }
    if (dir.empty() || dir[0] != '/' || dir.find('\0') != std::string::npos) {
      throw std::invalid_argument("메일 계정의 Maildir 폴더는 절대 경로여야 합니다: " + a.maildir);
    }
    // "/home/u/x/../Mail/" becomes "/home/u/Mail/" and then loses its final slash, so one folder
    // has one spelling. The size test keeps the root "/" from becoming empty.
    a.maildir = fs::path(dir).lexically_normal().string();
    if (a.maildir.size() > 1 && a.maildir.back() == '/') a.maildir.pop_back();
    out.push_back(std::move(a));
  }
  return out;
}

void write_accounts(const fs::path& file, const std::vector<Account>& accounts) {
  json out = json::array();
  for (const auto& a : accounts) out.push_back(account_json(a, true));
  const std::string text = out.dump(2) + "\n";
  // Zero means success; any other value is the system error number that goes into the message.
  if (const int failure = pim::replace_private_file(file, text)) {
    throw std::runtime_error("메일 계정 설정을 저장하지 못했습니다: " + os_error_text(failure));
  }
}

json offer_json(const Offer& o) {
  return {{"id", o.id},
          {"name", o.name},
          {"fullName", o.full_name},
          {"address", o.address},
          {"maildir", o.maildir ? json(*o.maildir) : json(nullptr)}};
}

}  // namespace orvane::mail
