// What the readers of the agent hub's lists share: a value that is not an array is an empty list,
// entries that are not objects or miss a required text are skipped, the first entry of an id wins.

export type Fields = Record<string, unknown>;

export function isObject(v: unknown): v is Fields {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** A non-blank text, as stored; undefined otherwise. */
export function text(v: unknown): string | undefined {
  return typeof v === "string" && v.trim() !== "" ? v : undefined;
}

/** Reads a list with `entry`, which answers null for an entry to skip; later repeats of an id are dropped. */
export function readList<T extends { id: string }>(value: unknown, entry: (fields: Fields) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: T[] = [];
  for (const item of value) {
    if (!isObject(item)) continue;
    const record = entry(item);
    if (!record || seen.has(record.id)) continue;
    seen.add(record.id);
    out.push(record);
  }
  return out;
}

/** Drops the fields whose value is undefined, keeping the order of the others. */
export function defined<T extends object>(record: T): T {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(record)) if (v !== undefined) out[k] = v;
  return out as T;
}
