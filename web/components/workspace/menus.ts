/** Places a menu of the given size at a point, at least `margin` px inside the window. */
export function clampMenu(x: number, y: number, width: number, height: number, margin = 8): { left: number; top: number } {
  const w = typeof window === "undefined" ? 0 : window.innerWidth;
  const h = typeof window === "undefined" ? 0 : window.innerHeight;
  return {
    left: Math.max(margin, Math.min(x, w - width - margin)),
    top: Math.max(margin, Math.min(y, h - height - margin)),
  };
}

/** Whether a name starts with a letter of any script. */
export function startsWithLetter(name: string): boolean {
  return /^\p{L}/u.test(name);
}

/** The avatar glyph of a workspace: its first character upper-cased, "W" when empty. */
export function workspaceInitial(name: string): string {
  const first = Array.from(name)[0];
  return first ? first.toUpperCase() : "W";
}
