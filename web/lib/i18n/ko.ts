// Korean texts of the dictionary, by key (keys without a text here fall back to English, then to the key).
export const KO: Readonly<Record<string, string>> = {
  "common.cancel": "취소",
  "common.confirm": "확인",
  "common.ok": "확인",
  "common.loading": "불러오는 중…",
  "settings.ai.mlxTabHintBefore": "",
  "gitbadge.changedFiles.aria": "변경된 파일 {count}개",
  "workspace.boot": "ORVANE 불러오는 중…",
};
