// Where the island hangs and how big its window is: the notch's height and width (or the
// fallback of a screen without one), the collapsed strip and the expanded panel.

export interface Notch {
  top: number;
  width: number;
}

export const FALLBACK_NOTCH: Notch = { top: 34, width: 14 };

/** The notch from the shell's metrics; the fallback unless both the top and the width are above 0. */
export function notchOf(metrics: { top: number; notchWidth: number } | null | undefined): Notch {
  if (!metrics || !(metrics.top > 0) || !(metrics.notchWidth > 0)) return FALLBACK_NOTCH;
  return { top: metrics.top, width: metrics.notchWidth };
}

export interface SizeInput {
  expanded: boolean;
  active: boolean;
  discordFirst: boolean;
}

/** The window size for the view's state (before the expanded panel is measured). */
export function islandSize(notch: Notch, { expanded, active, discordFirst }: SizeInput): { width: number; height: number } {
  if (expanded) return { width: Math.round(notch.width + 480), height: Math.round(notch.top + 400) };
  const extra = active ? (discordFirst ? 228 : 358) : 252;
  return { width: Math.round(notch.width + extra), height: Math.round(notch.top + 2) };
}

/** Milliseconds: the expanded panel is measured after this; a collapse resizes after the shape closed. */
export const MEASURE_AFTER_MS = 600;
export const SHRINK_AFTER_MS = 520;
/** A pointer that leaves starts a collapse that ends after this, unless it comes back. */
export const COLLAPSE_MS = 260;
