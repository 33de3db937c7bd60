// The properties block: rows made from the note's extra front-matter keys, and the extra object
// rebuilt from edited rows.

export interface PropertyRow {
  id: string;
  /** The key written to the note: the last one typed that the note format can store. */
  key: string;
  value: string;
  original: unknown;
  touched: boolean;
  /** The key as typed when the note format cannot store it; shown with its message and not written. */
  draft?: string;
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

/**
 * The dictionary key of the message that refuses a property key, or null when the note's front
 * matter stores it as typed. A colon would end the key early, and a key that begins with a dash
 * and a space would be read as an item of the list above it.
 */
export function keyProblem(key: string): string | null {
  const trimmed = key.trim();
  return trimmed.includes(":") || trimmed.startsWith("- ") ? "editor.props.invalidKey" : null;
}

/** The row with its key field edited: a key the note cannot store stays a draft beside the written key. */
export function withKey(row: PropertyRow, typed: string): PropertyRow {
  if (keyProblem(typed)) return { ...row, draft: typed };
  const { draft: _draft, ...rest } = row;
  return { ...rest, key: typed };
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
