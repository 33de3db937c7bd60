// The properties block: rows made from the note's extra front-matter keys, and the extra object
// rebuilt from edited rows.

export interface PropertyRow {
  id: string;
  key: string;
  value: string;
  original: unknown;
  touched: boolean;
}

const RESERVED = new Set(["id", "title", "created", "updated"]);

function newId(): string {
  return typeof crypto !== "undefined" && "randomUUID" in crypto ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;
}

function shown(value: unknown): string {
  if (value == null) return "";
  if (Array.isArray(value)) return value.map((v) => (v == null ? "" : String(v))).join(", ");
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export function rowsFromExtra(extra: Record<string, unknown> | undefined): PropertyRow[] {
  return Object.entries(extra ?? {}).map(([key, original]) => ({ id: newId(), key, value: shown(original), original, touched: false }));
}

export function emptyRow(): PropertyRow {
  return { id: newId(), key: "", value: "", original: null, touched: true };
}

/** The extra object of the rows; undefined when nothing is left. */
export function extraFromRows(rows: readonly PropertyRow[]): Record<string, unknown> | undefined {
  const extra: Record<string, unknown> = {};
  for (const row of rows) {
    const key = row.key.trim();
    if (key === "" || RESERVED.has(key) || Object.prototype.hasOwnProperty.call(extra, key)) continue;
    extra[key] = row.touched ? row.value : row.original;
  }
  return Object.keys(extra).length === 0 ? undefined : extra;
}
