import type { Texts } from "./types";

// The messages of the model calls: a profile that cannot make the call, a CLI agent asked for an HTTP call;
// and the CLI agent runner's: a run that cannot start or failed, a permission question denied.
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
  "ai.cli.desktopOnly": [
    "CLI agents are only available in the desktop app.",
    "CLI 에이전트는 데스크톱 앱에서만 사용할 수 있습니다.",
    "CLI エージェントはデスクトップアプリでのみ使用できます。",
  ],
  "ai.cli.notCliProvider": ["Not a CLI agent provider: {provider}", "CLI 에이전트가 아닌 제공자입니다: {provider}", "CLI エージェントではないプロバイダーです: {provider}"],
  "ai.cli.exitCode": ["The agent exited with code {code}.", "에이전트가 코드 {code} 로 종료했습니다.", "エージェントがコード {code} で終了しました。"],
  "ai.cli.runFailed": ["The agent run failed", "에이전트 실행 실패", "エージェントの実行に失敗しました"],
  "ai.cli.denied": ["The user denied this.", "사용자가 거부했습니다.", "ユーザーが拒否しました。"],
  "ai.cli.unanswered": [
    "Denied because the permission request was not answered.",
    "권한 요청에 응답하지 않아 거부되었습니다.",
    "権限リクエストに応答がなかったため拒否されました。",
  ],
};
