// OpenRouter for callers that build their own request body (the speech transcription): its
// chat-completions address, the identification headers every OpenRouter call carries, and the
// one error text of a failed answer. The request goes the way every provider request goes.
import { openAiTarget } from "./openaiStyle";
import { answerError, answerJson, isOk, postJson } from "./transport";

export interface OpenRouterAccess {
  url: string;
  /** The JSON content type, the bearer key and the identification headers. */
  headers(apiKey: string): Record<string, string>;
  /** Sends one request; answers its JSON, or raises "openrouter <status>: <body>". */
  post(apiKey: string, body: Record<string, unknown>, signal?: AbortSignal): Promise<Record<string, unknown>>;
}

export function openRouterAccess(): OpenRouterAccess {
  const url = openAiTarget("openrouter", "").url;
  const headers = (apiKey: string) => openAiTarget("openrouter", apiKey).headers;
  return {
    url,
    headers,
    async post(apiKey, body, signal) {
      const answer = await postJson(url, headers(apiKey), JSON.stringify(body), signal);
      if (!isOk(answer)) throw answerError("openrouter", answer);
      return answerJson(answer);
    },
  };
}
