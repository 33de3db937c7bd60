import type { Texts } from "./types";

// The messages of the model calls: a profile that cannot make the call, a CLI agent asked for an HTTP call.
export const AI_CALLS: Texts = {
  "ai.call.noProvider": [
    "No AI provider is set. Choose one in Settings.",
    "AI 제공자가 설정되지 않았습니다. Settings에서 선택하세요.",
    "AI プロバイダーが設定されていません。Settings で選択してください。",
  ],
  "ai.call.noKey": ["No API key is set. Enter it in Settings.", "API Key가 설정되지 않았습니다. Settings에서 입력하세요.", "API Key が設定されていません。Settings で入力してください。"],
  "ai.call.localNoAddress": [
    "The local mlx-vlm address is not set. Start the server in Settings.",
    "로컬 mlx-vlm 주소가 설정되지 않았습니다. Settings에서 서버를 시작하세요.",
    "ローカル mlx-vlm のアドレスが設定されていません。Settings でサーバーを起動してください。",
  ],
  "ai.call.localNoModel": [
    "No local model is selected. Choose a model in Settings.",
    "사용할 로컬 모델이 선택되지 않았습니다. Settings에서 모델을 선택하세요.",
    "使用するローカルモデルが選択されていません。Settings でモデルを選択してください。",
  ],
  "ai.call.cliNotChat": ["CLI agents do not use chatComplete.", "CLI 에이전트는 chatComplete 를 사용하지 않습니다.", "CLI エージェントは chatComplete を使用しません。"],
  "ai.call.cliNotText": [
    "CLI agents (claude/codex) cannot write meeting minutes.",
    "CLI 에이전트(claude/codex)는 회의록 생성을 지원하지 않습니다.",
    "CLI エージェント（claude/codex）は議事録の作成に対応していません。",
  ],
};
