// The Anthropic Messages client: headers, the bodies of a single text and of a chat, the history
// with messages of the same role merged (the API wants them alternating), tool use and results,
// images and PDFs as blocks; and the answer's text and tool calls.
import { serviceAddress } from "@/lib/client";

import type { ChatMessage, ChatResult, ToolCall } from "../types";
import { mediaOf, mediaType, messageText } from "./attachments";
import { isRecord, splitSystem, toolArguments, type ChatOptions } from "./shared";

export const anthropicUrl = (): string => `${serviceAddress("anthropicApi").trim().replace(/\/+$/, "")}/v1/messages`;

export function anthropicHeaders(apiKey: string): Record<string, string> {
  return {
    "Content-Type": "application/json",
    "x-api-key": apiKey,
    "anthropic-version": "2023-06-01",
    "anthropic-dangerous-direct-browser-access": "true",
  };
}

type Block = Record<string, unknown>;
interface Turn {
  role: "user" | "assistant";
  content: string | Block[];
}

const textBlocks = (text: string): Block[] => (text === "" ? [] : [{ type: "text", text }]);
const asBlocks = (content: string | Block[]): Block[] => (typeof content === "string" ? textBlocks(content) : content);

function turnOf(m: ChatMessage): Turn | null {
  if (m.role === "tool")
    return {
      role: "user",
      content: (m.toolResults ?? []).map((r) => ({
        type: "tool_result",
        tool_use_id: r.callId,
        content: r.content,
        ...(r.isError ? { is_error: true } : {}),
      })),
    };
  if (m.role === "assistant") {
    if (!m.toolCalls?.length) return { role: "assistant", content: m.content };
    return {
      role: "assistant",
      content: [...textBlocks(m.content), ...m.toolCalls.map((c) => ({ type: "tool_use", id: c.id, name: c.name, input: c.arguments }))],
    };
  }
  if (m.role !== "user") return null;
  const text = messageText(m);
  const media = mediaOf(m);
  if (media.length === 0) return { role: "user", content: text };
  return {
    role: "user",
    content: [
      ...media.map((a) =>
        a.kind === "image"
          ? { type: "image", source: { type: "base64", media_type: mediaType(a), data: a.dataBase64 } }
          : { type: "document", source: { type: "base64", media_type: "application/pdf", data: a.dataBase64 }, title: a.name },
      ),
      ...textBlocks(text),
    ],
  };
}

/** The conversation as Anthropic messages: consecutive turns of one role become one message of blocks. */
export function anthropicMessages(messages: readonly ChatMessage[]): Turn[] {
  const out: Turn[] = [];
  for (const m of messages) {
    const turn = turnOf(m);
    if (!turn) continue;
    const last = out[out.length - 1];
    if (last && last.role === turn.role) last.content = [...asBlocks(last.content), ...asBlocks(turn.content)];
    else out.push(turn);
  }
  return out;
}

export function anthropicTextBody(model: string, system: string, user: string): Record<string, unknown> {
  return { model, max_tokens: 8000, system, messages: [{ role: "user", content: user }] };
}

export function anthropicChatBody(model: string, messages: readonly ChatMessage[], options: ChatOptions): Record<string, unknown> {
  const split = splitSystem(options.system, messages);
  const tools = options.tools?.length ? options.tools : null;
  return {
    model,
    max_tokens: options.maxTokens ?? 4096,
    ...(split.system !== "" ? { system: split.system } : {}),
    messages: anthropicMessages(split.messages),
    ...(tools ? { tools: tools.map((t) => ({ name: t.name, description: t.description, input_schema: t.parameters })) } : {}),
  };
}

/** The text blocks joined, and the tool_use blocks as tool calls. */
export function readAnthropicAnswer(json: Record<string, unknown>): ChatResult {
  const blocks = Array.isArray(json.content) ? json.content.filter(isRecord) : [];
  let text = "";
  const toolCalls: ToolCall[] = [];
  for (const b of blocks) {
    if (b.type === "text" && typeof b.text === "string") text += b.text;
    else if (b.type === "tool_use" && typeof b.name === "string" && b.name !== "")
      toolCalls.push({
        id: typeof b.id === "string" && b.id !== "" ? b.id : `call_${toolCalls.length}`,
        name: b.name,
        arguments: toolArguments(b.input),
      });
  }
  return { text, toolCalls };
}
