// Panel widths and the activity bar's settings, kept in local storage on this device.
import { jsonStorage, writeTolerant } from "@/lib/client";

export const SIDEBAR_COLLAPSED_KEY = "orvane:sidebar-collapsed";
export const SIDEBAR_WIDTH_KEY = "orvane:sidebar-width";
export const RIGHT_WIDTH_KEY = "orvane:right-sidebar-width";
export const RAIL_VISIBILITY_KEY = "orvane:rail-visibility";
export const RAIL_ORDER_KEY = "orvane:rail-order";

export const SIDEBAR_WIDTH = { min: 200, max: 480, fallback: 260 } as const;
export const RIGHT_WIDTH = { min: 280, max: 720, fallback: 360 } as const;

type Range = { min: number; max: number; fallback: number };

/** Rounded and clamped to the range; 0, absent or not a number gives the fallback. */
export function clampWidth(value: unknown, range: Range): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n) || n === 0) return range.fallback;
  return Math.min(range.max, Math.max(range.min, Math.round(n)));
}

function readText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function readSidebarWidth(): number {
  return clampWidth(readText(SIDEBAR_WIDTH_KEY), SIDEBAR_WIDTH);
}

export function readRightWidth(): number {
  return clampWidth(readText(RIGHT_WIDTH_KEY), RIGHT_WIDTH);
}

/** Stores the clamped width and answers it. */
export function saveSidebarWidth(px: number): number {
  const w = clampWidth(px, SIDEBAR_WIDTH);
  writeTolerant(SIDEBAR_WIDTH_KEY, String(w));
  return w;
}

export function saveRightWidth(px: number): number {
  const w = clampWidth(px, RIGHT_WIDTH);
  writeTolerant(RIGHT_WIDTH_KEY, String(w));
  return w;
}

export function readSidebarCollapsed(): boolean {
  return readText(SIDEBAR_COLLAPSED_KEY) === "1";
}

export function saveSidebarCollapsed(collapsed: boolean): void {
  writeTolerant(SIDEBAR_COLLAPSED_KEY, collapsed ? "1" : "0");
}

/**
 * The stored order of the activity bar's arranged group: the entry ids as the user placed them
 * (strings, each once). Ids of entries not registered in this build are kept, so a feature's
 * place survives a build without it.
 */
export function readRailOrder(): string[] {
  return cleanRailOrder(jsonStorage.get<unknown>(RAIL_ORDER_KEY));
}

export function cleanRailOrder(raw: unknown): string[] {
  const out: string[] = [];
  if (Array.isArray(raw)) for (const k of raw) if (typeof k === "string" && k !== "" && !out.includes(k)) out.push(k);
  return out;
}

export function saveRailOrder(order: readonly string[]): void {
  writeTolerant(RAIL_ORDER_KEY, JSON.stringify(cleanRailOrder(order)));
  railSettingsChanged();
}

/** The ids in their default order, placed by the stored order: stored ones first, the others after. */
export function arrangeRail(ids: readonly string[], stored: readonly string[]): string[] {
  const placed = cleanRailOrder(stored).filter((k) => ids.includes(k));
  return [...placed, ...ids.filter((k) => !placed.includes(k))];
}

/** The stored visibility: an entry is shown unless stored as false. */
export type RailVisibility = Readonly<Record<string, boolean>>;

export function readRailVisibility(): RailVisibility {
  const raw = jsonStorage.get<Record<string, unknown>>(RAIL_VISIBILITY_KEY);
  const obj = raw && typeof raw === "object" && !Array.isArray(raw) ? raw : {};
  return Object.fromEntries(Object.entries(obj).filter(([, v]) => typeof v === "boolean")) as RailVisibility;
}

/** Stores the flags given over the stored ones (others' flags are kept). */
export function saveRailVisibility(v: RailVisibility): void {
  writeTolerant(RAIL_VISIBILITY_KEY, JSON.stringify({ ...readRailVisibility(), ...v }));
  railSettingsChanged();
}

export function railShown(visibility: RailVisibility, id: string): boolean {
  return visibility[id] !== false;
}

/** Fired on the window when this page changes the rail's order or visibility. */
export const RAIL_SETTINGS_EVENT = "orvane:rail-settings";

/** Calls `listener` when the rail's stored order or visibility changes, in this page or another. */
export function subscribeRailSettings(listener: () => void): () => void {
  if (typeof window === "undefined") return () => {};
  const onStorage = (e: StorageEvent) => {
    if (e.key === null || e.key === RAIL_ORDER_KEY || e.key === RAIL_VISIBILITY_KEY) listener();
  };
  window.addEventListener(RAIL_SETTINGS_EVENT, listener);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(RAIL_SETTINGS_EVENT, listener);
    window.removeEventListener("storage", onStorage);
  };
}

function railSettingsChanged(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(RAIL_SETTINGS_EVENT));
}
