/*
 * Picks the texts by exact language code; the views point at string literals, so they never
 * dangle.
 */
#include "lib/services/quit_texts.hpp"

namespace orvane {

QuitTexts quit_texts(std::string_view lang) {
  if (lang == "ko") return {"종료 확인", "열려 있는 탭이 모두 닫힙니다. ORVANE을 종료할까요?", "종료", "취소"};
  if (lang == "ja") {
    return {"終了の確認", "開いているタブがすべて閉じられます。ORVANE を終了しますか？", "終了", "キャンセル"};
  }
  return {"Quit ORVANE", "All open tabs will be closed. Quit ORVANE?", "Quit", "Cancel"};
}

}  // namespace orvane
