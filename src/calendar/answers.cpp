/*
 * Turns the JSON text of the event layer into a value for the caller or an exception whose text is
 * shown to the user. Both public functions parse first, then look for a string under `error`, and
 * only then read the payload, so an error token wins over any data beside it. Tokens without a
 * case of their own are appended to a general failure message.
 */
#include "calendar/answers.hpp"

#include <stdexcept>
#include <string>

#include "pim/localized.hpp"

namespace orvane::calendar {

namespace {

using nlohmann::json;

using pim::Localized;

// The texts stand in the order Korean, English, Japanese, and in(lang) picks one. The token
// "denied" has two texts, this one for listing and kCreateDenied for adding, because the user was
// refused different things.
constexpr Localized kListDenied = {
    "캘린더 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 캘린더에서 허용하세요.",
    "Calendar access is denied — allow it in ORVANE Settings > Privacy > Calendar.",
    "カレンダーへのアクセスが拒否されています — ORVANE の設定 > プライバシー > カレンダーで許可してください。"};
constexpr Localized kCreateDenied = {
    "캘린더 쓰기 권한이 없습니다 — ORVANE 설정 > 개인정보 보호 > 캘린더에서 허용하세요.",
    "ORVANE may not add calendar events — allow it in ORVANE Settings > Privacy > Calendar.",
    "カレンダーへの書き込み権限がありません — ORVANE の設定 > プライバシー > カレンダーで許可してください。"};
constexpr Localized kDuplicate = {"같은 제목과 시간의 일정이 데스크톱 캘린더에 이미 있습니다.",
                                  "An event with the same title and times is already in the desktop calendar.",
                                  "同じタイトルと時間の予定がデスクトップのカレンダーにすでにあります。"};
constexpr Localized kSave = {"데스크톱 캘린더가 일정을 저장하지 못했습니다.",
                             "The desktop calendar could not save the event.",
                             "デスクトップのカレンダーが予定を保存できませんでした。"};

// The first parse reports bad input as a discarded value instead of throwing; the second runs only
// then, to obtain the parser's message for the exception.
json parse_answer(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    // The parser's own reason.
    try {
      (void)json::parse(text);
    } catch (const json::exception& e) {
      throw std::runtime_error(std::string("캘린더 응답 파싱 실패: ") + e.what());
    }
  }
  return value;
}

// The pointer leads into `value`, so it is usable only while that object lives. An `error` that is
// not a string counts as no error: {"error":5} gives null and the caller goes on to the payload.
const std::string* error_token(const json& value) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find("error");
  return it != value.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

json parse_events(std::string_view text, std::string_view lang) {
  const json value = parse_answer(text);
  if (const std::string* token = error_token(value)) {
    if (*token == "denied") throw std::runtime_error(kListDenied.in(lang));
    if (*token == "restricted") throw std::runtime_error("캘린더 접근이 기기 정책으로 제한돼 있습니다.");
    if (*token == "bad-date") throw std::runtime_error("캘린더 날짜 범위를 해석할 수 없습니다.");
    throw std::runtime_error("캘린더 연동 실패: " + *token);
  }
  // An answer without `events`, even a bare null or a number, reads as an empty list rather than a
  // failure.
  if (value.is_object() && value.contains("events")) return value["events"];
  return json::array();
}

json parse_created_event(std::string_view text, std::string_view lang) {
  const json value = parse_answer(text);
  if (const std::string* token = error_token(value)) {
    const std::string& t = *token;
    if (t == "bad-input") throw std::runtime_error("일정 제목과 시작·종료 시각이 필요합니다.");
    if (t == "bad-date") throw std::runtime_error("일정 시작·종료 시각을 해석할 수 없거나 종료가 시작보다 빠릅니다.");
    if (t == "denied") throw std::runtime_error(kCreateDenied.in(lang));
    if (t == "restricted") throw std::runtime_error("캘린더 접근이 기기 정책으로 제한돼 있습니다.");
    if (t == "notDetermined") throw std::runtime_error("캘린더 권한을 확인하지 못했습니다. 권한을 허용한 뒤 다시 시도하세요.");
    if (t == "calendar-not-found") throw std::runtime_error("지정한 캘린더를 찾을 수 없습니다.");
    if (t == "calendar-read-only") throw std::runtime_error("선택한 캘린더는 읽기 전용이라 일정을 추가할 수 없습니다.");
    if (t == "no-calendar") throw std::runtime_error("일정을 추가할 기본 캘린더가 없습니다.");
    if (t == "duplicate") throw std::runtime_error(kDuplicate.in(lang));
    if (t == "save") throw std::runtime_error(kSave.in(lang));
    throw std::runtime_error("캘린더 일정 생성 실패: " + t);
  }
  // The whole object is returned, not just the id. A missing, non-string or empty id, as in
  // {"id":""}, falls through to the throw below, so a caller that gets a value can rely on its id.
  if (value.is_object()) {
    const auto it = value.find("id");
    if (it != value.end() && it->is_string() && !it->get<std::string>().empty()) return value;
  }
  throw std::runtime_error("캘린더 일정 생성 응답에 식별자가 없습니다.");
}

}  // namespace orvane::calendar
