// The OpenAI-style chat-completions client, spoken by OpenAI, OpenRouter, NVIDIA and the local
// model server: the request's address and headers, its body for a single text and for a chat
// (history, tools, images and PDFs as parts), and the answer's text and tool calls.
import { serviceAddress } from "@/lib/client";

import type { ChatMessage, ChatResult, ToolCall } from "../types";
import { dataUrl, mediaOf, messageText } from "./attachments";
import { isRecord, splitSystem, toolArguments, type ChatOptions } from "./shared";

export type OpenAiStyleId = "openai" | "openrouter" | "nvidia" | "mlx-vlm";

export interface Target {
  /** The label errors begin with (the provider id). */
  label: OpenAiStyleId;
  url: string;
  headers: Record<string, string>;
  /** The NVIDIA address: a larger default output, `stream` false, "Accept". */
  nvidia: boolean;
  /** The provider reads no PDF input: a PDF is named on a line of the text instead. */
  pdfAsText: boolean;
}

const trimSlashes = (url: string) => url.trim().replace(/\/+$/, "");

/** Where and how a provider's chat-completions request goes. */
export function openAiTarget(provider: OpenAiStyleId, apiKey: string, localBaseUrl = ""): Target {
  const key = provider === "mlx-vlm" ? "EMPTY" : apiKey;
  const headers: Record<string, string> = { "Content-Type": "application/json", Authorization: `Bearer ${key}` };
  const url =
    provider === "openai"
      ? `${trimSlashes(serviceAddress("openaiApi"))}/v1/chat/completions`
      : provider === "openrouter"
        ? `${trimSlashes(serviceAddress("openrouterApi"))}/api/v1/chat/completions`
        : provider === "nvidia"
          ? `${trimSlashes(serviceAddress("nvidiaApi"))}/v1/chat/completions`
          : `${trimSlashes(localBaseUrl)}/chat/completions`;
  if (provider === "nvidia") headers.Accept = "application/json";
  if (provider === "openrouter") {
    headers["HTTP-Referer"] = serviceAddress("productWeb");
    headers["X-Title"] = "orvane";
  }
  return { label: provider, url, headers, nvidia: provider === "nvidia", pdfAsText: provider === "nvidia" || provider === "mlx-vlm" };
}

function userContent(message: ChatMessage, pdfAsText: boolean): unknown {
  const text = messageText(message, pdfAsText);
  const media = mediaOf(message, !pdfAsText);
  if (media.length === 0) return text;
  return [
    ...(text !== "" ? [{ type: "text", text }] : []),
    ...media.map((a) =>
      a.kind === "image"
        ? { type: "image_url", image_url: { url: dataUrl(a) } }
        : { type: "file", file: { filename: a.name, file_data: dataUrl(a) } },
    ),
  ];
}

/** The conversation as OpenAI-style messages, the system text first. */
export function openAiMessages(system: string, messages: readonly ChatMessage[], pdfAsText: boolean): unknown[] {
  const out: unknown[] = system !== "" ? [{ role: "system", content: system }] : [];
  for (const m of messages) {
    if (m.role === "tool") for (const r of m.toolResults ?? []) out.push({ role: "tool", content: r.content, tool_call_id: r.callId });
    else if (m.role === "assistant" && m.toolCalls?.length)
      out.push({
        role: "assistant",
        content: m.content === "" ? null : m.content,
        tool_calls: m.toolCalls.map((c) => ({ id: c.id, type: "function", function: { name: c.name, arguments: JSON.stringify(c.arguments) } })),
      });
    else if (m.role === "assistant") out.push({ role: "assistant", content: m.content });
    else if (m.role === "user") out.push({ role: "user", content: userContent(m, pdfAsText) });
  }
  return out;
}

export function openAiTextBody(target: Target, model: string, system: string, user: string): Record<string, unknown> {
  return {
    model,
    temperature: 0.3,
    messages: [
      { role: "system", content: system },
      { role: "user", content: user },
    ],
    ...(target.nvidia ? { stream: false } : {}),
  };
}

export function openAiChatBody(target: Target, model: string, messages: readonly ChatMessage[], options: ChatOptions): Record<string, unknown> {
  const split = splitSystem(options.system, messages);
  const tools = options.tools?.length ? options.tools : null;
  return {
    model,
    temperature: 0.2,
    max_tokens: options.maxTokens ?? (target.nvidia ? 16384 : 4096),
    messages: openAiMessages(split.system, split.messages, target.pdfAsText),
    ...(tools
      ? {
          tools: tools.map((t) => ({ type: "function", function: { name: t.name, description: t.description, parameters: t.parameters } })),
          tool_choice: "auto",
        }
      : {}),
    ...(target.nvidia ? { stream: false } : {}),
  };
}

/** The first choice's text and tool calls (calls without a name dropped). */
export function readOpenAiAnswer(json: Record<string, unknown>): ChatResult {
  const choices = Array.isArray(json.choices) ? json.choices : [];
  const message = isRecord(choices[0]) && isRecord(choices[0].message) ? choices[0].message : {};
  const calls = Array.isArray(message.tool_calls) ? message.tool_calls : [];
  const toolCalls: ToolCall[] = [];
  calls.forEach((c, i) => {
    if (!isRecord(c)) return;
    const fn = isRecord(c.function) ? c.function : {};
    if (typeof fn.name !== "string" || fn.name === "") return;
    toolCalls.push({ id: typeof c.id === "string" && c.id !== "" ? c.id : `call_${i}`, name: fn.name, arguments: toolArguments(fn.arguments) });
  });
  return { text: typeof message.content === "string" ? message.content : "", toolCalls };
}
