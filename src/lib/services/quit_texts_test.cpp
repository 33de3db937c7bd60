/*
 * Runs a table of language codes through `UiLangState` and `quit_texts` and compares all four
 * texts with literals repeated here, so a changed wording has to be changed in both places.
 */
#include "lib/services/quit_texts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib/ui_lang.hpp"

namespace orvane {
namespace {

TEST(QuitTexts, OnlyExactKoAndJaChangeTheLanguage) {
  struct Case {
    std::string lang;
    const char* title;
    const char* message;
    const char* confirm;
    const char* cancel;
  };
  // Shared by the near misses below: other case, a region suffix or a leading space must all give
  // English.
  const char* en[] = {"Quit ORVANE", "All open tabs will be closed. Quit ORVANE?", "Quit", "Cancel"};
  const Case cases[] = {
      {"ko", "종료 확인", "열려 있는 탭이 모두 닫힙니다. ORVANE을 종료할까요?", "종료", "취소"},
      {"ja", "終了の確認", "開いているタブがすべて閉じられます。ORVANE を終了しますか？", "終了", "キャンセル"},
      {"", en[0], en[1], en[2], en[3]},
      {"en", en[0], en[1], en[2], en[3]},
      {"KO", en[0], en[1], en[2], en[3]},
      {"ko-KR", en[0], en[1], en[2], en[3]},
      {" ja", en[0], en[1], en[2], en[3]},
      {"fr", en[0], en[1], en[2], en[3]},
  };
  for (const auto& c : cases) {
    // The quotes keep the empty code and " ja" recognisable in a failure message.
    SCOPED_TRACE("lang \"" + c.lang + "\"");
    UiLangState state;
    state.set(c.lang);  // stored unchanged, read back by the dialog
    QuitTexts t = quit_texts(state.raw());
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.message, c.message);
    EXPECT_EQ(t.confirm, c.confirm);
    EXPECT_EQ(t.cancel, c.cancel);
  }
}

}  // namespace
}  // namespace orvane
