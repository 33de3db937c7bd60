// What the clients share: the options of a chat call, the system text with the conversation's
// own "system" messages folded in, and the reading of a model's tool arguments.
import type { ChatMessage, ToolSpec } from "../types";

export interface ChatOptions {
  system?: string;
  tools?: ToolSpec[];
  maxTokens?: number;
}

/** The system text (the option's, then any "system" messages') and the conversation without them. */
export function splitSystem(system: string | undefined, messages: readonly ChatMessage[]): { system: string; messages: ChatMessage[] } {
  const texts = [system ?? "", ...messages.filter((m) => m.role === "system").map((m) => m.content)].filter((t) => t.trim() !== "");
  return { system: texts.join("\n\n"), messages: messages.filter((m) => m.role !== "system") };
}

/** A tool call's arguments: an object as is, a JSON text of an object parsed, anything else an empty object. */
export function toolArguments(value: unknown): Record<string, unknown> {
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return {};
    }
  }
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
