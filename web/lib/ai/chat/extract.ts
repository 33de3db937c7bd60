// Reading a JSON object out of a model's free text: the first balanced object from a position
// (braces inside strings and escaped characters do not count), and a CLI agent's one-line call of
// an app tool.

/** The balanced `{…}` that starts at the first "{" at or after `from`, or null. */
export function balancedObject(text: string, from = 0): string | null {
  const start = text.indexOf("{", from);
  if (start < 0) return null;
  let depth = 0;
  let inString = false;
  let escaped = false;
  for (let i = start; i < text.length; i++) {
    const ch = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (ch === "\\") escaped = true;
      else if (ch === '"') inString = false;
      continue;
    }
    if (ch === '"') inString = true;
    else if (ch === "{") depth++;
    else if (ch === "}" && --depth === 0) return text.slice(start, i + 1);
  }
  return null;
}

/** The first balanced JSON object of `text` that parses to an object, from `from`; else null. */
export function firstJsonObject(text: string, from = 0): Record<string, unknown> | null {
  const raw = balancedObject(text, from);
  if (raw === null) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export const TOOL_CALL_MARK = "ORVANE_TOOL_CALL";

/** A CLI agent's call of one of the `allowed` tools in its answer, or null. */
export function cliToolCall(text: string, allowed: ReadonlySet<string>): { name: string; arguments: Record<string, unknown> } | null {
  const at = text.indexOf(TOOL_CALL_MARK);
  if (at < 0) return null;
  const call = firstJsonObject(text, at + TOOL_CALL_MARK.length);
  if (!call || typeof call.name !== "string" || !allowed.has(call.name)) return null;
  const args = call.arguments;
  return { name: call.name, arguments: args !== null && typeof args === "object" && !Array.isArray(args) ? (args as Record<string, unknown>) : {} };
}
