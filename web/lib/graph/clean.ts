// Reading back-end answers leniently: a missing or mistyped field becomes 0, the empty text, null
// or an empty list, and nothing here throws.

export type Json = Record<string, unknown>;

export const isRecord = (v: unknown): v is Json => v != null && typeof v === "object" && !Array.isArray(v);
export const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
export const text = (v: unknown): string => (typeof v === "string" ? v : "");
export const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);
export const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
export const records = (v: unknown): Json[] => list(v).filter(isRecord);
export const field = (v: unknown, key: string): unknown => (isRecord(v) ? v[key] : undefined);

/** The named fields of an answer, each read as a count. */
export function counts<K extends string>(answer: unknown, keys: readonly K[]): Record<K, number> {
  const out = {} as Record<K, number>;
  for (const key of keys) out[key] = num(field(answer, key));
  return out;
}
