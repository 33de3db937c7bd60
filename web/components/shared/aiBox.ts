// Placement and head text of the AI edit box (the note editor's and the file viewers' annotate modes).

export const AI_BOX_WIDTH = 340;
const MARGIN = 8;

export interface Rect {
  left: number;
  top: number;
  bottom: number;
}

/** The box's top-left corner for a selection rectangle (or none) in a window of the given size. */
export function aiBoxPosition(rect: Rect | null, boxHeight: number, win: { width: number; height: number }): { left: number; top: number } {
  if (!rect) return { left: Math.max(MARGIN, (win.width - AI_BOX_WIDTH) / 2), top: 120 };
  const left = Math.min(Math.max(rect.left, MARGIN), Math.max(MARGIN, win.width - AI_BOX_WIDTH - MARGIN));
  const below = rect.bottom + MARGIN;
  if (below + boxHeight <= win.height - MARGIN) return { left, top: below };
  const above = rect.top - MARGIN - boxHeight;
  if (above >= MARGIN) return { left, top: above };
  return { left, top: Math.min(Math.max(below, MARGIN), Math.max(MARGIN, win.height - boxHeight - MARGIN)) };
}

/** The selected text as the box's head shows it: trimmed, quoted, cut to 40 characters plus "…". */
export function quotedSelection(text: string): string {
  const t = text.trim();
  if (t === "") return "";
  const chars = Array.from(t);
  return `“${chars.length > 40 ? `${chars.slice(0, 40).join("")}…` : t}”`;
}
