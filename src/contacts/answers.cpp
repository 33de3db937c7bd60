/*
 * Unwraps a store answer: an error token is thrown as the message for the user, otherwise the
 * requested value is moved out.
 */
#include "contacts/answers.hpp"

#include <stdexcept>
#include <string>

#include "pim/localized.hpp"

namespace orvane::contacts {

namespace {

using nlohmann::json;

using pim::Localized;

constexpr Localized kDenied = {
    "연락처 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 연락처에서 허용하세요.",
    "Contacts access is denied — allow it in ORVANE Settings > Privacy > Contacts.",
    "連絡先へのアクセスが拒否されています — ORVANE の設定 > プライバシー > 連絡先で許可してください。"};

}  // namespace

json parse_inproc(json answer, std::string_view key, std::string_view lang) {
  if (answer.is_object()) {
    // Looked up before `key`, so an answer holding both counts as a failure. An "error" that is
    // not a string is ignored.
    const auto it = answer.find("error");
    if (it != answer.end() && it->is_string()) {
      const std::string& t = it->get_ref<const std::string&>();
      if (t == "denied") throw std::runtime_error(kDenied.in(lang));
      if (t == "restricted") throw std::runtime_error("연락처 접근이 기기 정책으로 제한돼 있습니다.");
      if (t == "notDetermined") {
        throw std::runtime_error("연락처 권한이 아직 허용되지 않았습니다 — 연락처 아이콘을 다시 눌러 권한을 허용하세요.");
      }
      if (t == "not-found") throw std::runtime_error("해당 연락처를 찾을 수 없습니다.");
      if (t == "bad-id") throw std::runtime_error("잘못된 연락처 식별자입니다.");
      // A token without a sentence of its own is shown as it is, behind the general prefix.
      throw std::runtime_error("연락처 연동 실패: " + t);
    }
    const auto value = answer.find(std::string(key));
    // `answer` is this function's own copy, so a long list can be moved instead of copied.
    if (value != answer.end()) return std::move(*value);
  }
  return nullptr;
}

}  // namespace orvane::contacts
