// Colour maps: one local-storage key holding an object from a string key (a normalised root,
// a document reference, a folder path) to a colour name. Workspace tabs, document tabs and
// tree folders each keep one.
import { jsonStorage, writeTolerant } from "@/lib/client";

/** The colours in picker order. */
export const TAB_COLORS = [
  "red",
  "orange",
  "yellow",
  "green",
  "teal",
  "blue",
  "purple",
  "pink",
  "black-yellow",
  "yellow-black",
  "black-white",
  "white-black",
] as const;
export type TabColor = (typeof TAB_COLORS)[number];

export const WSTAB_COLORS_KEY = "orvane:wstab-colors";

export type ColorMap = Record<string, string>;

const listeners = new Map<string, Set<() => void>>();

function announce(storageKey: string): void {
  for (const l of listeners.get(storageKey) ?? []) l();
}

/** Subscribes to changes of the map under `storageKey` made in this window or another. */
export function subscribeColorMap(storageKey: string, callback: () => void): () => void {
  let set = listeners.get(storageKey);
  if (!set) listeners.set(storageKey, (set = new Set()));
  set.add(callback);
  const onStorage = (e: StorageEvent) => {
    if (e.key === storageKey || e.key === null) callback();
  };
  window.addEventListener("storage", onStorage);
  return () => {
    set.delete(callback);
    window.removeEventListener("storage", onStorage);
  };
}

/** The map; values that are not non-empty strings are dropped. */
export function readColorMap(storageKey: string): ColorMap {
  const raw = jsonStorage.get<unknown>(storageKey);
  const out: ColorMap = {};
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return out;
  for (const [k, v] of Object.entries(raw as Record<string, unknown>)) {
    if (typeof v === "string" && v !== "") out[k] = v;
  }
  return out;
}

function writeColorMap(storageKey: string, map: ColorMap): void {
  writeTolerant(storageKey, JSON.stringify(map));
  announce(storageKey);
}

/** Sets the colour of `key`; no colour (null or "") deletes it. */
export function setColor(storageKey: string, key: string, color: string | null | undefined): void {
  const map = readColorMap(storageKey);
  if (color) map[key] = color;
  else delete map[key];
  writeColorMap(storageKey, map);
}

/** Moves the colour of `from` to `to` (a rename); nothing happens when `from` has none. */
export function renameColor(storageKey: string, from: string, to: string): void {
  const map = readColorMap(storageKey);
  if (!(from in map) || from === to) return;
  map[to] = map[from];
  delete map[from];
  writeColorMap(storageKey, map);
}

/** Deletes every key that starts with `prefix`. */
export function removeColorPrefix(storageKey: string, prefix: string): void {
  const map = readColorMap(storageKey);
  const kept = Object.fromEntries(Object.entries(map).filter(([k]) => !k.startsWith(prefix)));
  if (Object.keys(kept).length === Object.keys(map).length) return;
  writeColorMap(storageKey, kept);
}

/** The picker's choice: choosing the current colour again clears it. */
export function nextColor(current: string | null | undefined, chosen: string | null): string | null {
  return chosen != null && chosen === current ? null : chosen;
}
