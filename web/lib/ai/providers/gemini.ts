// The Gemini generateContent client. The key goes in the `x-goog-api-key` header, never in the
// address (where logs and proxies keep it). A chat sends only the last user message with its
// images and PDFs: no history, no tools.
import { serviceAddress } from "@/lib/client";

import type { ChatMessage } from "../types";
import { mediaOf, mediaType, messageText } from "./attachments";
import { isRecord, splitSystem, type ChatOptions } from "./shared";

export const geminiUrl = (model: string): string =>
  `${serviceAddress("geminiApi").trim().replace(/\/+$/, "")}/v1beta/models/${encodeURIComponent(model)}:generateContent`;

export const geminiHeaders = (apiKey: string): Record<string, string> => ({ "Content-Type": "application/json", "x-goog-api-key": apiKey });

const withSystem = (system: string) => (system !== "" ? { systemInstruction: { parts: [{ text: system }] } } : {});

export function geminiTextBody(system: string, user: string): Record<string, unknown> {
  return { ...withSystem(system), contents: [{ role: "user", parts: [{ text: user }] }] };
}

export function geminiChatBody(messages: readonly ChatMessage[], options: ChatOptions): Record<string, unknown> {
  const split = splitSystem(options.system, messages);
  const last = [...split.messages].reverse().find((m) => m.role === "user");
  const text = last ? messageText(last) : "";
  const parts = [
    ...(text !== "" ? [{ text }] : []),
    ...(last ? mediaOf(last) : []).map((a) => ({ inline_data: { mime_type: mediaType(a), data: a.dataBase64 } })),
  ];
  return { ...withSystem(split.system), contents: [{ role: "user", parts: parts.length ? parts : [{ text: "" }] }] };
}

/** The texts of the first candidate's parts, joined. */
export function readGeminiText(json: Record<string, unknown>): string {
  const candidates = Array.isArray(json.candidates) ? json.candidates : [];
  const content = isRecord(candidates[0]) && isRecord(candidates[0].content) ? candidates[0].content : {};
  const parts = Array.isArray(content.parts) ? content.parts : [];
  return parts.map((p) => (isRecord(p) && typeof p.text === "string" ? p.text : "")).join("");
}
