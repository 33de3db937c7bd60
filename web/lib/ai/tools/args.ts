// Reading a call's arguments, the path rules and the shared result texts of the executor.
import type { AssistantToolResult } from "./types";

export type Args = Record<string, unknown>;

/** The call's arguments as an object; anything else counts as {}. */
export function argsOf(value: unknown): Args {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Args) : {};
}

/** A text argument; one that is not a string counts as "". */
export const text = (args: Args, key: string): string => (typeof args[key] === "string" ? (args[key] as string) : "");
export const trimmed = (args: Args, key: string): string => text(args, key).trim();
export const isText = (args: Args, key: string): boolean => typeof args[key] === "string";
/** A boolean argument, only when it has that type. */
export const flag = (args: Args, key: string): boolean | undefined => (typeof args[key] === "boolean" ? (args[key] as boolean) : undefined);
/** A number argument, only when it is a finite number. */
export const count = (args: Args, key: string): number | undefined =>
  typeof args[key] === "number" && Number.isFinite(args[key]) ? (args[key] as number) : undefined;

export const ok = (content: string, effects: Omit<AssistantToolResult, "content" | "isError"> = {}): AssistantToolResult => ({ content, ...effects });
export const fail = (content: string): AssistantToolResult => ({ content, isError: true });

/** Lists show at most this many items; the count in the text is always the full count. */
export const LIST_CAP = 800;
/** Reads longer than this are cut. */
export const READ_CAP = 100_000;
export const TRUNCATED = "\n…(truncated)";

export function cutRead(body: string): string {
  return body.length > READ_CAP ? body.slice(0, READ_CAP) + TRUNCATED : body;
}

/** The count line suffix when a list is cut. */
export const showing = (n: number): string => (n > LIST_CAP ? ` (showing ${LIST_CAP} of ${n})` : "");

// The file service's own texts: the model also reads untrusted pages, so a path it gives is
// checked here before any back end sees it (the browser's storage has no such check of its own).
export const MUST_BE_RELATIVE = "invalid path: must be relative";
export const TRAVERSAL = "invalid path: parent-dir traversal not allowed";

/** The file service's refusal of `path`, or null for a relative path without a ".." component. */
export function pathRefusal(path: string): string | null {
  if (path.startsWith("/") || path.startsWith("\\") || /^[A-Za-z]:[\\/]/.test(path)) return MUST_BE_RELATIVE;
  if (path.split(/[\\/]/).some((part) => part === "..")) return TRAVERSAL;
  return null;
}

/**
 * A folder path cleaned: trimmed, without leading and trailing "/"; null when it holds "\" or an
 * empty, "." or ".." segment (or nothing is left).
 */
export function cleanFolderPath(raw: string): string | null {
  const p = raw.trim().replace(/^\/+/, "").replace(/\/+$/, "");
  if (p === "" || p.includes("\\")) return null;
  return p.split("/").some((s) => s === "" || s === "." || s === "..") ? null : p;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
