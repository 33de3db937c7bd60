// The HTTP model calls of a profile: `chatComplete` (a conversation, with tools) and
// `completeText` (one system and user text). Each checks the profile first (the local server's
// address and model; else a provider and a key), then hands the call to its provider's client.
// The CLI agents are refused: their callers run them through the CLI runner.
import { callError, CLI_NOT_CHAT, CLI_NOT_TEXT, NO_PROVIDER } from "../modelService";
import { isCliProvider, LOCAL_PROVIDER } from "../profiles";
import type { ChatMessage, ChatResult, ModelCallSettings } from "../types";
import { anthropicChatBody, anthropicHeaders, anthropicTextBody, anthropicUrl, readAnthropicAnswer } from "./anthropic";
import { geminiChatBody, geminiHeaders, geminiTextBody, geminiUrl, readGeminiText } from "./gemini";
import { openAiChatBody, openAiTarget, openAiTextBody, readOpenAiAnswer, type OpenAiStyleId } from "./openaiStyle";
import { sendSpaced, withFallback } from "./openrouter";
import type { ChatOptions } from "./shared";
import { answerError, answerJson, isOk, postJson, type PostAnswer } from "./transport";

export type { ChatOptions } from "./shared";

export const NO_KEY = "ai.call.noKey";
export const LOCAL_NO_ADDRESS = "ai.call.localNoAddress";
export const LOCAL_NO_MODEL = "ai.call.localNoModel";

/** The providers these clients call over HTTP. */
export const HTTP_PROVIDERS = ["openrouter", "anthropic", "openai", "gemini", "nvidia", LOCAL_PROVIDER] as const;
export type HttpProvider = (typeof HTTP_PROVIDERS)[number];

/** The model a profile without one of its own uses (the local server has none: it must be chosen). */
export const DEFAULT_MODELS: Readonly<Record<HttpProvider, string>> = {
  openrouter: "openai/gpt-4o-mini",
  anthropic: "claude-sonnet-4-5",
  openai: "gpt-4o-mini",
  gemini: "gemini-2.0-flash",
  nvidia: "nvidia/nemotron-3-super-120b-a12b",
  [LOCAL_PROVIDER]: "",
};

const isHttpProvider = (id: string | null): id is HttpProvider => id != null && (HTTP_PROVIDERS as readonly string[]).includes(id);

interface Checked {
  provider: HttpProvider;
  model: string;
}

/** The provider and effective model of a profile that can make an HTTP call; else the profile's fault. */
function check(settings: ModelCallSettings, kind: "chat" | "text"): Checked {
  const provider = settings.provider || null;
  if (isCliProvider(provider)) throw callError(kind === "chat" ? CLI_NOT_CHAT : CLI_NOT_TEXT);
  const model = (settings.model ?? "").trim();
  if (provider === LOCAL_PROVIDER) {
    if ((settings.localBaseUrl ?? "").trim() === "") throw callError(LOCAL_NO_ADDRESS);
    if (model === "") throw callError(LOCAL_NO_MODEL);
    return { provider, model };
  }
  if (!isHttpProvider(provider)) throw callError(NO_PROVIDER);
  if ((settings.apiKey ?? "").trim() === "") throw callError(NO_KEY);
  return { provider, model: model || DEFAULT_MODELS[provider] };
}

interface Request {
  url: string;
  headers: Record<string, string>;
  body: Record<string, unknown>;
}

/** Sends one request and answers its JSON, or raises "<label> <status>: <body>". */
async function call(
  label: string,
  request: Request,
  signal?: AbortSignal,
  send?: (go: () => Promise<PostAnswer>) => Promise<PostAnswer>,
): Promise<Record<string, unknown>> {
  const go = () => postJson(request.url, request.headers, JSON.stringify(request.body), signal);
  const answer = await (send ? send(go) : go());
  if (!isOk(answer)) throw answerError(label, answer);
  return answerJson(answer);
}

/** An OpenAI-style call; OpenRouter's with the free models' spacing, retry and fallback. */
function openAiCall<T>(
  provider: OpenAiStyleId,
  settings: ModelCallSettings,
  model: string,
  body: (target: ReturnType<typeof openAiTarget>, model: string) => Record<string, unknown>,
  read: (json: Record<string, unknown>) => T,
  signal?: AbortSignal,
): Promise<T> {
  const target = openAiTarget(provider, settings.apiKey, settings.localBaseUrl);
  const once = async (m: string) =>
    read(
      await call(
        target.label,
        { url: target.url, headers: target.headers, body: body(target, m) },
        signal,
        provider === "openrouter" ? (go) => sendSpaced(m, go, signal) : undefined,
      ),
    );
  return provider === "openrouter" ? withFallback(model, once) : once(model);
}

/** The multi-turn call with tool use. */
export async function chatComplete(settings: ModelCallSettings, messages: readonly ChatMessage[], options: ChatOptions = {}): Promise<ChatResult> {
  const { provider, model } = check(settings, "chat");
  if (provider === "anthropic")
    return readAnthropicAnswer(
      await call("anthropic", { url: anthropicUrl(), headers: anthropicHeaders(settings.apiKey), body: anthropicChatBody(model, messages, options) }),
    );
  if (provider === "gemini") {
    const json = await call("gemini", { url: geminiUrl(model), headers: geminiHeaders(settings.apiKey), body: geminiChatBody(messages, options) });
    return { text: readGeminiText(json), toolCalls: [] };
  }
  return openAiCall(provider, settings, model, (target, m) => openAiChatBody(target, m, messages, options), readOpenAiAnswer);
}

/** The single-turn call (minutes, link analysis): the answer's text. */
export async function completeText(settings: ModelCallSettings, system: string, user: string, signal?: AbortSignal): Promise<string> {
  const { provider, model } = check(settings, "text");
  if (provider === "anthropic")
    return readAnthropicAnswer(
      await call(
        "anthropic",
        { url: anthropicUrl(), headers: anthropicHeaders(settings.apiKey), body: anthropicTextBody(model, system, user) },
        signal,
      ),
    ).text;
  if (provider === "gemini")
    return readGeminiText(
      await call("gemini", { url: geminiUrl(model), headers: geminiHeaders(settings.apiKey), body: geminiTextBody(system, user) }, signal),
    );
  return openAiCall(
    provider,
    settings,
    model,
    (target, m) => openAiTextBody(target, m, system, user),
    (json) => readOpenAiAnswer(json).text,
    signal,
  );
}
