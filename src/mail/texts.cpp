/*
 * Turns a failure token of the mail layer into the sentence the user reads, picked by UI language
 * where the text has translations.
 */
#include "mail/texts.hpp"

namespace orvane::mail {

namespace {

constexpr Localized kMailboxNotFound = {
    "선택한 계정의 받은편지함을 찾지 못했습니다. 메일 프로그램의 동기화 상태와 계정의 Maildir 폴더를 확인하세요.",
    "The selected account's inbox was not found. Check that your mail program has synchronised it and the "
    "account's Maildir folder.",
    "選択したアカウントの受信トレイが見つかりません。メールプログラムの同期状態とアカウントの Maildir "
    "フォルダを確認してください。"};
constexpr Localized kAccountNotFound = {
    "선택한 메일 계정을 더 이상 찾을 수 없습니다. 계정 목록을 새로고침하세요.",
    "The selected mail account no longer exists. Refresh the account list.",
    "選択したメールアカウントが見つかりません。アカウント一覧を更新してください。"};
constexpr Localized kDenied = {
    "메일 접근이 거부돼 있습니다 — ORVANE 설정 > 개인정보 보호 > 메일에서 허용하세요.",
    "Mail access is denied — allow it in ORVANE Settings > Privacy > Mail.",
    "メールへのアクセスが拒否されています — ORVANE の設定 > プライバシー > メールで許可してください。"};
constexpr Localized kRestricted = {"메일 접근이 기기 정책으로 제한돼 있습니다.",
                                   "Mail access is restricted by the device's policy.",
                                   "メールへのアクセスは端末のポリシーで制限されています。"};
// Ends in a colon and a space because error_message appends the cause to it.
constexpr Localized kFailed = {"메일 연동 실패: ", "Mail failed: ", "メール連携に失敗しました: "};

}  // namespace

// Tokens are compared exactly. One that matches none, "script" among them, reaches the last line,
// which joins the detail, or the token itself when the detail is empty: "script" with "no display"
// in English gives "Mail failed: no display".
std::string error_message(std::string_view token, std::string_view detail, std::string_view lang) {
  if (token == "mailbox-not-found") return kMailboxNotFound.in(lang);
  if (token == "account-not-found") return kAccountNotFound.in(lang);
  // This text and the next exist in Korean only, so lang has no effect on them.
  if (token == "message-not-found") return "선택한 메일을 더 이상 찾을 수 없습니다. 받은편지함을 새로고침하세요.";
  if (token == "bad-input") return "메일 초안 입력값이 올바르지 않습니다.";
  if (token == "denied") return kDenied.in(lang);
  if (token == "restricted") return kRestricted.in(lang);
  return kFailed.in(lang) + std::string(detail.empty() ? token : detail);
}

}  // namespace orvane::mail
