// Settings slices: the workspace settings are one object per workspace (one store, one member of
// `.orvane/settings.json`), and each feature owns a slice of its keys: their defaults and the
// normaliser that decides what is stored (valid values only, defaults left out). A feature
// registers its slice beside its code; keys no registered slice owns are kept as they are, so a
// build without a feature loses none of its settings.

/** The stored workspace settings: each key as its slice stores it. */
export type StoredSettings = Readonly<Record<string, unknown>>;

export interface SliceContext {
  /** The workspace's display name (the to-do list is named after it by default). */
  displayName?: string;
}

export interface SettingsSlice<S extends object = object, E extends object = S> {
  id: string;
  /** The keys it stores. */
  keys: readonly (keyof S & string)[];
  /** Older names of its keys: read by its normaliser, never written again. */
  legacyKeys?: readonly string[];
  /** The stored form of its keys, read from the whole settings object. */
  normalize(src: StoredSettings): S;
  /** Its values with the defaults filled in. */
  effective(stored: S, ctx: SliceContext): E;
}

const slices = new Map<string, SettingsSlice>();

/** Registers a slice (a second one of the same id replaces it); answers the function that takes it out. */
export function registerSettingsSlice<S extends object, E extends object>(slice: SettingsSlice<S, E>): () => void {
  const entry = slice as unknown as SettingsSlice;
  slices.set(slice.id, entry);
  return () => {
    if (slices.get(slice.id) === entry) slices.delete(slice.id);
  };
}

export function settingsSlices(): SettingsSlice[] {
  return [...slices.values()];
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const owned = () => new Set(settingsSlices().flatMap((s) => [...s.keys, ...(s.legacyKeys ?? [])]));

/**
 * The stored form of the whole settings object: each registered slice's keys as its normaliser
 * gives them, every key no slice owns as it is.
 */
export function normalizeStoredSettings(raw: unknown): Record<string, unknown> {
  const src = isObject(raw) ? raw : {};
  const mine = owned();
  const values: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(src)) if (!mine.has(k) && v !== undefined) values[k] = v;
  for (const slice of settingsSlices()) Object.assign(values, slice.normalize(src));
  return inSourceOrder(src, values);
}

/** The values with the keys the source has first, in its order (a file read and written again keeps its layout). */
function inSourceOrder(src: Record<string, unknown>, values: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(src)) if (k in values) out[k] = values[k];
  for (const [k, v] of Object.entries(values)) if (!(k in out)) out[k] = v;
  return out;
}

/** Every registered slice's effective values, merged. */
export function effectiveSettings(raw: unknown, ctx: SliceContext = {}): Record<string, unknown> {
  const src = normalizeStoredSettings(raw);
  return Object.assign({}, ...settingsSlices().map((s) => s.effective(s.normalize(src), ctx)));
}

/** A slice's stored values read from the whole object. */
export function storedSlice<S extends object>(slice: SettingsSlice<S, object>, raw: unknown): S {
  return slice.normalize(isObject(raw) ? raw : {});
}

/** The whole object with a slice's keys replaced by the normalised merge of its values and the patch. */
export function withSlicePatch<S extends object>(slice: SettingsSlice<S, object>, raw: unknown, patch: Partial<S>): Record<string, unknown> {
  const src = isObject(raw) ? raw : {};
  const next = slice.normalize({ ...slice.normalize(src), ...patch });
  const values: Record<string, unknown> = {};
  const mine = new Set<string>([...slice.keys, ...(slice.legacyKeys ?? [])]);
  for (const [k, v] of Object.entries(src)) if (!mine.has(k)) values[k] = v;
  return inSourceOrder(src, { ...values, ...next });
}

// ---- helpers for the slices' normalisers ----

export const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : "");
export const unique = <T>(list: T[]) => [...new Set(list)];

/**
 * Switches with their defaults: each stored only when it is a boolean that differs from its
 * default (or always, for the names in `always`).
 */
export function switchesOf<D extends Record<string, boolean>>(src: StoredSettings, defaults: D, always: readonly (keyof D)[] = []): Partial<D> {
  const out: Record<string, boolean> = {};
  for (const [name, fallback] of Object.entries(defaults)) {
    const value = src[name];
    if (typeof value !== "boolean") continue;
    if (always.includes(name) || value !== fallback) out[name] = value;
  }
  return out as Partial<D>;
}

/** The switches' effective values. */
export function effectiveSwitches<D extends Record<string, boolean>>(stored: Partial<D>, defaults: D): { [K in keyof D]: boolean } {
  return Object.fromEntries(Object.entries(defaults).map(([name, fallback]) => [name, stored[name] ?? fallback])) as { [K in keyof D]: boolean };
}

/** A folder name: trimmed, outer slashes and backslashes removed; null when it names no single folder. */
export function normalizeFolderName(v: unknown): string | null {
  const name = trimmed(v).replace(/^[/\\]+|[/\\]+$/g, "");
  if (name === "" || name === "." || name === ".." || /[/\\]/.test(name)) return null;
  return name;
}

/** A relative folder path: "\" as "/", outer slashes removed; null when a segment is empty, "." or "..". */
export function normalizeRelativePath(v: unknown): string | null {
  const path = trimmed(v)
    .replace(/\\/g, "/")
    .replace(/^\/+|\/+$/g, "");
  if (path === "") return null;
  return path.split("/").some((s) => s === "" || s === "." || s === "..") ? null : path;
}
