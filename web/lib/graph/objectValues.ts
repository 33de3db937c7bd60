// Small readings shared by the object-type record and its actions: a value as text, the truth
// rule, name lists and first-wins de-duplication.

export const PROPERTY_TYPES = ["string", "integer", "double", "boolean", "date", "datetime", "array", "object"] as const;
export type PropertyType = (typeof PROPERTY_TYPES)[number];

/** A value as text: a text as it is, null or absent as "", anything else its ordinary text form. */
export function textOf(v: unknown): string {
  if (typeof v === "string") return v;
  if (v == null) return "";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

/** The truth rule of flags a model or a form may give in several spellings. */
export const isTrue = (v: unknown): boolean => v === true || v === "true" || v === 1 || v === "1" || v === "yes";

/** `{[key]: the trimmed text}`, or nothing when it is empty. */
export function optionalText(key: string, v: unknown): Record<string, string> {
  const t = textOf(v).trim();
  return t === "" ? {} : { [key]: t };
}

/** The elements of `v` (none when it is no array) read by `read`, those it refuses dropped. */
export function cleanList<T>(v: unknown, read: (element: unknown) => T | null): T[] {
  if (!Array.isArray(v)) return [];
  const out: T[] = [];
  for (const element of v) {
    const item = read(element);
    if (item !== null) out.push(item);
  }
  return out;
}

/** The entries with a non-empty key, the first of each key kept. */
export function uniqueBy<T>(items: readonly T[], key: (item: T) => string): T[] {
  const seen = new Set<string>();
  return items.filter((item) => {
    const k = key(item);
    if (k === "" || seen.has(k)) return false;
    seen.add(k);
    return true;
  });
}

/** Trimmed, non-empty, unique names (texts and numbers; other elements dropped). */
export function nameList(v: unknown): string[] {
  const names = cleanList(v, (e) => (typeof e === "string" || typeof e === "number" ? String(e).trim() : null));
  return uniqueBy(names, (n) => n);
}
