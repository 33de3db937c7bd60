// What the mail commands say when they cannot answer: a token for what went wrong turned into the
// user's message (`error_message`), and the messages of the argument checks. Texts that name the
// mail program, the account or the privacy settings are in the UI language ("ko", "ja", anything
// else English); the others are Korean, as the other personal-data commands answer.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "pim/localized.hpp"

namespace orvane::mail {

using pim::Localized;

// A failure inside the mail layer: its token ("account-not-found", "mailbox-not-found",
// "message-not-found", "bad-input", "denied", "restricted", "script") and, for "script", the
// detail (the mail program's own words).
class MailError : public std::runtime_error {
 public:
  MailError(std::string token, std::string detail = {})
      : std::runtime_error(token), token_(std::move(token)), detail_(std::move(detail)) {}
  const std::string& token() const { return token_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string token_, detail_;
};

// The message of a token, as the table of the mail commands gives it.
std::string error_message(std::string_view token, std::string_view detail, std::string_view lang);

inline constexpr Localized kChooseAccount = {"메일 계정을 선택하세요.", "Choose a mail account.",
                                             "メールアカウントを選択してください。"};
inline constexpr Localized kBadMessageId = {"메일 메시지 식별자가 올바르지 않습니다.", "The mail message id is not valid.",
                                            "メールのメッセージ ID が正しくありません。"};
inline constexpr Localized kBadAccountId = {"메일 계정 식별자가 올바르지 않습니다.", "The mail account id is not valid.",
                                            "メールアカウントの ID が正しくありません。"};
inline constexpr Localized kChooseSender = {"보내는 메일 계정과 이메일 주소를 선택하세요.",
                                            "Choose the mail account and address to send from.",
                                            "送信元のメールアカウントとメールアドレスを選択してください。"};
inline constexpr const char* kNeedRecipient = "받는 사람 이메일 주소가 하나 이상 필요합니다.";
inline constexpr const char* kSubjectTooLong = "메일 제목이 너무 깁니다.";
inline constexpr const char* kBodyTooLong = "메일 본문은 1MB 이하여야 합니다.";
inline constexpr const char* kDraftBadChar = "메일 초안에 올바르지 않은 문자가 있습니다.";

// When the work itself fails (a folder that cannot be read, a draft that cannot be written).
inline constexpr Localized kAccountsFailed = {"메일 계정 조회 실행 실패: ", "Reading the mail accounts failed: ",
                                              "メールアカウントの取得に失敗しました: "};
inline constexpr Localized kMessagesFailed = {"메일 받은편지함 조회 실행 실패: ", "Reading the mail inbox failed: ",
                                              "受信トレイの取得に失敗しました: "};
inline constexpr Localized kMessageFailed = {"메일 메시지 조회 실행 실패: ", "Reading the mail message failed: ",
                                             "メールの取得に失敗しました: "};
inline constexpr Localized kDraftFailed = {"메일 초안 생성 실행 실패: ", "Creating the mail draft failed: ",
                                           "メールの下書きの作成に失敗しました: "};

}  // namespace orvane::mail
