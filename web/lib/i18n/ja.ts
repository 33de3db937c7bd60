// Japanese texts of the dictionary, by key (keys without a text here fall back to English, then to the key).
export const JA: Readonly<Record<string, string>> = {
  "common.cancel": "キャンセル",
  "common.confirm": "確認",
  "common.ok": "OK",
  "common.loading": "読み込み中…",
  "settings.ai.mlxTabHintBefore": "",
  "gitbadge.changedFiles.aria": "{count} 件の変更ファイル",
  "workspace.boot": "ORVANE を読み込み中…",
};
