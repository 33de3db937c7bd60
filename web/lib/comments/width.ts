// The floating comments panel's width, kept per device.
export const PANEL_WIDTH_KEY = "orvane:comments-panel-width:v2";
export const PANEL_WIDTH_MIN = 240;
export const PANEL_WIDTH_MAX = 1200;
export const PANEL_WIDTH_DEFAULT = 640;

/** Rounded and clamped to 240..1200; anything that is not a positive number reads as 640. */
export function clampPanelWidth(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n) || n <= 0) return PANEL_WIDTH_DEFAULT;
  return Math.min(PANEL_WIDTH_MAX, Math.max(PANEL_WIDTH_MIN, Math.round(n)));
}

export function readPanelWidth(): number {
  try {
    return clampPanelWidth(localStorage.getItem(PANEL_WIDTH_KEY));
  } catch {
    return PANEL_WIDTH_DEFAULT;
  }
}

export function writePanelWidth(width: number): void {
  try {
    localStorage.setItem(PANEL_WIDTH_KEY, String(clampPanelWidth(width)));
  } catch {
    // storage refused: the width holds for this view only
  }
}

/** The width after a key on the resize handle (Left widens); null for other keys. */
export function widthAfterKey(width: number, key: string, shift: boolean): number | null {
  const step = shift ? 40 : 10;
  if (key === "ArrowLeft") return clampPanelWidth(width + step);
  if (key === "ArrowRight") return clampPanelWidth(width - step);
  if (key === "Home") return PANEL_WIDTH_MIN;
  if (key === "End") return PANEL_WIDTH_MAX;
  return null;
}
