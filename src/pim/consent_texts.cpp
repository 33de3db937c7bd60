/*
 * Holds the wording of the consent questions and of the App Management alert as constant tables. A
 * question is found in two steps, first the row of the service, then the language within it; the
 * alert has one text set per language and is chosen directly. The results are views into string
 * literals, so they stay valid for the whole process and nobody has to free them.
 */
#include "pim/consent_texts.hpp"

namespace orvane::pim {

namespace {

// The rows below are filled by position in the order ko, ja, en. Localized in localized.hpp has en
// before ja, so a row copied between the two would compile with its languages swapped.
struct Row {
  ConsentTexts ko, ja, en;
};

const Row& row(Service service) {
  static const Row calendar = {
      {"캘린더 접근", "ORVANE이 데스크톱 캘린더의 일정을 읽고 새 일정을 추가하려고 합니다.", "허용", "허용 안 함"},
      {"カレンダーへのアクセス", "ORVANE がデスクトップのカレンダーの予定を読み取り、新しい予定を追加しようとしています。", "許可",
       "許可しない"},
      {"Calendar access", "ORVANE would like to read the events of your desktop calendars and add new ones.", "Allow",
       "Don't Allow"}};
  static const Row contacts = {
      {"연락처 접근", "ORVANE이 데스크톱 주소록의 연락처를 읽고 고치려고 합니다.", "허용", "허용 안 함"},
      {"連絡先へのアクセス", "ORVANE がデスクトップのアドレス帳の連絡先を読み取り、編集しようとしています。", "許可", "許可しない"},
      {"Contacts access", "ORVANE would like to read and edit the contacts of your desktop address books.", "Allow",
       "Don't Allow"}};
  static const Row reminders = {
      {"미리 알림 접근", "ORVANE이 데스크톱 할 일 목록의 항목을 읽고 고치려고 합니다.", "허용", "허용 안 함"},
      {"リマインダーへのアクセス", "ORVANE がデスクトップのタスクリストの項目を読み取り、編集しようとしています。", "許可",
       "許可しない"},
      {"Reminders access", "ORVANE would like to read and edit the items of your desktop task lists.", "Allow",
       "Don't Allow"}};
  static const Row automation = {
      {"메일 접근", "ORVANE이 메일 폴더를 읽고 메일 프로그램에 초안을 넘기려고 합니다.", "허용", "허용 안 함"},
      {"メールへのアクセス", "ORVANE がメールフォルダを読み取り、メールプログラムに下書きを渡そうとしています。", "許可",
       "許可しない"},
      {"Mail access", "ORVANE would like to read your mail folders and hand drafts to your mail program.", "Allow",
       "Don't Allow"}};
  static const Row app_management = {
      {"앱 관리", "ORVANE이 다른 앱을 관리(업데이트·정리)하려고 합니다.", "허용", "허용 안 함"},
      {"アプリの管理", "ORVANE がほかのアプリを管理（アップデート・整理）しようとしています。", "許可", "許可しない"},
      {"App Management", "ORVANE would like to manage (update and tidy up) other applications.", "Allow",
       "Don't Allow"}};
  // There is no default label, so that a compiler with switch warnings can point out a Service
  // added without a text. The return after the switch serves only a value that matches no case.
  switch (service) {
    case Service::Calendar: return calendar;
    case Service::Contacts: return contacts;
    case Service::Reminders: return reminders;
    case Service::Automation: return automation;
    case Service::AppManagement: return app_management;
  }
  return calendar;
}

}  // namespace

ConsentTexts consent_texts(Service service, std::string_view lang) {
  const Row& r = row(service);
  // Returns a copy of the four views, not of the text. "KO" or an empty language ends at English.
  return lang == "ko" ? r.ko : lang == "ja" ? r.ja : r.en;
}

AppManagementAlertTexts app_management_alert_texts(std::string_view lang) {
  if (lang == "ko") {
    return {"앱 관리 권한이 필요합니다",
            "ORVANE가 다른 앱을 관리(업데이트·정리)하려면 ORVANE 설정 → 개인정보 보호 → 앱 관리에서 허용해야 합니다.\n\n"
            "지금 설정 화면을 열어 허용해 주세요.",
            "설정 열기", "나중에"};
  }
  if (lang == "ja") {
    return {"アプリの管理の権限が必要です",
            "ORVANE がほかのアプリを管理（アップデート・整理）するには、ORVANE の設定 → プライバシー → "
            "アプリの管理で許可する必要があります。\n\n今すぐ設定を開いて許可してください。",
            "設定を開く", "後で"};
  }
  return {"App Management permission needed",
          "To manage (update and tidy up) other applications, ORVANE needs to be allowed in ORVANE Settings → Privacy → "
          "App Management.\n\nOpen the settings now and allow it.",
          "Open Settings", "Later"};
}

}  // namespace orvane::pim
