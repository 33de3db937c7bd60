// The CLI agents' output lines read as events. claude prints stream-json (one JSON object a
// line: assistant messages with text and tool_use blocks, a closing result); codex prints its
// own JSON events (items, msgs, or a plain typed object). Anything that is not a JSON object is
// no event.
import type { CliAgentEvent } from "../types";
import { cliText, RUN_FAILED } from "./texts";

type Json = Record<string, unknown>;

/** The most characters a tool event's detail keeps. */
export const TOOL_DETAIL_MAX = 120;

// the first of these input keys holding a text names what a claude tool works on
const DETAIL_KEYS = ["file_path", "path", "command", "pattern", "url", "notebook_path"] as const;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === "string" ? v : "");
const blank = (s: string) => s.trim() === "";

/** The line as a JSON object, or null. */
export function jsonObject(line: string): Json | null {
  // a JSON object starts with "{" (after blanks); anything else is not parsed at all
  if (!line.trimStart().startsWith("{")) return null;
  try {
    const v: unknown = JSON.parse(line);
    return isObject(v) ? v : null;
  } catch {
    return null;
  }
}

/** `s` cut to 120 characters (whole characters, never half of a pair). */
export function cutDetail(s: string): string {
  if (s.length <= TOOL_DETAIL_MAX) return s;
  return Array.from(s.slice(0, TOOL_DETAIL_MAX * 2))
    .slice(0, TOOL_DETAIL_MAX)
    .join("");
}

const tool = (name: string, detail: string): CliAgentEvent =>
  detail === "" ? { type: "tool", name: name || "tool" } : { type: "tool", name: name || "tool", detail: cutDetail(detail) };

/** The session id a claude line carries, or null. */
export const claudeSessionId = (o: Json): string | null => text(o.session_id) || null;

/** The events of one claude stream-json line: the blocks of an assistant message, or a failed result. */
export function claudeEvents(o: Json): CliAgentEvent[] {
  if (o.type === "assistant") {
    const content = isObject(o.message) ? o.message.content : undefined;
    if (!Array.isArray(content)) return [];
    const out: CliAgentEvent[] = [];
    for (const block of content) {
      if (!isObject(block)) continue;
      if (block.type === "text") {
        const t = text(block.text);
        if (!blank(t)) out.push({ type: "assistant", text: t });
      } else if (block.type === "tool_use") {
        const input = isObject(block.input) ? block.input : {};
        const key = DETAIL_KEYS.find((k) => text(input[k]) !== "");
        out.push(tool(text(block.name), key ? text(input[key]) : ""));
      }
    }
    return out;
  }
  if (o.type === "result" && o.is_error === true) return [{ type: "error", text: text(o.result) || text(o.error) || cliText(RUN_FAILED) }];
  return [];
}

/** The session id a codex line carries: its thread, session or conversation id, else its msg's session id. */
export function codexSessionId(o: Json): string | null {
  return text(o.thread_id) || text(o.session_id) || text(o.conversation_id) || (isObject(o.msg) ? text(o.msg.session_id) : "") || null;
}

const ITEM_TEXT = /message|assistant|agent/i;
const ITEM_TOOL = /command|exec|file|patch|tool|mcp|web|search/i;
const MSG_TOOL = /exec|command|patch|tool|mcp/;

/**
 * The one event of a codex line, or null: its item, else its msg, else the line's own type. An
 * item or msg of a kind none of its cases knows falls through to the next rule.
 */
export function codexEvent(o: Json): CliAgentEvent | null {
  if (isObject(o.item)) {
    const type = text(o.item.type);
    const body = text(o.item.text) || text(o.item.message);
    if (ITEM_TEXT.test(type) && !blank(body)) return { type: "assistant", text: body };
    if (ITEM_TOOL.test(type)) return tool(type, text(o.item.command));
  }
  if (isObject(o.msg)) {
    const type = text(o.msg.type);
    const message = text(o.msg.message);
    if (type === "agent_message" && !blank(message)) return { type: "assistant", text: message };
    const last = text(o.msg.last_agent_message);
    if (type === "task_complete" && !blank(last)) return { type: "assistant", text: last };
    if (type === "error" && message !== "") return { type: "error", text: message };
    if (MSG_TOOL.test(type)) return { type: "tool", name: type };
  }
  const body = text(o.text);
  if ((o.type === "assistant" || o.type === "agent_message") && !blank(body)) return { type: "assistant", text: body };
  if (o.type === "error" && text(o.message) !== "") return { type: "error", text: text(o.message) };
  return null;
}
